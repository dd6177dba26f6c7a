#!/usr/bin/env bash
# Each window opens with the first control of its tab order focused, driven with the keyboard
# only, no click: in the main window the menu key opens the result list's popup menu (the
# list has the focus); 比较MD5值 chosen from it with the keys opens the comparison window,
# where Ctrl+V pastes a digest from the clipboard into the first box. Closed with its focus
# moved on and opened again, the first box has it again.
#
# Usage: focus_at_open.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init focus "$@"

digest="$(e2e_md5_text "focus at open")"

# open_by_keys: the menu key in the main window, then 比较MD5值, the menu's first item.
open_by_keys() {
  local menu cmp
  e2e_activate "$APP_WID"
  e2e_key Menu
  menu="$(e2e_wait_popup)" || e2e_fail "$1: the menu key opened no menu: the result list has not the focus"
  e2e_key Down
  e2e_key Return
  cmp="$(e2e_wait_window 'MD5值比较' 10)" || e2e_fail "$1: the comparison window did not open"
  sleep 0.5
  CMP_WID="$cmp"
}

# first_box_takes_a_paste ROW: Ctrl+V, then what the focused box holds.
first_box_takes_a_paste() {
  local got
  e2e_clip_set "$digest"
  e2e_key ctrl+v
  e2e_shot "$1" "$CMP_WID" >/dev/null
  got="$(e2e_box_text)"
  [ "$got" = "$digest" ] || e2e_fail "$1: the focused box holds '$got' after Ctrl+V, not '$digest'"
  # The focused box is the first: Tab goes on to the second, which is empty (copying
  # nothing leaves the clipboard as it was).
  e2e_key Tab
  got="$(e2e_box_text)"
  [ -z "$got" ] || [ "$got" = "(nothing copied)" ] ||
    e2e_fail "$1: the box after the focused one holds '$got'"
  e2e_log "$1: the paste went into the first box"
}

e2e_start_app
open_by_keys first-open
first_box_takes_a_paste first-open
# Tab on to 关闭 (after 比较) and close with it: the focus was last on the button.
e2e_key Tab
e2e_key Tab
e2e_key space
e2e_wait_gone "$CMP_WID" 5 || e2e_fail "关闭 did not close the comparison window"
open_by_keys reopened
first_box_takes_a_paste reopened

e2e_stop_helpers
e2e_close_app 15
e2e_check_clean_exit
e2e_log "PASS"
