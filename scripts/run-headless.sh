#!/usr/bin/env bash
# shellcheck disable=SC2317  # functions only reached from traps
# Runs Quillmere in a private headless X session (Xvfb + openbox), waits for its
# main window, optionally drives it, saves a screenshot and closes it again.
#
# Usage: scripts/run-headless.sh [HOOK [ARG...]]
#
#   1. starts build/quillmere (override with QM_BIN) under scripts/xvfb-session.sh
#   2. waits up to QM_WINDOW_TIMEOUT seconds (default 20) for its window to be mapped
#   3. runs the hook (see below) and prints what it prints
#   4. saves the window to out/quillmere-main.png and the whole screen to
#      out/quillmere-screen.png (folder: QM_OUT_DIR), and prints the paths
#   5. closes the program (Alt+F4 through openbox, then SIGTERM, then SIGKILL)
#      and tears the X session down, also when anything above fails
#
# Hook: if arguments are given, they are the hook command, run as given. Without
# arguments, scripts/headless-demo.sh is the hook when it exists and is
# executable; it gets the window id as its first argument. Either way the hook
# sees DISPLAY, QM_WINDOW_ID (decimal X window id), QM_APP_PID, QM_OUT_DIR and
# QM_REPO_ROOT, and may run for QM_HOOK_TIMEOUT seconds (default 120). A failing
# hook still gets its screenshot, then the script exits with the hook's status.
#
# Other settings: QM_WINDOW_NAME (regex that the window title or class may match,
# default "Quillmere", used to pick among several windows of the program or when
# it sets no _NET_WM_PID), QM_SETTLE (seconds to let the window paint, default 1),
# QM_XVFB_SCREEN (see xvfb-session.sh).
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Outside the session: start one and run this same script inside it.
if [ "${QM_RUN_HEADLESS_INSIDE:-0}" != 1 ]; then
  export QM_RUN_HEADLESS_INSIDE=1
  exec bash "$repo_root/scripts/xvfb-session.sh" bash "$repo_root/scripts/run-headless.sh" "$@"
fi
unset QM_RUN_HEADLESS_INSIDE

log() { printf 'run-headless: %s\n' "$*" >&2; }

bin="${QM_BIN:-$repo_root/build/quillmere}"
out_dir="${QM_OUT_DIR:-$repo_root/out}"
window_timeout="${QM_WINDOW_TIMEOUT:-20}"
window_name="${QM_WINDOW_NAME:-Quillmere}"
settle="${QM_SETTLE:-1}"
hook_timeout="${QM_HOOK_TIMEOUT:-120}"

if [ ! -x "$bin" ]; then
  log "$bin is missing or not executable: build it first (make build)"
  exit 1
fi
for tool in xdotool import xprop; do
  command -v "$tool" >/dev/null 2>&1 || { log "$tool not found: run scripts/install-deps.sh"; exit 127; }
done

mkdir -p "$out_dir"
out_dir="$(cd "$out_dir" && pwd)"
shot="$out_dir/quillmere-main.png"
screen_shot="$out_dir/quillmere-screen.png"
app_log="$out_dir/quillmere-headless.log"
rm -f "$shot" "$screen_shot"

# A UTF-8 locale unless the caller chose one, so Qt does not fall back to ASCII.
if [ -z "${LC_ALL:-}" ] && [ -z "${LANG:-}" ]; then
  export LANG=C.UTF-8
fi

app_pid=""
app_status=""

# Waits up to $2 tenths of a second for the program to exit; sets app_status.
wait_for_app_exit() {
  local tenths="$1" i
  for ((i = 0; i < tenths; i++)); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      app_status=0
      wait "$app_pid" 2>/dev/null || app_status=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

stop_app() {
  [ -n "$app_pid" ] || return 0
  if [ -z "$app_status" ] && ! wait_for_app_exit 1; then
    kill -TERM "$app_pid" 2>/dev/null || true
    if ! wait_for_app_exit 30; then
      kill -KILL "$app_pid" 2>/dev/null || true
      wait_for_app_exit 20 || true
    fi
  fi
}

cleanup() {
  local rc=$?
  trap - EXIT
  stop_app
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

show_app_log() {
  if [ -s "$app_log" ]; then
    log "last lines of $app_log:"
    tail -n 30 "$app_log" | sed 's/^/    /' >&2
  fi
}

# Prints the id of the program's main window once it is mapped, else nothing.
find_window() {
  local ids id name class
  # No pattern after --pid: with an empty one this xdotool matches every window.
  ids="$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true)"
  if [ -z "$ids" ]; then
    # The program may not set _NET_WM_PID: fall back on the title, then the class.
    ids="$(xdotool search --onlyvisible --name "$window_name" 2>/dev/null || true)"
    [ -n "$ids" ] || ids="$(xdotool search --onlyvisible --class "$window_name" 2>/dev/null || true)"
  fi
  [ -n "$ids" ] || return 0
  # Several windows: prefer the one whose title or class matches.
  for id in $ids; do
    name="$(xdotool getwindowname "$id" 2>/dev/null || true)"
    class="$(xprop -id "$id" WM_CLASS 2>/dev/null || true)"
    if printf '%s\n%s\n' "$name" "$class" | grep -qiE -- "$window_name"; then
      echo "$id"
      return 0
    fi
  done
  head -n 1 <<<"$ids"
}

# --- start the program and wait for its window ------------------------------
log "starting $bin on DISPLAY=$DISPLAY"
"$bin" >"$app_log" 2>&1 </dev/null &
app_pid=$!

wid=""
deadline=$((SECONDS + window_timeout))
while [ "$SECONDS" -lt "$deadline" ]; do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    app_status=0
    wait "$app_pid" 2>/dev/null || app_status=$?
    log "quillmere exited with status $app_status before its window appeared"
    show_app_log
    exit 1
  fi
  wid="$(find_window)"
  [ -n "$wid" ] && break
  sleep 0.2
done
if [ -z "$wid" ]; then
  log "the Quillmere window did not appear within ${window_timeout}s"
  show_app_log
  exit 1
fi
log "window $wid is mapped: \"$(xdotool getwindowname "$wid" 2>/dev/null || true)\""
sleep "$settle"

export QM_WINDOW_ID="$wid" QM_APP_PID="$app_pid" QM_OUT_DIR="$out_dir" QM_REPO_ROOT="$repo_root"

# --- HOOK: drive the window (drop a file, type a string, ...) ---------------
# Arguments given to this script replace the default hook, scripts/headless-demo.sh,
# which is run with the window id as its first argument when it is executable.
hook_status=0
hook=()
if [ "$#" -gt 0 ]; then
  hook=("$@")
elif [ -x "$repo_root/scripts/headless-demo.sh" ]; then
  hook=("$repo_root/scripts/headless-demo.sh" "$wid")
fi
if [ "${#hook[@]}" -gt 0 ]; then
  log "running hook: ${hook[*]}"
  echo "----- hook output: $(basename "${hook[0]}") -----"
  timeout --kill-after=5 "$hook_timeout" "${hook[@]}" </dev/null || hook_status=$?
  echo "----- end of hook output (status $hook_status) -----"
  if ! kill -0 "$app_pid" 2>/dev/null; then
    log "quillmere is no longer running after the hook"
    show_app_log
    [ "$hook_status" -ne 0 ] || hook_status=1
  fi
  sleep "$settle"
fi
# --- end of HOOK -----------------------------------------------------------

# --- screenshots -----------------------------------------------------------
if kill -0 "$app_pid" 2>/dev/null && import -window "$wid" "png:$shot.tmp" 2>>"$app_log"; then
  mv -f "$shot.tmp" "$shot"
  echo "screenshot: $shot"
else
  rm -f "$shot.tmp"
  log "could not capture window $wid"
fi
if import -window root "png:$screen_shot.tmp" 2>>"$app_log"; then
  mv -f "$screen_shot.tmp" "$screen_shot"
  echo "screenshot: $screen_shot"
else
  rm -f "$screen_shot.tmp"
fi
[ -f "$shot" ] || { [ "$hook_status" -ne 0 ] || hook_status=1; }

# --- close the program -----------------------------------------------------
if kill -0 "$app_pid" 2>/dev/null; then
  # Alt+F4 makes openbox ask the window to close, as a user would.
  xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4 >/dev/null 2>&1 || true
  if wait_for_app_exit 50; then
    if [ "$app_status" -ne 0 ]; then
      log "quillmere exited with status $app_status when its window was closed"
      show_app_log
      [ "$hook_status" -ne 0 ] || hook_status=1
    fi
  else
    log "quillmere did not quit within 5s of Alt+F4: stopping it"
    stop_app
  fi
fi
echo "log: $app_log"
exit "$hook_status"
