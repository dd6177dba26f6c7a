#!/usr/bin/env bash
# shellcheck disable=SC2317  # functions only reached from traps
# Runs a command inside a private headless X session and returns its exit code.
#
# Usage: scripts/xvfb-session.sh [--no-wm] COMMAND [ARG...]
#
# Starts Xvfb on a free display (the server picks it and reports it through
# -displayfd), starts openbox on it unless --no-wm is given, exports DISPLAY
# (and QT_QPA_PLATFORM=xcb, with WAYLAND_DISPLAY unset, so Qt programs open
# real X windows), runs COMMAND, then stops openbox and Xvfb whatever happens:
# normal exit, failure, Ctrl-C or SIGTERM.
#
# Environment:
#   QM_XVFB_SCREEN   screen geometry and depth (default 1280x800x24)
#   QM_XVFB_TIMEOUT  seconds to wait for the server and the window manager (default 15)
#   QM_XVFB_KEEP_LOGS=1  keep the Xvfb/openbox logs (their folder is printed)
#
# COMMAND also sees QM_XVFB_LOG_DIR, a scratch folder that is removed afterwards
# (unless QM_XVFB_KEEP_LOGS=1): a good place for a session's own logs.
set -uo pipefail

use_wm=1
if [ "${1:-}" = "--no-wm" ]; then
  use_wm=0
  shift
fi
if [ "$#" -eq 0 ]; then
  echo "usage: $0 [--no-wm] COMMAND [ARG...]" >&2
  exit 2
fi

screen="${QM_XVFB_SCREEN:-1280x800x24}"
timeout_s="${QM_XVFB_TIMEOUT:-15}"

log() { printf 'xvfb-session: %s\n' "$*" >&2; }

for tool in Xvfb xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    log "$tool not found: run scripts/install-deps.sh"
    exit 127
  fi
done
if [ "$use_wm" = 1 ] && ! command -v openbox >/dev/null 2>&1; then
  log "openbox not found: run scripts/install-deps.sh"
  exit 127
fi

workdir="$(mktemp -d "${TMPDIR:-/tmp}/qm-xvfb.XXXXXX")"
xvfb_pid=""
wm_pid=""
cmd_pid=""

stop_pid() {
  # Stops one process that this script started: TERM, then KILL after ~3 s.
  local pid="$1"
  [ -n "$pid" ] || return 0
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

cleanup() {
  local rc=$?
  trap - EXIT INT TERM HUP
  stop_pid "$cmd_pid"
  stop_pid "$wm_pid"
  stop_pid "$xvfb_pid"
  if [ "${QM_XVFB_KEEP_LOGS:-0}" = 1 ]; then
    log "logs kept in $workdir"
  else
    rm -rf "$workdir"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

fail_with_log() {
  log "$1"
  if [ -s "$2" ]; then
    log "last lines of $(basename "$2"):"
    tail -n 20 "$2" | sed 's/^/    /' >&2
  fi
  exit 1
}

# --- Xvfb ------------------------------------------------------------------
: >"$workdir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
  3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 </dev/null &
xvfb_pid=$!

display_num=""
deadline=$((SECONDS + timeout_s))
while [ "$SECONDS" -lt "$deadline" ]; do
  display_num="$(tr -dc '0-9' <"$workdir/display")"
  if [ -n "$display_num" ]; then
    break
  fi
  kill -0 "$xvfb_pid" 2>/dev/null || fail_with_log "Xvfb exited before it was ready" "$workdir/xvfb.log"
  sleep 0.05
done
[ -n "$display_num" ] || fail_with_log "Xvfb did not report a display within ${timeout_s}s" "$workdir/xvfb.log"

export DISPLAY=":$display_num"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export XDG_SESSION_TYPE=x11
export QM_XVFB_LOG_DIR="$workdir"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  # Qt warns without one; a private folder that goes away with the session.
  mkdir -m 700 "$workdir/runtime"
  export XDG_RUNTIME_DIR="$workdir/runtime"
fi

# --- openbox ---------------------------------------------------------------
if [ "$use_wm" = 1 ]; then
  openbox --sm-disable >"$workdir/openbox.log" 2>&1 </dev/null &
  wm_pid=$!
  # openbox is ready once it has set _NET_SUPPORTING_WM_CHECK on the root window.
  ready=0
  deadline=$((SECONDS + timeout_s))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      ready=1
      break
    fi
    kill -0 "$wm_pid" 2>/dev/null || fail_with_log "openbox exited before it was ready" "$workdir/openbox.log"
    sleep 0.05
  done
  [ "$ready" = 1 ] || fail_with_log "openbox was not ready within ${timeout_s}s" "$workdir/openbox.log"
fi

# --- the command -----------------------------------------------------------
# It runs in the background with our stdin, and we wait for it: a signal sent to
# this script (a test runner's timeout, say) then interrupts the wait at once,
# the trap stops the command, openbox and Xvfb, and the script exits.
exec 3<&0
"$@" <&3 3<&- &
cmd_pid=$!
exec 3<&-
wait "$cmd_pid"
rc=$?
cmd_pid=""
exit "$rc"
