#!/usr/bin/env bash
# The program takes no arguments, and Qt's own options on its command line change nothing:
# `quillmere -reverse` would mirror every window if Qt were given them. The real program is
# started plainly and then with -reverse; its main window, captured each time, must look the
# same (apart from a blinking caret), and each run must end with status 0 and an empty stderr.
#
# Usage: qt_options.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init qt-options "$@"
command -v compare >/dev/null 2>&1 || e2e_fail "compare (imagemagick) not found"

# Pixels allowed to differ: a text caret that blinks in one capture and not in the other.
CARET_PIXELS=100

# capture NAME OPTION...: starts the program with the options, captures its main window once
# it is shown and painted, and closes it. Sets CAPTURE to the capture's path.
capture() {
  local name="$1" shot
  shift
  "$QM_BIN" "$@" >"$E2E_WORK/app.out" 2>"$E2E_WORK/app.err" </dev/null &
  APP_PID=$!
  APP_WID="$(e2e_wait_window '^Quillmere' 20)" || e2e_fail "the main window did not appear ($*)"
  e2e_activate "$APP_WID"
  xdotool mousemove --sync 1 1 2>/dev/null || true
  # Painted once two captures in a row agree, but for the caret.
  local previous="" deadline=$((SECONDS + 10)) n=0
  while :; do
    n=$((n + 1))
    shot="$(e2e_shot "$name-$n")" || e2e_fail "could not capture the main window"
    if [ -n "$previous" ] && [ "$(differing "$previous" "$shot")" -le "$CARET_PIXELS" ]; then
      break
    fi
    [ "$SECONDS" -le "$deadline" ] || e2e_fail "the main window kept changing for 10 s ($*)"
    previous="$shot"
    sleep 0.2
  done
  e2e_close_app 15
  e2e_check_clean_exit
  CAPTURE="$shot"
}

# differing A B: how many pixels of two captures differ (all of them when the sizes do).
differing() {
  local count
  count="$(compare -metric AE "$1" "$2" null: 2>&1)" || true
  case "$count" in
    '' | *[!0-9]*) echo 999999999 ;;
    *) echo "$count" ;;
  esac
}

capture plain
plain="$CAPTURE"
capture reverse -reverse
reverse="$CAPTURE"
diff_pixels="$(differing "$plain" "$reverse")"
e2e_log "plain and -reverse captures differ in $diff_pixels pixels"
[ "$diff_pixels" -le "$CARET_PIXELS" ] ||
  e2e_fail "-reverse changed the main window ($diff_pixels pixels differ): see $plain and $reverse"
e2e_log "PASS: -reverse changed nothing"
