#!/usr/bin/env bash
# The real program as a screen reader and a keyboard-only user meet it: with Qt's AT-SPI
# bridge on, on a private D-Bus session with the accessibility bus, accessibility.py reads the
# widget tree and finds each control by role and name. The user's part is keys alone: Tab
# through the main window, type a string, Space on 计算 (md5sum is the oracle for the result
# line the list then reads out), Tab back to the list, select the digest, open the popup menu
# with the menu key, choose 比较MD5值 with Down and Return, and find the comparison window's
# controls; Shift+F10 opens the menu too.
#
# Usage: accessibility.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
# Inside the X session, a session bus of its own (the accessibility bus is started from it).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_with_session_bus "$@"
e2e_init accessibility "$@"

A11Y=(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/accessibility.py")
[ -x /usr/libexec/at-spi-bus-launcher ] ||
  e2e_fail "at-spi-bus-launcher not found (at-spi2-core): run scripts/install-deps.sh"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  e2e_fail "python3-pyatspi is missing: run scripts/install-deps.sh"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
text="无障碍 a11y 123"
digest="$(e2e_md5_text "$text")"
line="$digest   $text"

e2e_start_app
export QM_APP_PID="$APP_PID"

a11y() { "${A11Y[@]}" "$@" || e2e_fail "accessibility.py $*"; }

# --- from the first control, Tab through the main window ------------------------
a11y focus text 结果列表
e2e_key Tab
a11y focus text 正在处理
e2e_key Tab
a11y focus text 字符串MD5
e2e_type "$text"
if [ "$("${A11Y[@]}" text text 字符串MD5)" != "$text" ]; then
  e2e_log "typing did not give '$text': pasting it with xclip and Ctrl+V instead"
  e2e_clip_set "$text"
  e2e_key ctrl+a
  e2e_key ctrl+v
  [ "$("${A11Y[@]}" text text 字符串MD5)" = "$text" ] || e2e_fail "the string box does not hold '$text'"
fi
e2e_key Tab
a11y focus "push button" 计算
e2e_key space
a11y main "$line"
e2e_shot main >/dev/null
e2e_log "the main window's controls are there by role and name; the list reads the result line"

# --- back to the list; the digest selected from the keyboard; the menu key ----------------
e2e_key Tab
a11y focus text 结果列表
e2e_key ctrl+Home
e2e_key ctrl+shift+Right
# The pointer far from the list: a menu from the keyboard opens at the caret, on the list.
xdotool mousemove --sync 5 5
e2e_key Menu
menu_wid="$(e2e_wait_popup)" || e2e_fail "the menu key opened no popup menu on the list"
e2e_shot menu root >/dev/null
read -r wx wy _ _ < <(e2e_geometry "$APP_WID")
read -r mx my _ _ < <(e2e_geometry "$menu_wid")
lx=$((wx + E2E_LIST[0])) ly=$((wy + E2E_LIST[1]))
if [ "$mx" -lt "$lx" ] || [ "$mx" -ge $((lx + E2E_LIST[2])) ] ||
  [ "$my" -lt "$ly" ] || [ "$my" -ge $((ly + E2E_LIST[3])) ]; then
  e2e_fail "the menu opened at $mx,$my, off the list ($lx,$ly ${E2E_LIST[2]}x${E2E_LIST[3]})"
fi
e2e_key Down
e2e_key Return
cmp_wid="$(e2e_wait_window 'MD5值比较' 10)" || e2e_fail "比较MD5值 did not open the comparison window"
a11y compare "$digest"
e2e_shot compare "$cmp_wid" >/dev/null
a11y focus text MD5值1
e2e_log "the comparison window's controls are there, the digest in MD5值1"

# --- Shift+F10 on the list opens the menu too; Escape closes it --------------------
e2e_activate "$APP_WID"
a11y focus text 结果列表
e2e_key shift+F10
menu_wid="$(e2e_wait_popup)" || e2e_fail "Shift+F10 opened no popup menu on the list"
e2e_key Escape
e2e_wait_gone "$menu_wid" 5 || e2e_fail "Escape did not close the menu"

e2e_close_app 15
e2e_check_clean_exit
e2e_log "PASS"
