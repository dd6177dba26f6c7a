#!/usr/bin/env bash
# Closing the real program while twenty file jobs run: each dropped through a real XDND drag,
# two of a 64 GiB sparse file (hashing all the while) and eighteen of a FIFO no one writes
# (waiting all the while; jobs that burned the CPU all at once would only slow the drags).
# Each drop gives the process a thread of its own; then the window is closed with Alt+F4. The process
# must end, well within a guard against a hang, with status 0 and nothing on stderr; the
# time it took is logged. (ConcurrencyCloseUnderLoad repeats the close fifty times, in fresh
# processes of the test binary.)
#
# Usage: close_under_load.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init close-load "$@"

JOBS=20
big="$E2E_WORK/大文件 64G.bin"
truncate -s 64G "$big" || e2e_fail "cannot create a sparse file in $E2E_WORK"
fifo="$E2E_WORK/no writer"
mkfifo "$fifo" || e2e_fail "cannot make a FIFO in $E2E_WORK"

copies() { grep -c '^drag ended: copy' "$E2E_WORK/$1.out"; }
# wait_drops SOURCE N: until N of the drags from SOURCE have ended in a copy.
wait_drops() {
  local deadline=$((SECONDS + 10))
  while [ "$(copies "$1")" -lt "$2" ]; do
    [ "$SECONDS" -le "$deadline" ] || return 1
    sleep 0.1
  done
}

e2e_start_app
e2e_start_dragsource source-big "$big"
big_wid="$DRAG_WID"
e2e_start_dragsource source-fifo --at 1020,240 "$fifo"
fifo_wid="$DRAG_WID"
sleep 0.5
before="$(e2e_threads)"
for i in $(seq 1 "$JOBS"); do
  if [ $((i % 10)) -eq 1 ]; then src=source-big wid="$big_wid"; else src=source-fifo wid="$fifo_wid"; fi
  n=$(($(copies "$src") + 1))
  e2e_drag "$wid" "$APP_WID" "${E2E_NAME_BOX[@]}"
  wait_drops "$src" "$n" || e2e_fail "drop $i was not taken: $(tail -n 3 "$E2E_WORK/$src.out")"
done
# A drop's job starts once the window has handled the drop, which a loaded machine (or a
# sanitizer) may delay past the drag's end: the threads are counted until all are there. A
# file read ahead may add a reader thread of its own, so the count is a floor; the two jobs
# of the big file are checked exactly by what they hold open.
deadline=$((SECONDS + 60))
while running=$(($(e2e_threads) - before)); big_open=$(e2e_opened "$big")
  { [ "$running" -lt "$JOBS" ] || [ "$big_open" -ne 2 ]; } && [ "$SECONDS" -le "$deadline" ]; do
  sleep 0.2
done
e2e_shot running >/dev/null
e2e_log "$running more threads of the program's own than before the drops; the big file open $big_open times"
[ "$running" -ge "$JOBS" ] || e2e_fail "only $running jobs run, expected $JOBS"
[ "$big_open" -eq 2 ] || e2e_fail "the big file is open $big_open times, expected 2 (one per job)"
e2e_stop_helpers

# As e2e_close_app does, with the time taken from the key press on.
e2e_activate "$APP_WID"
start=$(date +%s%N)
xdotool key --clearmodifiers alt+F4
deadline=$((SECONDS + 20))
while kill -0 "$APP_PID" 2>/dev/null; do
  [ "$SECONDS" -le "$deadline" ] || e2e_fail "quillmere still runs 20 s after its window was closed"
  sleep 0.01
done
e2e_log "closed with $JOBS jobs running: gone $((($(date +%s%N) - start) / 1000000)) ms after Alt+F4"
APP_STATUS=0
wait "$APP_PID" || APP_STATUS=$?
APP_PID=""
e2e_check_clean_exit
e2e_log "PASS: ended with status 0 and an empty stderr"
