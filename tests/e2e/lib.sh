# Shared by the end-to-end scripts of both systems (and scripts/headless-demo.sh): a private X
# session (scripts/xvfb-session.sh), the real program, and the steps a person takes with mouse
# and keyboard, done with xdotool; the system clipboard is read from here with xclip; the
# layouts' coordinates, waits and the md5sum oracle. The Windows scripts source it for those.
#
# A script sources this, then calls:  e2e_init NAME "$@"
# with its arguments QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR. e2e_init re-runs the script
# inside a fresh X session with openbox (without, when E2E_NO_WM=1), and sets E2E_WORK
# (scratch folder, removed at the end), E2E_OUT (screenshots go there as e2e-NAME-*.png),
# QM_BIN and QM_DRAGSOURCE.

E2E_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# e2e_layout_rect FORM NAME: "left top width height" of control NAME in the client area of the
# window laid out in ui/FORM.dfm; a control in a group box is offset by the box's place.
e2e_layout_rect() {
  awk -v want="$2" '
    $1 == "object" { d++; name[d] = $2; sub(/:$/, "", name[d]); l[d] = t[d] = w[d] = h[d] = 0; next }
    $1 == "end" && d > 0 {
      if (name[d] == want) {
        x = 0; y = 0
        for (i = 2; i <= d; i++) { x += l[i]; y += t[i] }
        print x, y, w[d], h[d]; found = 1; exit
      }
      d--; next
    }
    $2 == "=" && $1 == "Left" { l[d] = $3 }
    $2 == "=" && $1 == "Top" { t[d] = $3 }
    $2 == "=" && $1 == "Width" { w[d] = $3 }
    $2 == "=" && $1 == "Height" { h[d] = $3 }
    END { exit !found }' "$E2E_REPO/ui/$1.dfm"
}
# e2e_layout_centre FORM NAME: "x y", the middle of the control in the window's client area.
e2e_layout_centre() {
  local x y w h
  read -r x y w h < <(e2e_layout_rect "$1" "$2")
  echo $((x + w / 2)) $((y + h / 2))
}
# e2e_layout_client FORM: "width height" of the window's client area.
e2e_layout_client() {
  awk '$2 == "=" && $1 == "ClientWidth" { w = $3 } $2 == "=" && $1 == "ClientHeight" { h = $3 }
    $1 == "object" && ++d > 1 { exit } END { print w, h }' "$E2E_REPO/ui/$1.dfm"
}

# Client coordinates from the layouts, ui/frmMain.dfm and ui/frmMD5Cmp.dfm: the middles of
# the controls a person clicks, and the results list's rectangle.
read -r -a E2E_CLIENT < <(e2e_layout_client frmMain)
read -r -a E2E_NAME_BOX < <(e2e_layout_centre frmMain edtMD5FileName)
read -r -a E2E_STRING_BOX < <(e2e_layout_centre frmMain edtMD5String)
read -r -a E2E_COMPUTE < <(e2e_layout_centre frmMain btnMD5StrCompute)
read -r -a E2E_LIST < <(e2e_layout_rect frmMain mmoMD5)   # left, top, width, height
E2E_LINE_Y=11              # middle of the list's first line, from the list's top
E2E_LINE_H=17              # line height of the list's 12-pixel font
read -r -a E2E_CMP_BOX1 < <(e2e_layout_centre frmMD5Cmp edtMD51)
read -r -a E2E_CMP_BOX2 < <(e2e_layout_centre frmMD5Cmp edtMD52)
read -r -a E2E_CMP_BUTTON < <(e2e_layout_centre frmMD5Cmp btnMD5Cmp)
E2E_MENU_ITEMS=2           # 比较MD5值, 复制

APP_PID=""
APP_WID=""
E2E_PIDS=()

# wait_for SECONDS COMMAND...: waits up to SECONDS for the command (a program or a function) to
# succeed.
wait_for() {
  local seconds="$1" i
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# The process $1 has ended.
ended() { ! kill -0 "$1"; }

# Inside the X session, runs the script again under a session bus of its own, once: call it
# before e2e_init, with the script's arguments.
e2e_with_session_bus() {
  if [ "${QM_E2E_INSIDE:-0}" = 1 ] && [ -z "${QM_E2E_SESSION_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null 2>&1 ||
      { echo "dbus-run-session not found: run scripts/install-deps.sh" >&2; exit 1; }
    export QM_E2E_SESSION_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
  fi
}

e2e_log() { printf '[%s] %s\n' "${E2E_NAME:-e2e}" "$*" >&2; }

e2e_init() {
  E2E_NAME="$1"
  shift
  if [ "$#" -lt 3 ]; then
    echo "usage: $0 QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR" >&2
    exit 2
  fi
  if [ "${QM_E2E_INSIDE:-0}" != 1 ]; then
    local session="$E2E_REPO/scripts/xvfb-session.sh"
    [ -f "$session" ] || { e2e_log "scripts/xvfb-session.sh is missing"; exit 1; }
    export QM_E2E_INSIDE=1
    # E2E_NO_WM=1: the X session without openbox (a nested compositor is its own).
    exec bash "$session" ${E2E_NO_WM:+--no-wm} bash "$0" "$@"
  fi
  unset QM_E2E_INSIDE
  QM_BIN="$1"
  QM_DRAGSOURCE="$2"
  E2E_OUT="$3"
  local tool
  for tool in xdotool xclip xwininfo import convert md5sum; do
    command -v "$tool" >/dev/null 2>&1 || { e2e_log "$tool not found: run scripts/install-deps.sh"; exit 1; }
  done
  [ -x "$QM_BIN" ] || { e2e_log "$QM_BIN is not an executable"; exit 1; }
  mkdir -p "$E2E_OUT"
  rm -f "$E2E_OUT/e2e-$E2E_NAME"-*.png
  E2E_WORK="$(mktemp -d "${TMPDIR:-/tmp}/qm-e2e-$E2E_NAME.XXXXXX")"
  # Chinese has to show and to type; C.UTF-8 is always there.
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  trap e2e_cleanup EXIT
  e2e_log "DISPLAY=$DISPLAY, work folder $E2E_WORK"
}

e2e_cleanup() {
  local rc=$? pid
  trap - EXIT
  if [ "$rc" -ne 0 ] && [ -n "${E2E_OUT:-}" ]; then
    e2e_shot failure root >/dev/null || true
    if [ -s "$E2E_WORK/app.err" ]; then
      e2e_log "stderr of quillmere:"
      sed 's/^/    /' "$E2E_WORK/app.err" >&2
    fi
  fi
  e2e_stop_helpers
  if [ -n "$APP_PID" ]; then
    kill -TERM "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
  fi
  [ -n "${E2E_WORK:-}" ] && rm -rf "$E2E_WORK"
  exit "$rc"
}

# Ends the helper processes this script started (drag sources, clipboard servers).
e2e_stop_helpers() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  E2E_PIDS=()
}

e2e_fail() {
  e2e_log "FAIL: $*"
  exit 1
}

# e2e_shot NAME [WINDOW|root]: saves $E2E_OUT/e2e-$E2E_NAME-NAME.png and prints its path.
e2e_shot() {
  local file="$E2E_OUT/e2e-$E2E_NAME-$1.png" target="${2:-${APP_WID:-root}}"
  if import -window "$target" "png:$file" 2>/dev/null; then
    e2e_log "screenshot $file"
    echo "$file"
  else
    e2e_log "could not capture $target"
    return 1
  fi
}

# e2e_wait_window PATTERN [SECONDS]: prints the id of a visible window whose title matches.
e2e_wait_window() {
  local pattern="$1" seconds="${2:-20}" ids
  local deadline=$((SECONDS + seconds))
  while [ "$SECONDS" -le "$deadline" ]; do
    ids="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null || true)"
    if [ -n "$ids" ]; then
      set -- $ids
      echo "$1"
      return 0
    fi
    sleep 0.1
  done
  e2e_log "no window named '$pattern' within ${seconds}s"
  return 1
}

# e2e_wait_gone WINDOW [SECONDS]: until the window is no longer shown.
e2e_wait_gone() {
  local deadline=$((SECONDS + ${2:-10}))
  while [ "$SECONDS" -le "$deadline" ]; do
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.1
  done
  return 1
}

# e2e_geometry WINDOW: prints "X Y WIDTH HEIGHT" of its client area on the screen.
# (xdotool getwindowgeometry counts the title bar twice under openbox.)
e2e_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
    END { if (w == "") exit 1; print x, y, w, h }'
}

# Starts quillmere, with its output in E2E_WORK/app.out and app.err, and waits for the
# main window: sets APP_PID and APP_WID.
e2e_start_app() {
  "$QM_BIN" >"$E2E_WORK/app.out" 2>"$E2E_WORK/app.err" </dev/null &
  APP_PID=$!
  APP_WID="$(e2e_wait_window '^Quillmere' 20)" || e2e_fail "the main window did not appear"
  kill -0 "$APP_PID" 2>/dev/null || e2e_fail "quillmere exited at start"
  e2e_log "quillmere pid $APP_PID, main window $APP_WID"
  sleep 0.5
  e2e_activate "$APP_WID"
}

# Closes the main window as its user does (Alt+F4 through openbox) and waits, at most
# SECONDS (default 15, a guard against a hang), for the process to end. Sets APP_STATUS.
e2e_close_app() {
  local seconds="${1:-15}"
  e2e_activate "$APP_WID"
  xdotool key --clearmodifiers alt+F4
  e2e_wait_app_end "$seconds" "${seconds}s after its window was closed"
}

# e2e_wait_app_end SECONDS WHEN: waits, at most SECONDS (a guard against a hang), for quillmere
# to end; past that, fails with "quillmere still runs WHEN". Sets APP_STATUS.
e2e_wait_app_end() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$APP_PID" 2>/dev/null; do
    [ "$SECONDS" -le "$deadline" ] || e2e_fail "quillmere still runs $2"
    sleep 0.1
  done
  APP_STATUS=0
  wait "$APP_PID" || APP_STATUS=$?
  APP_PID=""
}

# Fails unless the program ended with status 0 and wrote nothing on stderr.
e2e_check_clean_exit() {
  [ "$APP_STATUS" -eq 0 ] || e2e_fail "quillmere exited with status $APP_STATUS"
  if [ -s "$E2E_WORK/app.err" ]; then
    sed 's/^/    /' "$E2E_WORK/app.err" >&2
    e2e_fail "quillmere wrote on stderr"
  fi
}

e2e_activate() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1" || true
  sleep 0.2
}

# e2e_click WINDOW X Y [BUTTON] [COUNT]: a click at client point X,Y of WINDOW.
e2e_click() {
  local wid="$1" x="$2" y="$3" button="${4:-1}" count="${5:-1}"
  xdotool mousemove --window "$wid" --sync "$x" "$y" sleep 0.15 \
    click --repeat "$count" --delay 60 "$button"
  sleep 0.2
}

e2e_key() {
  xdotool key --clearmodifiers "$@"
  sleep 0.15
}

# Types text into the focused control, key by key.
e2e_type() {
  xdotool type --delay 60 -- "$1"
  sleep 0.3
}

# Puts text on the clipboard from another process (xclip serves it until another program
# takes the clipboard).
e2e_clip_set() {
  printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  sleep 0.3
}

# Prints the clipboard's text as another program reads it, byte for byte.
e2e_clip_get() {
  timeout 5 xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null
}

# The id of the popup menu quillmere shows: its one override-redirect window.
e2e_wait_popup() {
  local deadline=$((SECONDS + 5)) id
  local search=(--name '')  # an empty pattern matches every window
  [ -n "$APP_PID" ] && search=(--pid "$APP_PID")
  while [ "$SECONDS" -le "$deadline" ]; do
    for id in $(xdotool search --onlyvisible "${search[@]}" 2>/dev/null); do
      if xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# e2e_menu X Y ITEM: right-clicks the result list at its point X,Y and chooses ITEM of its
# popup menu (0: 比较MD5值, 1: 复制) with the mouse. Fails when no menu comes. Returns 3,
# with the menu closed, when it was still open after the click (a disabled item).
e2e_menu() {
  local x=$((E2E_LIST[0] + $1)) y=$((E2E_LIST[1] + $2)) item="$3" menu mx my mw mh
  e2e_click "$APP_WID" "$x" "$y" 3
  menu="$(e2e_wait_popup)" || e2e_fail "no popup menu after a right click on the list"
  read -r mx my mw mh < <(e2e_geometry "$menu") || e2e_fail "no geometry for the menu"
  xdotool mousemove --sync $((mx + mw / 2)) $((my + mh * (2 * item + 1) / (2 * E2E_MENU_ITEMS))) \
    sleep 0.2 click 1
  sleep 0.3
  if xwininfo -id "$menu" 2>/dev/null | grep -q IsViewable; then
    e2e_key Escape
    return 3
  fi
  return 0
}

# The list's point (from its top left) in the middle of line N (1-based), left of the text.
e2e_line_y() { echo $((E2E_LINE_Y + ($1 - 1) * E2E_LINE_H)); }

# Prints every result line: selects the whole list with Ctrl+A, copies it with 复制 and
# reads the clipboard from here. Nothing when the list is empty.
e2e_result_lines() {
  e2e_activate "$APP_WID"
  e2e_click "$APP_WID" $((E2E_LIST[0] + E2E_LIST[2] / 2)) $((E2E_LIST[1] + E2E_LIST[3] - 10))
  e2e_key ctrl+a
  e2e_clip_set "(nothing copied)"
  local rc=0
  e2e_menu 40 $((E2E_LIST[3] - 10)) 1 || rc=$?
  [ "$rc" -eq 0 ] || return 0
  e2e_clip_get
}

# e2e_wait_lines N [SECONDS]: waits until the list has N lines or more and prints them.
e2e_wait_lines() {
  local want="$1" seconds="${2:-30}" text count=0
  local deadline=$((SECONDS + seconds))
  while :; do
    text="$(e2e_result_lines)"
    count="$(printf '%s' "$text" | grep -c '^[0-9A-F]\{32\}   ' || true)"
    if [ "$count" -ge "$want" ]; then
      printf '%s\n' "$text"
      return 0
    fi
    [ "$SECONDS" -le "$deadline" ] || break
    sleep 0.5
  done
  e2e_log "the list has $count line(s), not $want, after ${seconds}s"
  return 1
}

# Upper-case md5 of a file, or of the bytes given, from md5sum.
e2e_md5_file() { md5sum <"$1" | cut -c1-32 | tr a-f A-F; }
e2e_md5_text() { printf '%s' "$1" | md5sum | cut -c1-32 | tr a-f A-F; }

# Prints what the focused line edit holds: Ctrl+A, Ctrl+C, and the clipboard read here.
e2e_box_text() {
  e2e_clip_set "(nothing copied)"
  e2e_key ctrl+a
  e2e_key ctrl+c
  e2e_clip_get
}

# e2e_drag SOURCE_WINDOW TARGET_WINDOW X Y [KEY]: presses on the source window's middle and
# moves, button held, in steps onto client point X,Y of the target, then lets go. KEY (say,
# shift) is held down from before the press until after the release.
e2e_drag() {
  local src="$1" dst="$2" tx="$3" ty="$4" key="${5:-}" x y w h i
  read -r x y w h < <(e2e_geometry "$src") || e2e_fail "no geometry for window $src"
  local sx=$((x + w / 2)) sy=$((y + h / 2))
  read -r x y w h < <(e2e_geometry "$dst") || e2e_fail "no geometry for window $dst"
  local ex=$((x + tx)) ey=$((y + ty))
  xdotool mousemove --sync "$sx" "$sy"
  sleep 0.3
  [ -n "$key" ] && xdotool keydown "$key" && sleep 0.2
  xdotool mousedown 1
  sleep 0.3
  for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
    xdotool mousemove --sync $((sx + (ex - sx) * i / 12)) $((sy + (ey - sy) * i / 12))
    sleep 0.1
  done
  # A last small move over the target, so it has seen the pointer settle there.
  xdotool mousemove --sync $((ex + 2)) $((ey + 1))
  sleep 0.3
  xdotool mousemove --sync "$ex" "$ey"
  sleep 0.3
  xdotool mouseup 1
  sleep 0.3
  if [ -n "$key" ]; then
    xdotool keyup "$key"
    sleep 0.2
  fi
}

# e2e_start_dragsource TITLE ARGS...: starts qm_dragsource (output in E2E_WORK/TITLE.out)
# and waits for its window; sets DRAG_WID. Not in a subshell: the process is ours to end.
e2e_start_dragsource() {
  local title="$1"
  shift
  [ -x "$QM_DRAGSOURCE" ] || e2e_fail "$QM_DRAGSOURCE is not an executable"
  "$QM_DRAGSOURCE" --title "$title" --at 1020,40 "$@" >"$E2E_WORK/$title.out" 2>&1 </dev/null &
  E2E_PIDS+=($!)
  DRAG_WID="$(e2e_wait_window "^$title\$" 20)" || e2e_fail "the drag source did not appear"
}

# e2e_threads: how many threads of its own quillmere has now. Each job runs on a thread of
# its own, named after the program as every thread it starts is; Qt's and GLib's threads carry
# names of their own, and Qt's pooled ones come and go by themselves, so counting every thread
# would drift.
e2e_threads() {
  cat /proc/"$APP_PID"/task/*/comm 2>/dev/null | grep -cxF -- "$(basename "$QM_BIN" | cut -c1-15)" || true
}

# e2e_opened FILE: how many descriptors quillmere holds on FILE (a file job holds its file
# while it runs).
e2e_opened() {
  local fd n=0
  for fd in /proc/"$APP_PID"/fd/*; do [ "$(readlink "$fd")" = "$1" ] && n=$((n + 1)); done
  echo "$n"
}

# e2e_wait_no_job IDLE [SECONDS]: until quillmere has no more threads than IDLE, a count
# e2e_threads took while no job ran: every job started since has ended. SECONDS (default 60)
# is a guard against a job that never ends.
e2e_wait_no_job() {
  local deadline=$((SECONDS + ${2:-60}))
  while [ "$(e2e_threads)" -gt "$1" ]; do
    [ "$SECONDS" -le "$deadline" ] || return 1
    sleep 0.1
  done
}

# e2e_wait_output FILE TEXT [SECONDS]: until FILE has a line with TEXT.
e2e_wait_output() {
  local deadline=$((SECONDS + ${3:-10}))
  while [ "$SECONDS" -le "$deadline" ]; do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# e2e_box_icon PNG: which standard icon a message box shows, from its colours:
# "warning" (the yellow triangle), "information" (the blue i) or "unknown".
e2e_box_icon() {
  convert "$1" -crop 70x70+0+0 +repage -depth 8 txt:- 2>/dev/null | awk -F'[(,)]' '
    NR > 1 { r = $3 + 0; g = $4 + 0; b = $5 + 0
             if (r > 200 && g > 200 && b < 80) yellow++
             if (b > 180 && r < 80 && g < 80) blue++ }
    END { if (yellow > 50 && blue < 10) print "warning"
          else if (blue > 20 && yellow < 10) print "information"
          else print "unknown" }'
}

# e2e_same_bytes FILE EXPECTED_FILE WHAT: fails, showing both, when the bytes differ.
e2e_same_bytes() {
  if ! cmp -s "$1" "$2"; then
    e2e_log "$3: got"
    od -c "$1" | head -20 >&2
    e2e_log "expected"
    od -c "$2" | head -20 >&2
    e2e_fail "$3 differs"
  fi
}
