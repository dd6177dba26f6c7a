#!/usr/bin/env bash
# The comparison window opens with its frame centred over the main window's frame, under a
# window manager that draws frames (openbox). Each frame is read from the window system
# itself: the client area from xwininfo, the frame's extents from _NET_FRAME_EXTENTS, which
# the window manager sets. Checked for the main window where start-up places it, and again
# after the main window has been moved, before the comparison window is first shown. The main
# window itself opens with its frame centred on the work area (_NET_WORKAREA, which the window
# manager sets).
#
# Usage: compare_placement.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init placement "$@"

# frame WINDOW: prints "X Y WIDTH HEIGHT" of the window's frame on the screen, once the
# window manager has framed it.
frame() {
  local x y w h left right top bottom extents deadline=$((SECONDS + 10))
  while :; do
    extents="$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p')"
    [ -n "$extents" ] && break
    [ "$SECONDS" -le "$deadline" ] || { e2e_log "no _NET_FRAME_EXTENTS on $1"; return 1; }
    sleep 0.1
  done
  IFS=', ' read -r left right top bottom <<<"$extents"
  read -r x y w h < <(e2e_geometry "$1") || return 1
  echo $((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))
}

# check_centred ROW: the comparison window's frame is centred on the main window's frame,
# to the pixel that halving an odd size leaves.
check_centred() {
  local row="$1" cmp mx my mw mh cx cy cw ch dx dy
  cmp="$(e2e_wait_window 'MD5值比较' 10)" || e2e_fail "$row: the comparison window did not open"
  sleep 1  # let the window manager settle the frame; a late move would show here
  read -r mx my mw mh < <(frame "$APP_WID") || e2e_fail "$row: no frame for the main window"
  read -r cx cy cw ch < <(frame "$cmp") || e2e_fail "$row: no frame for the comparison window"
  dx=$(((2 * cx + cw) - (2 * mx + mw)))  # twice the offset of the centres
  dy=$(((2 * cy + ch) - (2 * my + mh)))
  e2e_shot "$row" root >/dev/null
  e2e_log "$row: main frame $mx,$my ${mw}x$mh; comparison frame $cx,$cy ${cw}x$ch"
  [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] ||
    e2e_fail "$row: the comparison window's frame is centred $((dx / 2)),$((dy / 2)) px off the main window's"
  CMP_WID="$cmp"
}

# check_main_centred: the main window's frame is centred on the work area, to the pixel that
# halving an odd size leaves.
check_main_centred() {
  local wx wy ww wh mx my mw mh dx dy
  IFS=', ' read -r wx wy ww wh _ < <(xprop -root _NET_WORKAREA | sed -n 's/.* = //p')
  [ -n "${wh:-}" ] || e2e_fail "no _NET_WORKAREA on the root window"
  sleep 1  # a late move would show here
  read -r mx my mw mh < <(frame "$APP_WID") || e2e_fail "no frame for the main window"
  dx=$(((2 * mx + mw) - (2 * wx + ww)))
  dy=$(((2 * my + mh) - (2 * wy + wh)))
  e2e_log "work area $wx,$wy ${ww}x$wh; main frame $mx,$my ${mw}x$mh"
  [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] ||
    e2e_fail "the main window's frame is centred $((dx / 2)),$((dy / 2)) px off the work area's"
}

# open_comparison: 比较MD5值 from the list's popup menu.
open_comparison() {
  e2e_activate "$APP_WID"
  e2e_menu 60 "$(e2e_line_y 1)" 0 || e2e_fail "比较MD5值 could not be chosen"
}

for row in at-start moved; do
  e2e_start_app
  check_main_centred
  if [ "$row" = moved ]; then
    # Away from the screen's centre, as a user leaves it, before the first show.
    xdotool windowmove "$APP_WID" 40 60
    sleep 0.5
  fi
  open_comparison
  check_centred "$row"
  e2e_close_app 15
  e2e_check_clean_exit
done

e2e_stop_helpers
e2e_log "PASS"
