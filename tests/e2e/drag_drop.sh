#!/usr/bin/env bash
# Real drags onto the real program: qm_dragsource starts an XDND drag of a text/uri-list,
# xdotool holds the button and moves the pointer onto the main window in steps, and lets
# go. A file with Chinese and spaces in its name dropped on the name box; three files at
# once dropped on the result list, of which the last listed is hashed; a remote URL, which
# is refused; a source that stalls, and one that dies, when asked for the list again after its
# drop. md5sum is the oracle; the lines are read back through the clipboard.
#
# Usage: drag_drop.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init drag "$@"

mkdir -p "$E2E_WORK/拖放 测试"
one="$E2E_WORK/拖放 测试/第一个 file.bin"
head -c 300000 /dev/urandom >"$one"
a="$E2E_WORK/a.txt"
b="$E2E_WORK/b.txt"
c="$E2E_WORK/c 最后.txt"
printf 'first listed' >"$a"
printf 'second listed' >"$b"
printf 'last listed' >"$c"

e2e_start_app

# drag_from TITLE TARGET_X TARGET_Y EXPECTED_ACTION ARGS...: one drag from a new drag source.
drag_from() {
  local title="$1" x="$2" y="$3" action="$4"
  shift 4
  e2e_start_dragsource "$title" --once "$@"
  sleep 0.5
  e2e_drag "$DRAG_WID" "$APP_WID" "$x" "$y"
  e2e_wait_output "$E2E_WORK/$title.out" "drag ended" 10 ||
    e2e_fail "the drag from $title did not end"
  grep -q "drag ended: $action" "$E2E_WORK/$title.out" ||
    e2e_fail "the drag from $title ended with '$(grep 'drag ended' "$E2E_WORK/$title.out")', expected $action"
}

# --- one file, dropped on the name box ----------------------------------------
drag_from source-one "${E2E_NAME_BOX[@]}" copy "$one"
lines="$(e2e_wait_lines 1 30)" || e2e_fail "no result line after the drop"
e2e_shot one-dropped >/dev/null
want="$(e2e_md5_file "$one")   $one"
[ "$(printf '%s\n' "$lines" | sed -n 1p)" = "$want" ] ||
  e2e_fail "line 1 is '$(printf '%s\n' "$lines" | sed -n 1p)', expected '$want'"
e2e_log "a dragged file was hashed and named exactly"

# A drop is handled, and its job started, before the drag source hears that the drag ended;
# once the drag has ended and no job runs, every line the drop gives is in the list.
# --- three files, dropped on the result list: only the last one listed ---------
idle="$(e2e_threads)"
drag_from source-three $((E2E_LIST[0] + 300)) $((E2E_LIST[1] + 90)) copy "$a" "$b" "$c"
e2e_wait_lines 2 30 >/dev/null || e2e_fail "no second result line after dropping three files"
e2e_wait_no_job "$idle" || e2e_fail "a job of the drop still runs"
lines="$(e2e_result_lines)"
e2e_shot three-dropped >/dev/null
want="$(e2e_md5_file "$c")   $c"
[ "$(printf '%s\n' "$lines" | grep -c '^[0-9A-F]\{32\}   ')" -eq 2 ] ||
  e2e_fail "three files dropped at once gave more than one line: $lines"
[ "$(printf '%s\n' "$lines" | sed -n 2p)" = "$want" ] ||
  e2e_fail "line 2 is '$(printf '%s\n' "$lines" | sed -n 2p)', expected '$want'"
e2e_log "of three files dropped at once, only the last was hashed"

# --- a remote URL only: the window refuses it ---------------------------------
idle="$(e2e_threads)"
drag_from source-remote "${E2E_NAME_BOX[@]}" ignore --uri "http://example.com/remote.txt"
e2e_wait_no_job "$idle" || e2e_fail "a remote URL started a job that still runs"
count="$(e2e_result_lines | grep -c '^[0-9A-F]\{32\}   ' || true)"
[ "$count" -eq 2 ] || e2e_fail "a remote URL changed the list to $count lines"
e2e_log "a remote URL was refused"

# --- a source that stalls or dies once dropped: the drop is not fetched again -------
# The entering of the drag fetched the list (the source's first "asked"); asked again on the
# drop, the first source answers nothing for a minute, the second is gone. Either way the
# drop must use what the entering fetched. How long it took from the release until the line
# was read back (through the clipboard, which itself takes a second or two a read) is logged,
# not checked.
n=2
for failing in stall die; do
  file="$E2E_WORK/$failing-source.bin"
  head -c 5000 /dev/urandom >"$file"
  e2e_start_dragsource "source-$failing" --once "--$failing-at" 2 "$file"
  sleep 0.5
  e2e_drag "$DRAG_WID" "$APP_WID" "${E2E_NAME_BOX[@]}"
  released=$(date +%s%N)  # 0.3 s after the button's release
  n=$((n + 1))
  lines="$(e2e_wait_lines "$n" 30)" || e2e_fail "no line after the drop from a source that would $failing"
  e2e_log "$failing: the line was read back $((($(date +%s%N) - released) / 1000000 + 300)) ms after the release"
  want="$(e2e_md5_file "$file")   $file"
  [ "$(printf '%s\n' "$lines" | sed -n "${n}p")" = "$want" ] ||
    e2e_fail "line $n is '$(printf '%s\n' "$lines" | sed -n "${n}p")', expected '$want'"
  asked="$(grep -c '^asked' "$E2E_WORK/source-$failing.out")"
  [ "$asked" -eq 1 ] ||
    e2e_fail "the source that would $failing was asked for its list $asked times, not once"
  e2e_stop_helpers
done
e2e_log "a drop used the list its drag had fetched"

e2e_stop_helpers
e2e_close_app 15
e2e_check_clean_exit
e2e_log "PASS"
