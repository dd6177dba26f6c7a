#!/usr/bin/env bash
# The real program, driven as a person would: types an ASCII and a Chinese string and
# presses 计算; selects a line by triple click and one by dragging, copies each with 复制
# and reads the system clipboard from another process; double-clicks a digest, opens
# 比较MD5值, types the second value, presses 比较 and checks the message box, once for
# equal values and once for different ones. md5sum is the oracle.
#
# Usage: string_copy_compare.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init strings "$@"

ascii="Quillmere e2e ASCII 123"
chinese="你好，世界 Quillmere"
ascii_md5="$(e2e_md5_text "$ascii")"
chinese_md5="$(e2e_md5_text "$chinese")"
line1="$ascii_md5   $ascii"
line2="$chinese_md5   $chinese"

e2e_start_app
e2e_shot start >/dev/null

# Types text into the string box; when typing did not give exactly it, pastes it with
# xclip and Ctrl+V instead, and says so.
enter_string() {
  local text="$1" got
  e2e_click "$APP_WID" "${E2E_STRING_BOX[@]}"
  e2e_key ctrl+a
  e2e_type "$text"
  got="$(e2e_box_text)"
  if [ "$got" = "$text" ]; then
    e2e_log "typed with xdotool: $text"
    return 0
  fi
  e2e_log "typing gave '$got': pasting '$text' with xclip and Ctrl+V instead"
  e2e_clip_set "$text"
  e2e_key ctrl+a
  e2e_key ctrl+v
  got="$(e2e_box_text)"
  [ "$got" = "$text" ] || e2e_fail "the string box holds '$got', not '$text'"
  e2e_log "pasted: $text"
}

# --- two strings, each hashed with 计算 -------------------------------------
enter_string "$ascii"
e2e_click "$APP_WID" "${E2E_COMPUTE[@]}"
lines="$(e2e_wait_lines 1 20)" || e2e_fail "no result line for the ASCII string"
[ "$(printf '%s\n' "$lines" | sed -n 1p)" = "$line1" ] ||
  e2e_fail "line 1 is '$(printf '%s\n' "$lines" | sed -n 1p)', expected '$line1'"

enter_string "$chinese"
e2e_click "$APP_WID" "${E2E_COMPUTE[@]}"
lines="$(e2e_wait_lines 2 20)" || e2e_fail "no result line for the Chinese string"
[ "$(printf '%s\n' "$lines" | sed -n 2p)" = "$line2" ] ||
  e2e_fail "line 2 is '$(printf '%s\n' "$lines" | sed -n 2p)', expected '$line2'"
e2e_log "both lines are right"

# --- 复制 of a triple-clicked line: the line and its line break -----------------
y1="$(e2e_line_y 1)"
y2="$(e2e_line_y 2)"
e2e_click "$APP_WID" $((E2E_LIST[0] + 100)) $((E2E_LIST[1] + y1)) 1 3
e2e_shot line1-selected >/dev/null
e2e_clip_set "(nothing copied)"
e2e_menu 100 "$y1" 1 || e2e_fail "复制 was not enabled with line 1 selected"
e2e_clip_get >"$E2E_WORK/clip1"
printf '%s\n' "$line1" >"$E2E_WORK/want1"
e2e_same_bytes "$E2E_WORK/clip1" "$E2E_WORK/want1" "the clipboard after 复制 of a triple-clicked line"

# --- 复制 of a line selected by dragging across it, from past its end to its start ---
# (From its start the press would land on the end of line 1's selection, and a press on a
# selection drags the selected text instead of selecting.)
read -r lx ly _ _ < <(e2e_geometry "$APP_WID")
start_x=$((lx + E2E_LIST[0] + E2E_LIST[2] - 40))
end_x=$((lx + E2E_LIST[0] + 3))
row_y=$((ly + E2E_LIST[1] + y2))
xdotool mousemove --sync "$start_x" "$row_y"
sleep 0.2
xdotool mousedown 1
for i in 1 2 3 4 5 6; do
  xdotool mousemove --sync $((start_x + (end_x - start_x) * i / 6)) "$row_y"
  sleep 0.08
done
xdotool mouseup 1
sleep 0.3
e2e_shot line2-selected >/dev/null
e2e_clip_set "(nothing copied)"
e2e_menu 100 "$y2" 1 || e2e_fail "复制 was not enabled with line 2 selected"
e2e_clip_get >"$E2E_WORK/clip2"
printf '%s' "$line2" >"$E2E_WORK/want2"
e2e_same_bytes "$E2E_WORK/clip2" "$E2E_WORK/want2" "the clipboard after 复制 of a dragged selection"
e2e_log "复制 put exactly the selection on the clipboard, twice"

# --- 比较MD5值 with a double-clicked digest ------------------------------------
e2e_click "$APP_WID" $((E2E_LIST[0] + 60)) $((E2E_LIST[1] + y1)) 1 2
e2e_menu 60 "$y1" 0 || e2e_fail "比较MD5值 could not be chosen"
cmp_wid="$(e2e_wait_window 'MD5值比较' 10)" || e2e_fail "the comparison window did not open"
e2e_click "$cmp_wid" "${E2E_CMP_BOX1[@]}"
first="$(e2e_box_text)"
[ "$first" = "$ascii_md5" ] || e2e_fail "the first box holds '$first', expected '$ascii_md5'"

# compare SECOND_VALUE EXPECTED_ICON SHOT_NAME
compare() {
  local box icon shot
  e2e_click "$cmp_wid" "${E2E_CMP_BOX2[@]}"
  e2e_key ctrl+a
  e2e_type "$1"
  e2e_click "$cmp_wid" "${E2E_CMP_BUTTON[@]}"
  box="$(e2e_wait_window '比较结果' 10)" || e2e_fail "no 比较结果 box after 比较"
  sleep 0.3
  shot="$(e2e_shot "$3" "$box")" || e2e_fail "could not capture the message box"
  e2e_shot "$3-screen" root >/dev/null
  icon="$(e2e_box_icon "$shot")"
  [ "$icon" = "$2" ] || e2e_fail "the box shows the $icon icon, expected $2 (see $shot)"
  e2e_activate "$box"
  e2e_key Return
  e2e_wait_gone "$box" 5 || e2e_fail "the message box did not close"
}
# md5sum's own lower-case form: the comparison ignores case unless asked not to.
lower_md5="$(printf '%s' "$ascii" | md5sum | cut -c1-32)"
compare "$lower_md5" information compare-same
compare "$(printf '%s' "$chinese" | md5sum | cut -c1-32)" warning compare-different
e2e_log "比较 told equal values (information) from different ones (warning)"

e2e_stop_helpers
e2e_close_app 15
e2e_check_clean_exit
e2e_log "PASS"
