#!/usr/bin/env bash
# A digest copied with 复制 can still be pasted once the program has gone, whichever way it
# went: with xfsettingsd, Xfce's settings daemon and a clipboard manager of the freedesktop
# CLIPBOARD_MANAGER protocol, running in the X session, the real program hashes a string, a
# triple-clicked result line is copied with 复制 from the popup menu, the program ends, and
# xclip, another process, pastes the line. Three ways out: the window closed with Alt+F4;
# closed while a job waits on a FIFO no one writes (the program ends without waiting for it);
# and SIGTERM while such a job waits. Each must end with status 0 and nothing on stderr.
#
# Usage: clipboard_after_exit.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
# Inside the X session, a session bus of its own: xfsettingsd reads its settings through it.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_with_session_bus "$@"
e2e_init clipboard "$@"
command -v xfsettingsd >/dev/null 2>&1 ||
  e2e_fail "xfsettingsd not found (xfce4-settings): run scripts/install-deps.sh"

# selection_owner NAME: prints the window that owns the X selection NAME, 0 for none.
selection_owner() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
print(x.XGetSelectionOwner(display, x.XInternAtom(display, sys.argv[1].encode(), 0)))
PY
}

MANAGER_PID=""
stop_manager() {
  [ -n "$MANAGER_PID" ] || return 0
  kill -TERM "$MANAGER_PID" 2>/dev/null
  wait "$MANAGER_PID" 2>/dev/null
  MANAGER_PID=""
}
trap 'rc=$?; stop_manager; (exit "$rc"); e2e_cleanup' EXIT

xfsettingsd --no-daemon --replace --disable-wm-check >"$E2E_WORK/xfsettingsd.log" 2>&1 </dev/null &
MANAGER_PID=$!
deadline=$((SECONDS + 20))
until [ "$(selection_owner CLIPBOARD_MANAGER)" != 0 ]; do
  kill -0 "$MANAGER_PID" 2>/dev/null ||
    e2e_fail "xfsettingsd ended: $(tail -n 5 "$E2E_WORK/xfsettingsd.log")"
  [ "$SECONDS" -le "$deadline" ] || e2e_fail "xfsettingsd took no CLIPBOARD_MANAGER within 20 s"
  sleep 0.1
done
e2e_log "clipboard manager: xfsettingsd, pid $MANAGER_PID"

fifo="$E2E_WORK/no writer"
mkfifo "$fifo" || e2e_fail "cannot make a FIFO in $E2E_WORK"

# copy_a_line TEXT: hashes TEXT with 计算, copies its result line with 复制 and checks what
# the clipboard then holds, read from here while the program serves it.
copy_a_line() {
  local text="$1" want got
  want="$(e2e_md5_text "$text")   $text"
  e2e_click "$APP_WID" "${E2E_STRING_BOX[@]}"
  e2e_key ctrl+a
  e2e_type "$text"
  e2e_click "$APP_WID" "${E2E_COMPUTE[@]}"
  got="$(e2e_wait_lines 1 20)" || e2e_fail "no result line for '$text'"
  [ "$(printf '%s\n' "$got" | sed -n 1p)" = "$want" ] ||
    e2e_fail "the result line is '$(printf '%s\n' "$got" | sed -n 1p)', expected '$want'"
  local y1
  y1="$(e2e_line_y 1)"
  e2e_click "$APP_WID" $((E2E_LIST[0] + 100)) $((E2E_LIST[1] + y1)) 1 3
  e2e_clip_set "(nothing copied)"
  # A few pixels aside: xdotool's synced move to where the pointer already is waits long.
  e2e_menu 104 "$y1" 1 || e2e_fail "复制 was not enabled with the line selected"
  e2e_clip_get >"$E2E_WORK/copied"
  printf '%s\n' "$want" >"$E2E_WORK/want"
  e2e_same_bytes "$E2E_WORK/copied" "$E2E_WORK/want" "the clipboard after 复制"
  # The xclip that served "(nothing copied)" has lost the clipboard; it goes now, so the
  # program is the only one that could hand the line on.
  e2e_stop_helpers
}

# drop_waiting_job: drops the FIFO, whose job then waits for a writer until the end.
drop_waiting_job() {
  e2e_start_dragsource source-fifo --once "$fifo"
  e2e_drag "$DRAG_WID" "$APP_WID" "${E2E_NAME_BOX[@]}"
  e2e_wait_output "$E2E_WORK/source-fifo.out" "drag ended: copy" 10 ||
    e2e_fail "the drop was not accepted: $(cat "$E2E_WORK/source-fifo.out")"
  e2e_activate "$APP_WID"
  e2e_click "$APP_WID" $((E2E_NAME_BOX[0] + 4)) "${E2E_NAME_BOX[1]}"
  [ "$(e2e_box_text)" = "$fifo" ] || e2e_fail "the name box does not hold the FIFO's path"
  e2e_stop_helpers
}

# end_by_signal SIGNAL: sends it and waits, at most 15 s, for the process to end.
end_by_signal() {
  kill "-$1" "$APP_PID"
  e2e_wait_app_end 15 "15 s after SIG$1"
}

# check_pasted WAY: the line copied is what another process pastes now.
check_pasted() {
  e2e_clip_get >"$E2E_WORK/pasted"
  e2e_same_bytes "$E2E_WORK/pasted" "$E2E_WORK/want" "the clipboard after $1"
  e2e_log "$1: the copied line is still pasted: $(cat "$E2E_WORK/pasted")"
}

# way NAME TEXT JOB END: one way out; JOB is "job" for a job still running at the end, END
# is "close" or a signal's name.
way() {
  local name="$1" text="$2" job="$3" end="$4"
  e2e_log "--- $name"
  e2e_start_app
  [ "$job" = job ] && drop_waiting_job
  copy_a_line "$text"
  e2e_shot "$name" >/dev/null
  if [ "$end" = close ]; then e2e_close_app 20; else end_by_signal "$end"; fi
  e2e_check_clean_exit
  check_pasted "$name"
}

way closed "clipboard after close" none close
way closed-while-hashing "clipboard after close with a job" job close
way terminated-while-hashing "clipboard after SIGTERM with a job" job TERM
stop_manager
e2e_log "PASS: each way out left the copied line to the clipboard manager"
