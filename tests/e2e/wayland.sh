#!/usr/bin/env bash
# The real program on a Wayland desktop: weston runs nested in the test's Xvfb (its X11
# backend), so xdotool's pointer and keys reach weston's seat; weston's scene graph
# (weston-debug) tells where each window is and which one is above which, and the result list
# is read over AT-SPI, which works the same on either window system.
#
#   1. Wayland alone (no X display): the program runs on Wayland itself. A typed string and a
#      file dropped from qm_dragsource give their lines (md5sum is the oracle); the comparison
#      window opens above the main window and stays above after a click on the main window,
#      and choosing it again keeps it there; the main window closes from its own frame.
#   2. Wayland with Xwayland: the program runs on X11, where its windows can be placed and
#      kept above; the comparison window is transient for the main window and stays above it
#      under weston's X window manager too. With QT_QPA_PLATFORM=wayland it runs on Wayland.
#
# Screenshots: e2e-wayland-*.png in the build folder.
# Usage: wayland.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
# Inside the X session, a session bus of its own (the accessibility bus is started from it).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_with_session_bus "$@"
# weston is the window manager here.
export E2E_NO_WM=1
e2e_init wayland "$@"

for tool in weston weston-debug Xwayland; do
  command -v "$tool" >/dev/null 2>&1 || e2e_fail "$tool not found: run scripts/install-deps.sh"
done
A11Y=(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/accessibility.py")
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  e2e_fail "python3-pyatspi is missing: run scripts/install-deps.sh"
a11y() { QM_APP_PID="$APP_PID" "${A11Y[@]}" "$@" || e2e_fail "accessibility.py $*"; }
a11y_text() { QM_APP_PID="$APP_PID" "${A11Y[@]}" text "$@"; }
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1

# The session's own runtime folder, as a login gives one: weston wants it private (0700),
# also when the tests run as root with none set.
export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
X_DISPLAY="$DISPLAY"
WL_SOCKET=qm-wayland
WL_PID=""
WL_CASE=""

# Qt's own Wayland frame around a window's client area (bradient): its title bar and border.
WL_FRAME_TOP=30
WL_FRAME_SIDE=3

wl_log() { e2e_log "[$WL_CASE] $*"; }

# wl_start CASE [--xwayland]: weston on the Xvfb screen, ready once its shell drew its panel.
wl_start() {
  WL_CASE="$1"
  shift
  # No on-screen keyboard: weston starts one for each focused text box otherwise.
  printf '[input-method]\npath=\n' >"$E2E_WORK/weston.ini"
  weston --config="$E2E_WORK/weston.ini" --backend=x11-backend.so --use-pixman \
    --width=1024 --height=720 \
    --socket="$WL_SOCKET" --idle-time=0 --debug --log="$E2E_WORK/weston-$WL_CASE.log" "$@" \
    >"$E2E_WORK/weston-$WL_CASE.out" 2>&1 </dev/null &
  WL_PID=$!
  E2E_PIDS+=("$WL_PID")
  local deadline=$((SECONDS + 20))
  until wl_scene | grep -q 'panel for output'; do
    if ! kill -0 "$WL_PID" 2>/dev/null; then
      sed 's/^/    /' "$E2E_WORK/weston-$WL_CASE.log" >&2
      e2e_fail "weston exited at start"
    fi
    [ "$SECONDS" -le "$deadline" ] || e2e_fail "weston's shell was not ready within 20s"
    sleep 0.2
  done
  wl_log "weston pid $WL_PID on $X_DISPLAY, socket $WL_SOCKET"
}

wl_stop() {
  kill -TERM "$WL_PID" 2>/dev/null
  wait "$WL_PID" 2>/dev/null
  WL_PID=""
}

wl_scene() { WAYLAND_DISPLAY="$WL_SOCKET" timeout 5 weston-debug scene-graph 2>/dev/null; }

# wl_view TEXT: "ORDER X Y W H PID ROLE" of the first view whose description holds TEXT:
# ORDER is its place from the top of weston's stacking (0 is the topmost view), X Y W H the
# client area (the view less Qt's frame).
wl_view() {
  wl_scene | awk -v want="$1" -v top="$WL_FRAME_TOP" -v side="$WL_FRAME_SIDE" '
    /^\tView [0-9]+ / {
      n++
      if (index($0, want) > 0) {
        hit = 1; order = n - 1
        pid = $0; sub(/.*PID /, "", pid); sub(/,.*/, "", pid)
        role = $0; sub(/.*\(role /, "", role); sub(/,.*/, "", role)
      }
      next
    }
    hit && /^\t\tposition:/ {
      gsub(/[(),>-]/, " ")
      print order, $2 + side, $3 + top, $4 - $2 - 2 * side, $5 - $3 - top - side, pid, role
      exit
    }'
}

# wl_wait_view TEXT [SECONDS]: waits for the view and prints wl_view's line.
wl_wait_view() {
  local deadline=$((SECONDS + ${2:-20})) line
  while [ "$SECONDS" -le "$deadline" ]; do
    line="$(wl_view "$1")"
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.2
  done
  wl_log "no view '$1' within ${2:-20}s"
  return 1
}

wl_shot() {
  import -window root "png:$E2E_OUT/e2e-wayland-$1.png" 2>/dev/null &&
    wl_log "screenshot $E2E_OUT/e2e-wayland-$1.png"
}

# wl_click X Y: a click at a point of weston's screen (its X window sits at the Xvfb's 0,0).
wl_click() {
  xdotool mousemove --sync "$1" "$2" sleep 0.2 click 1
  sleep 0.3
}

# wl_free_point WX WY OX OY OW OH X,Y...: the first client point X,Y of a window at WX,WY that
# another window's rectangle OX,OY,OW,OH (with its frame) leaves uncovered, on the screen.
wl_free_point() {
  local wx="$1" wy="$2" ox=$(($3 - WL_FRAME_SIDE)) oy=$(($4 - WL_FRAME_TOP)) \
    ow=$(($5 + 2 * WL_FRAME_SIDE)) oh=$(($6 + WL_FRAME_TOP + WL_FRAME_SIDE)) p x y
  shift 6
  for p in "$@"; do
    x=$((wx + ${p%,*})) y=$((wy + ${p#*,}))
    if [ "$x" -lt "$ox" ] || [ "$x" -ge $((ox + ow)) ] || [ "$y" -lt "$oy" ] || [ "$y" -ge $((oy + oh)) ]; then
      echo "$x $y ${p%,*},${p#*,}"
      return 0
    fi
  done
  return 1
}

# Starts quillmere with the environment given (env arguments), waits for the main window's
# view; sets APP_PID and MAIN (wl_view's line).
wl_start_app() {
  env -u QT_QPA_PLATFORM "$@" "$QM_BIN" >"$E2E_WORK/app.out" 2>"$E2E_WORK/app.err" </dev/null &
  APP_PID=$!
  MAIN="$(wl_wait_view "window 'Quillmere 1.0" 20)" || e2e_fail "the main window did not appear"
  kill -0 "$APP_PID" 2>/dev/null || e2e_fail "quillmere exited at start"
  wl_log "quillmere pid $APP_PID: $MAIN"
}

# Ends quillmere and waits, at most 10 s, until weston shows none of its windows.
wl_stop_app() {
  kill -TERM "$APP_PID" 2>/dev/null
  wait "$APP_PID" 2>/dev/null
  APP_PID=""
  local deadline=$((SECONDS + 10))
  while [ -n "$(wl_view "window 'Quillmere 1.0")" ]; do
    [ "$SECONDS" -le "$deadline" ] || e2e_fail "the main window still shows 10s after quillmere ended"
    sleep 0.2
  done
}

# wl_popup: "X Y W H" of the popup menu's view, as weston shows it.
wl_popup() {
  local deadline=$((SECONDS + 5)) line
  while [ "$SECONDS" -le "$deadline" ]; do
    line="$(wl_scene | awk '
      /^\tView [0-9]+ / { hit = index($0, "role xdg_popup") > 0; next }
      hit && /^\t\tposition:/ { gsub(/[(),>-]/, " "); print $2, $3, $4 - $2, $5 - $3; exit }')"
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.1
  done
  return 1
}

# Opens the comparison window from the list's popup menu with the mouse: a right click at
# screen point X,Y of the list, then a click on 比较MD5值, the first of its two items.
wl_choose_compare() {
  local px py pw ph
  xdotool mousemove --sync "$1" "$2" sleep 0.2 click 3
  read -r px py pw ph < <(wl_popup) || e2e_fail "no popup menu after a right click on the list"
  wl_click $((px + pw / 2)) $((py + ph / 4))
}

# The same on X11 through Xwayland, whose root has weston's coordinates: the menu is found
# as the program's override-redirect X window.
wl_choose_compare_x() {
  local menu px py pw ph
  xdotool mousemove --sync "$1" "$2" sleep 0.2 click 3
  menu="$(DISPLAY="$xw" e2e_wait_popup)" || e2e_fail "no popup menu after a right click on the list"
  read -r px py pw ph < <(DISPLAY="$xw" e2e_geometry "$menu") || e2e_fail "no geometry for the menu"
  wl_click $((px + pw / 2)) $((py + ph / 4))
}

# wl_expect_above: the comparison window's view is above the main window's; sets CMP. The
# two views are read one after the other, and the window manager may be restacking them just
# then (a newly mapped window first goes on top): the order is read again, for up to 5 s,
# until it holds.
wl_expect_above() {
  local what="$1" main_order deadline=$((SECONDS + 5))
  CMP="$(wl_wait_view "window 'MD5值比较'" 10)" || e2e_fail "$what: no comparison window"
  while :; do
    MAIN="$(wl_view "window 'Quillmere 1.0")"
    read -r main_order _ <<<"$MAIN"
    [ -n "$main_order" ] && [ "${CMP%% *}" -lt "$main_order" ] && break
    [ "$SECONDS" -le "$deadline" ] ||
      e2e_fail "$what: the comparison window (view ${CMP%% *}) is under the main window (view $main_order)"
    sleep 0.2
    CMP="$(wl_view "window 'MD5值比较'")"
    [ -n "$CMP" ] || e2e_fail "$what: the comparison window went away"
  done
  wl_log "$what: the comparison window is above the main window"
}

# === 1. Wayland alone ========================================================================
wl_start native
wl_start_app -u DISPLAY WAYLAND_DISPLAY="$WL_SOCKET" XDG_SESSION_TYPE=wayland
read -r _ mx my mw mh pid role <<<"$MAIN"
[ "$role" = xdg_toplevel ] && [ "$pid" = "$APP_PID" ] ||
  e2e_fail "with no X display the main window is not a Wayland window of quillmere: $MAIN"
[ "$mw" = "${E2E_CLIENT[0]}" ] && [ "$mh" = "${E2E_CLIENT[1]}" ] ||
  e2e_fail "the main window's client area is ${mw}x$mh, not ${E2E_CLIENT[0]}x${E2E_CLIENT[1]}"
a11y text text 结果列表 >/dev/null

text="wayland 123 abc"
line="$(e2e_md5_text "$text")   $text"
wl_click $((mx + E2E_STRING_BOX[0])) $((my + E2E_STRING_BOX[1]))
a11y focus text 字符串MD5
e2e_type "$text"
typed="$(a11y_text text 字符串MD5)"
[ "$typed" = "$text" ] || e2e_fail "typing gave '$typed', not '$text'"
wl_click $((mx + E2E_COMPUTE[0])) $((my + E2E_COMPUTE[1]))
a11y main "$line"
wl_shot native-string
wl_log "the typed string gave its line"

# A file dropped from another Wayland client.
file="$E2E_WORK/dropped on wayland.bin"
head -c 300000 /dev/urandom >"$file"
file_line="$(e2e_md5_file "$file")   $file"
env -u DISPLAY -u QT_QPA_PLATFORM QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$WL_SOCKET" \
  "$QM_DRAGSOURCE" --title qm-wl-source "$file" >"$E2E_WORK/source.out" 2>&1 </dev/null &
source_pid=$!
E2E_PIDS+=("$source_pid")
SOURCE="$(wl_wait_view "window 'qm-wl-source'" 20)" || e2e_fail "the drag source did not appear"
e2e_wait_output "$E2E_WORK/source.out" ready 10 || e2e_fail "the drag source never got ready"
read -r _ sx sy sw sh _ <<<"$SOURCE"
read -r tx ty tp < <(wl_free_point "$mx" "$my" "$sx" "$sy" "$sw" "$sh" \
  "${E2E_NAME_BOX[0]},${E2E_NAME_BOX[1]}" 288,230 150,20 40,140 560,290) ||
  e2e_fail "the drag source covers the main window"
wl_log "dragging from the source at $sx,$sy onto the main window's point $tp"
sx=$((sx + sw / 2)) sy=$((sy + sh / 2))
xdotool mousemove --sync "$sx" "$sy" sleep 0.3 mousedown 1 sleep 0.3
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
  xdotool mousemove --sync $((sx + (tx - sx) * i / 12)) $((sy + (ty - sy) * i / 12)) sleep 0.1
done
xdotool mousemove --sync $((tx + 2)) $((ty + 1)) sleep 0.3 mousemove --sync "$tx" "$ty" sleep 0.3 mouseup 1
e2e_wait_output "$E2E_WORK/source.out" "drag ended" 10 || e2e_fail "the drag did not end"
a11y main "$file_line"
wl_shot native-drop
wl_log "the dropped file gave its line ($(grep 'drag ended' "$E2E_WORK/source.out"))"
kill -TERM "$source_pid" 2>/dev/null
wait "$source_pid" 2>/dev/null

# The comparison window above the main window, and still above after a click on it.
wl_choose_compare $((mx + E2E_LIST[0] + 40)) $((my + E2E_LIST[1] + 20))
wl_expect_above "opened"
wl_shot native-compare
read -r _ cx cy cw ch _ <<<"$CMP"
# The click is on 计算 when the comparison window leaves it free: the string's line again
# shows that the main window had it. (weston keeps the keys with the comparison window while
# it is open: it activates a window's child for it.)
if read -r px py _ < <(wl_free_point "$mx" "$my" "$cx" "$cy" "$cw" "$ch" \
  "${E2E_COMPUTE[0]},${E2E_COMPUTE[1]}"); then
  wl_click "$px" "$py"
  a11y main "$line
$file_line
$line"
else
  read -r px py _ < <(wl_free_point "$mx" "$my" "$cx" "$cy" "$cw" "$ch" \
    "${E2E_NAME_BOX[0]},${E2E_NAME_BOX[1]}" "${E2E_LIST[0]},$((E2E_LIST[1] + 20))" 288,230 \
    560,290 40,20) || e2e_fail "the comparison window covers the main window"
  wl_click "$px" "$py"
  sleep 0.5
fi
wl_expect_above "after a click on the main window"
wl_shot native-compare-after-click
# Chosen again while it is open.
read -r lx ly _ < <(wl_free_point "$mx" "$my" "$cx" "$cy" "$cw" "$ch" \
  "$((E2E_LIST[0] + 40)),$((E2E_LIST[1] + 20))" 288,230 48,285 400,285) ||
  e2e_fail "the comparison window covers the list"
wl_choose_compare "$lx" "$ly"
wl_expect_above "chosen again"

# 比较 answers in a box whose title, 比较结果, Qt's frame shows whole: the title is drawn
# centred and cut where the buttons begin, so a whole title is one whose ink is centred on
# the box and stops short of the buttons' side.
wl_click $((cx + 117)) $((cy + 118))
BOX="$(wl_wait_view "window '比较结果'" 10)" || e2e_fail "比较 showed no box"
wl_shot native-box
read -r _ bx by bw _ _ <<<"$BOX"
# The title's band, from right of the icon (35) to left of the buttons (80 from the right).
band_x=$((bx - WL_FRAME_SIDE + 35)) band_w=$((bw + 2 * WL_FRAME_SIDE - 115))
ink="$(convert "$E2E_OUT/e2e-wayland-native-box.png" -crop "${band_w}x20+${band_x}+$((by - WL_FRAME_TOP + 5))" \
  +repage -fuzz 25% -trim -format '%w %X' info: 2>/dev/null)"
read -r ink_w ink_x <<<"${ink//+/ }"
[ -n "$ink_w" ] && [ "$ink_w" -gt 20 ] || e2e_fail "no title drawn on the box ($ink)"
ink_centre=$((band_x + ink_x + ink_w / 2 - (bx - WL_FRAME_SIDE)))
box_centre=$(((bw + 2 * WL_FRAME_SIDE) / 2))
[ $((ink_x + ink_w)) -lt "$band_w" ] && [ "$ink_centre" -ge $((box_centre - 3)) ] &&
  [ "$ink_centre" -le $((box_centre + 3)) ] ||
  e2e_fail "the box's title is cut: its ink ends at $((ink_x + ink_w)) of $band_w, centred at $ink_centre, not $box_centre"
wl_log "the box's title shows whole (box ${bw} wide)"
e2e_key Return
deadline=$((SECONDS + 10))
while [ -n "$(wl_view "window '比较结果'")" ]; do
  [ "$SECONDS" -le "$deadline" ] || e2e_fail "Return did not close the box"
  sleep 0.2
done

# The comparison window's 关闭, then the main window's own close button (Qt's frame).
wl_click $((cx + 205)) $((cy + 118))
deadline=$((SECONDS + 10))
while [ -n "$(wl_view "window 'MD5值比较'")" ]; do
  [ "$SECONDS" -le "$deadline" ] || e2e_fail "关闭 did not close the comparison window"
  sleep 0.2
done
wl_click $((mx + mw - 17)) $((my - WL_FRAME_TOP + 15))
e2e_wait_app_end 15 "15s after its close button was pressed"
e2e_check_clean_exit
wl_log "closed from its frame: status 0, nothing on stderr"
wl_stop

# === 2. Wayland with Xwayland ================================================================
wl_start xwayland --xwayland
# weston's X server: the display it names in its log once it listens.
deadline=$((SECONDS + 20))
xw=""
until [ -n "$xw" ]; do
  xw="$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$E2E_WORK/weston-xwayland.log" | tail -1)"
  [ -n "$xw" ] && break
  [ "$SECONDS" -le "$deadline" ] || e2e_fail "weston named no Xwayland display within 20s"
  sleep 0.2
done
wl_log "Xwayland on $xw"
wl_start_app DISPLAY="$xw" WAYLAND_DISPLAY="$WL_SOCKET" XDG_SESSION_TYPE=wayland
read -r _ mx my _ _ _ role <<<"$MAIN"
[ "$role" != xdg_toplevel ] || e2e_fail "with Xwayland there the program still runs on Wayland: $MAIN"
main_x="$(DISPLAY="$xw" xdotool search --onlyvisible --name '^Quillmere 1.0' 2>/dev/null | head -1)"
[ -n "$main_x" ] || e2e_fail "the main window is no X window on Xwayland ($xw)"
wl_log "on X11 through Xwayland: window $main_x, view $MAIN"
a11y text text 结果列表 >/dev/null
# weston frames X windows itself: the client area from X.
read -r mx my mw mh < <(DISPLAY="$xw" e2e_geometry "$main_x") || e2e_fail "no geometry for $main_x"
# Placed by the program, at the centre of weston's 1024 x 720 screen (less what the frame's
# estimate can be off by).
dx=$((mx + mw / 2 - 512)) dy=$((my + mh / 2 - 360))
[ "${dx#-}" -le 20 ] && [ "${dy#-}" -le 25 ] ||
  e2e_fail "the main window is not centred: client area at $mx,$my ${mw}x$mh"
wl_log "the main window opened centred (client area at $mx,$my)"
wl_choose_compare_x $((mx + E2E_LIST[0] + 40)) $((my + E2E_LIST[1] + 20))
cmp_x="$(DISPLAY="$xw" xdotool search --onlyvisible --name '^MD5值比较$' 2>/dev/null | head -1)"
[ -n "$cmp_x" ] || e2e_fail "no comparison window on Xwayland"
transient="$(DISPLAY="$xw" xprop -id "$cmp_x" WM_TRANSIENT_FOR 2>/dev/null)"
[ "$(printf '%d' "${transient##* }" 2>/dev/null)" = "$main_x" ] ||
  e2e_fail "the comparison window is not transient for the main window ($transient)"
wl_expect_above "on X11, opened"
read -r _ cx cy cw ch _ < <(DISPLAY="$xw" e2e_geometry "$cmp_x" | awk '{ print 0, $0 }')
read -r px py _ < <(wl_free_point "$mx" "$my" "$cx" "$cy" "$cw" "$ch" \
  "${E2E_STRING_BOX[0]},${E2E_STRING_BOX[1]}" "${E2E_NAME_BOX[0]},${E2E_NAME_BOX[1]}" \
  288,230 560,290) || e2e_fail "the comparison window covers the main window"
wl_click "$px" "$py"
sleep 0.5
wl_expect_above "on X11, after a click on the main window"
wl_shot xwayland-compare-after-click
wl_stop_app

# The user's choice still holds.
wl_start_app DISPLAY="$xw" WAYLAND_DISPLAY="$WL_SOCKET" XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
read -r _ _ _ _ _ _ role <<<"$MAIN"
[ "$role" = xdg_toplevel ] || e2e_fail "QT_QPA_PLATFORM=wayland did not give a Wayland window: $MAIN"
wl_log "QT_QPA_PLATFORM=wayland: a Wayland window"
wl_stop_app
wl_stop
e2e_log "PASS"
