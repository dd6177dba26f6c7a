#!/usr/bin/env bash
# The demo that scripts/run-headless.sh runs against the program's main window: drags a
# small file onto it, types a string into the string box and presses 计算, then reads the
# result lines back (select all in the list, 复制, xclip) and prints them, each checked
# against md5sum.
#
# Usage: scripts/headless-demo.sh WINDOW_ID      (DISPLAY set; run-headless.sh also sets
#        QM_APP_PID, QM_REPO_ROOT, QM_OUT_DIR and QM_BIN)
#   QM_DRAGSOURCE   the drag tool; default BUILD/tests/tools/qm_dragsource, where BUILD is
#                   the folder of QM_BIN (else build/), built there when missing
#   QM_DEMO_STRING  the string to hash (default "Quillmere 你好")
set -uo pipefail

repo_root="${QM_REPO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
say() { printf 'headless-demo: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

[ "$#" -ge 1 ] || die "usage: $0 WINDOW_ID"
[ -n "${DISPLAY:-}" ] || die "DISPLAY is not set"
for tool in xdotool xclip xwininfo md5sum; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool not found: run scripts/install-deps.sh"
done
source "$repo_root/tests/e2e/lib.sh"
E2E_NAME=headless-demo
APP_WID="$1"
APP_PID="${QM_APP_PID:-}"
xwininfo -id "$APP_WID" >/dev/null 2>&1 || die "no window $APP_WID on $DISPLAY"

E2E_WORK="$(mktemp -d "${TMPDIR:-/tmp}/qm-demo.XXXXXX")"
finish() {
  local rc=$?
  e2e_stop_helpers
  rm -rf "$E2E_WORK"
  exit "$rc"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# e2e_fail from the shared steps ends the demo with a message.
e2e_fail() { die "$*"; }
# The program's charset is the session's; the text typed and read back is UTF-8.
[ -n "${LC_ALL:-}${LANG:-}" ] || export LANG=C.UTF-8

# --- the drag tool ---------------------------------------------------------
build_dir="$repo_root/build"
[ -n "${QM_BIN:-}" ] && build_dir="$(cd "$(dirname "$QM_BIN")" && pwd)"
QM_DRAGSOURCE="${QM_DRAGSOURCE:-$build_dir/tests/tools/qm_dragsource}"
if [ ! -x "$QM_DRAGSOURCE" ]; then
  say "building qm_dragsource in $build_dir"
  timeout 300 cmake --build "$build_dir" --target qm_dragsource >"$E2E_WORK/build.log" 2>&1 || {
    tail -n 20 "$E2E_WORK/build.log" >&2
    die "could not build qm_dragsource"
  }
  [ -x "$QM_DRAGSOURCE" ] || die "qm_dragsource is not at $QM_DRAGSOURCE after the build"
fi

# --- a small file, dragged onto the window --------------------------------
file="$E2E_WORK/Quillmere 演示.txt"
printf 'Quillmere headless demo\n' >"$file"
e2e_activate "$APP_WID"
e2e_start_dragsource qm-demo-source --once "$file"
sleep 0.5
e2e_drag "$DRAG_WID" "$APP_WID" "${E2E_NAME_BOX[@]}"
e2e_wait_output "$E2E_WORK/qm-demo-source.out" "drag ended" 10 || die "the drag did not end"
grep -q "drag ended: copy" "$E2E_WORK/qm-demo-source.out" ||
  die "the window refused the drop ($(grep 'drag ended' "$E2E_WORK/qm-demo-source.out"))"
say "dropped $file"
e2e_wait_lines 1 30 >/dev/null || die "no result line for the dropped file"

# --- a string, typed and hashed with 计算 -----------------------------------
text="${QM_DEMO_STRING:-Quillmere 你好}"
e2e_activate "$APP_WID"
e2e_click "$APP_WID" "${E2E_STRING_BOX[@]}"
e2e_key ctrl+a
e2e_type "$text"
if [ "$(e2e_box_text)" != "$text" ]; then
  say "typing did not give the string exactly: pasting it with xclip and Ctrl+V"
  e2e_clip_set "$text"
  e2e_key ctrl+a
  e2e_key ctrl+v
fi
e2e_click "$APP_WID" "${E2E_COMPUTE[@]}"
say "typed \"$text\" and pressed 计算"

# --- the result lines, through the clipboard -------------------------------
lines="$(e2e_wait_lines 2 30)" || die "the second result line did not come"
e2e_stop_helpers
echo "result lines:"
printf '%s\n' "$lines" | sed 's/^/  /'

want_file="$(e2e_md5_file "$file")   $file"
want_text="$(e2e_md5_text "$text")   $text"
status=0
check() {
  if printf '%s\n' "$lines" | grep -qxF -- "$1"; then
    echo "OK ($2): matches md5sum"
  else
    echo "MISMATCH ($2): expected \"$1\""
    status=1
  fi
}
check "$want_file" "dropped file"
check "$want_text" "typed string"
exit "$status"
