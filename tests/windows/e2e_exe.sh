#!/usr/bin/env bash
# The real quillmere.exe under Wine, driven as a person would, in a private Xvfb: a file dragged
# in from a file manager (XDND, which Wine turns into WM_DROPFILES) gets the line md5sum gives,
# copied through the results list's popup menu to the desktop's clipboard; closing the window
# while a large file is hashed ends the program with exit code 0. Screenshots of both are left in
# WORK_DIR (dropped.png, hashing.png).
#
# Usage (from CTest): e2e_exe.sh QUILLMERE_EXE QM_DRAGSOURCE WORK_DIR
# Environment: WINEPREFIX, QM_WINE (the Wine loader).
set -euo pipefail
exe="$1" dragsource="$2" work="$3"
wine="${QM_WINE:-/usr/lib/wine/wine64}"
mkdir -p "$work"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ -z "${QM_E2E_INSIDE:-}" ]; then
  QM_E2E_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

app_pid=""
# Only the program started here: the prefix's server may serve other tests at the same time.
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
}
trap cleanup EXIT

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds="$1" i
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

main_window() { xdotool search --name "^Quillmere 1.0" | head -1; }

start_app() {
  "$wine" "$exe" &
  app_pid=$!
  wait_for 60 main_window || fail "the main window did not appear"
  sleep 1
}

# Drags the file from a drag source at the screen's corner onto the results list.
drop() {
  local file="$1" win x y w h
  QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" "$dragsource" --title qm-src --at 10,10 --once \
    "$file" >"$work/dragsource.log" 2>&1 &
  wait_for 20 grep -q ready "$work/dragsource.log" || fail "the drag source did not start"
  win=$(main_window)
  eval "$(xdotool getwindowgeometry --shell "$win" | sed 's/^/local /')"
  local tx=$((X + WIDTH / 2)) ty=$((Y + HEIGHT * 3 / 4)) i
  xdotool mousemove --sync 60 40 mousedown 1
  sleep 0.3
  for i in $(seq 1 12); do
    xdotool mousemove --sync $((60 + (tx - 60) * i / 12)) $((40 + (ty - 40) * i / 12))
    sleep 0.05
  done
  sleep 0.5
  xdotool mouseup 1
  wait_for 20 grep -q "drag ended" "$work/dragsource.log" || fail "the drag did not end"
  grep -q "drag ended: copy" "$work/dragsource.log" || fail "the drop was not taken as a copy"
  # The drag source goes 3 s after its drag; the keyboard then comes back to the program.
  wait_for 10 sh -c '! xdotool search --name "^qm-src$"' || true
}

# 1. A dropped file's line, copied through the popup menu.
small="$work/small file.bin"
head -c 3000000 /dev/urandom >"$small"
start_app
drop "$small"
expected="$(md5sum "$small" | cut -c1-32 | tr a-f A-F)"
win=$(main_window)
eval "$(xdotool getwindowgeometry --shell "$win")"
copied=""
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  # Select the list's whole text (its one line, however it wraps), then the menu's Copy.
  xdotool mousemove --sync $((X + 30)) $((Y + 170)) click 1
  xdotool key ctrl+a
  xdotool mousemove --sync $((X + 200)) $((Y + 200)) click 3
  sleep 0.5
  xdotool key Down Down Return
  sleep 0.5
  copied="$(xclip -o -selection clipboard 2>/dev/null || true)"
  [ -n "$copied" ] && break
  sleep 0.5
done
copied="${copied%$'\n'}"
import -window root "$work/dropped.png" || true
[ "${copied:0:32}" = "$expected" ] || fail "copied '$copied', md5sum says $expected"
case "$copied" in *'\small file.bin') ;; *) fail "the line does not name the file: '$copied'" ;; esac
xdotool key alt+F4
wait_for 30 sh -c "! kill -0 $app_pid" || fail "the program did not end when its window closed"
wait "$app_pid" || fail "exit code $? after a plain close"
app_pid=""

# 2. Closing the window while an 8 GiB file is hashed: the program ends at once, with code 0.
big="$work/big.bin"
truncate -s 8G "$big"
start_app
drop "$big"
import -window root "$work/hashing.png" || true
xdotool key alt+F4
wait_for 30 sh -c "! kill -0 $app_pid" || fail "the program did not end while hashing"
code=0
wait "$app_pid" || code=$?
app_pid=""
rm -f "$big"
[ "$code" -eq 0 ] || fail "exit code $code when closed while hashing"
echo "PASS"
