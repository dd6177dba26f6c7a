#!/usr/bin/env bash
# The older title property, WM_NAME, holds every window's caption as _NET_WM_NAME does, under
# the plain C locale, GBK, GB18030 and UTF-8: a task bar or pager that reads only WM_NAME shows
# the captions, not garbage. For each locale the program runs under, xprop (under a UTF-8
# locale of its own, so that Xlib decodes the property into UTF-8) reads both properties of the
# main window, the comparison window and the 比较结果 box; WM_NAME must be of a type ICCCM
# names for text (STRING, or COMPOUND_TEXT for the Chinese captions).
#
# Usage: window_titles.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init titles "$@"

command -v xprop >/dev/null 2>&1 || e2e_fail "xprop not found: run scripts/install-deps.sh"

# check_titles ROW WINDOW CAPTION: both properties of WINDOW read as CAPTION.
check_titles() {
  local row="$1" wid="$2" caption="$3" wm net
  wm="$(LC_ALL=zh_CN.UTF-8 xprop -id "$wid" WM_NAME)"
  net="$(LC_ALL=zh_CN.UTF-8 xprop -id "$wid" _NET_WM_NAME)"
  e2e_log "$row: $wm"
  [ "$net" = "_NET_WM_NAME(UTF8_STRING) = \"$caption\"" ] ||
    e2e_fail "$row: _NET_WM_NAME reads '$net', expected \"$caption\""
  case "$wm" in
    "WM_NAME(STRING) = \"$caption\"" | "WM_NAME(COMPOUND_TEXT) = \"$caption\"") ;;
    *) e2e_fail "$row: WM_NAME reads '$wm', expected \"$caption\" as STRING or COMPOUND_TEXT" ;;
  esac
}

# new_window KNOWN...: the id of a shown top-level window of quillmere's that is none of KNOWN,
# found by its process rather than by a title, which may be the very thing that is wrong.
new_window() {
  local deadline=$((SECONDS + 10)) id known
  while [ "$SECONDS" -le "$deadline" ]; do
    for id in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
      for known in "$@"; do [ "$id" = "$known" ] && continue 2; done
      xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: no' || continue
      echo "$id"
      return 0
    done
    sleep 0.1
  done
  return 1
}

main_caption="$(sed -n 's/^  Caption = '\''\(.*\)'\''$/\1/p' "$E2E_REPO/ui/frmMain.dfm" | head -1)"
[ -n "$main_caption" ] || main_caption="Quillmere 1.0 Build 100308 - Vantrelle      "

for locale in C zh_CN.GBK zh_CN.GB18030 zh_CN.UTF-8; do
  LANG="$locale" LC_ALL="$locale" e2e_start_app
  check_titles "$locale main" "$APP_WID" "$main_caption"
  e2e_menu 60 "$(e2e_line_y 1)" 0 || e2e_fail "$locale: 比较MD5值 could not be chosen"
  cmp="$(new_window "$APP_WID")" || e2e_fail "$locale: the comparison window did not open"
  check_titles "$locale comparison" "$cmp" "MD5值比较"
  e2e_click "$cmp" "${E2E_CMP_BUTTON[@]}"
  box="$(new_window "$APP_WID" "$cmp")" || e2e_fail "$locale: no 比较结果 box after 比较"
  check_titles "$locale box" "$box" "比较结果"
  e2e_activate "$box"
  e2e_key Return
  e2e_wait_gone "$box" 10 || e2e_fail "$locale: the box did not close"
  e2e_close_app 15
  e2e_check_clean_exit
done

e2e_log "PASS"
