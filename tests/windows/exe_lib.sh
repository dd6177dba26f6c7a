#!/usr/bin/env bash
# What the runs of the real quillmere.exe under Wine share: the session (a private Xvfb with a
# window manager, entered by running the script again inside it), Wine's settings, the main
# window found, clicked, started and closed, and the Linux runs' helpers (tests/e2e/lib.sh:
# waits, the layouts' coordinates, the md5sum oracle).
#
# A script sets exe (the program) and work (its work folder), defines window_answers (how it
# asks the running window for an answer) and, when it starts helpers of its own, cleanup_more;
# then: source exe_lib.sh TAG "$0" "$@"  (TAG starts its log lines).
exe_tag="$1"
shift
wine="${QM_WINE:-/usr/lib/wine/wine64}"
mkdir -p "$work"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8

fail() {
  echo "FAIL: $*" >&2
  import -window root "$work/failure.png" 2>/dev/null || true
  exit 1
}
log() { echo "$exe_tag: $*"; }

if [ -z "${QM_E2E_INSIDE:-}" ]; then
  QM_E2E_INSIDE=1 QM_XVFB_SCREEN=1280x1024x24 exec \
    bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb-session.sh" "$@"
fi

app_pid=""
# Only the program and the helpers started here: the prefix's server may serve other tests at
# the same time.
cleanup() {
  if declare -F cleanup_more >/dev/null; then cleanup_more || true; fi
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  e2e_stop_helpers || true
}
trap cleanup EXIT

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

main_caption="Quillmere 1.0 Build 100308 - Vantrelle      "
main_window() { xdotool search --onlyvisible --name "^Quillmere 1.0" | head -1; }

# The screen position of a window's client area. (xdotool's getwindowgeometry counts a window
# manager's frame twice.)
origin_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    END { print x, y }'
}

# Clicks at client coordinates of the main window ($1, $2), with button $3 (default 1).
click_at() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click "${3:-1}"; }

# copy_whole_list: puts "nothing" on the X clipboard, selects the whole results list and chooses
# the popup menu's 复制 (its second entry).
copy_whole_list() {
  printf 'nothing' | xclip -selection clipboard -i
  click_at 30 170
  xdotool key ctrl+a
  click_at 200 200 3
  sleep 0.5
  xdotool key Down Down Return
}

# start_app LOCALE: starts the program under LOCALE and waits for its window; X and Y are then
# the window's client origin.
start_app() {
  LC_ALL="$1" "$wine" "$exe" &
  app_pid=$!
  wait_for 90 main_window || fail "the main window did not appear"
  # Wine maps the window before its first paint; the window must answer before it is driven.
  wait_for 30 window_answers || fail "the main window does not answer"
  sleep 0.5
  read -r X Y < <(origin_of "$(main_window)")
  log "main window at $X,$Y under $1"
}

# close_app [WHAT]: closes the main window; the program must end with exit code 0.
close_app() {
  xdotool windowactivate --sync "$(main_window)" key alt+F4
  wait_for 60 ended "$app_pid" || fail "the program did not end when its window closed"
  local code=0
  wait "$app_pid" || code=$?
  app_pid=""
  [ "$code" -eq 0 ] || fail "exit code $code${1:+ after $1}"
}
