#!/usr/bin/env bash
# Started with stderr into a pipe whose reader has gone (a launcher that closed it,
# `quillmere 2>&1 | head`), the real program must outlive Qt's warnings: text in a script no
# installed font shapes (Syriac, among control bytes) is pasted into the string box, which
# makes Qt warn on stderr. A first run, with stderr into a file, shows that the paste does
# make Qt write there; the second, with the closed pipe, must go on answering and close
# with status 0.
#
# Usage: closed_stderr.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init closed-stderr "$@"

# Syriac, with a few control bytes: Qt says for each font it tries that it cannot shape it.
provoke_warning() {
  e2e_clip_set "$(printf 'ܐܒܓܕ ܫܠܡܐ \001\002\033 ܐܒ')"
  e2e_click "$APP_WID" "${E2E_STRING_BOX[@]}"
  e2e_key ctrl+v
  sleep 1
  e2e_stop_helpers
}

e2e_start_app
provoke_warning
[ -s "$E2E_WORK/app.err" ] || e2e_fail "the paste made Qt write nothing on stderr: nothing to test"
e2e_log "Qt wrote $(wc -c <"$E2E_WORK/app.err") bytes on stderr"
e2e_close_app 15
[ "$APP_STATUS" -eq 0 ] || e2e_fail "quillmere exited with status $APP_STATUS"

# The reader opens the FIFO and closes it again at once, before the program writes.
fifo="$E2E_WORK/stderr.fifo"
mkfifo "$fifo" || e2e_fail "cannot make a FIFO in $E2E_WORK"
(: <"$fifo") &
reader=$!
"$QM_BIN" >"$E2E_WORK/app.out" 2>"$fifo" </dev/null &
APP_PID=$!
wait "$reader"
: >"$E2E_WORK/app.err"
APP_WID="$(e2e_wait_window '^Quillmere' 20)" || e2e_fail "the main window did not appear"
sleep 0.5
e2e_activate "$APP_WID"
provoke_warning
kill -0 "$APP_PID" 2>/dev/null || {
  status=0
  wait "$APP_PID" || status=$?
  APP_PID=""
  e2e_fail "quillmere ended (status $status) when Qt wrote into the closed pipe"
}
# Still answering: a string typed now is hashed.
e2e_click "$APP_WID" "${E2E_STRING_BOX[@]}"
e2e_key ctrl+a
e2e_type "abc"
e2e_click "$APP_WID" "${E2E_COMPUTE[@]}"
lines="$(e2e_wait_lines 1 20)" || e2e_fail "no result line after the warnings"
printf '%s\n' "$lines" | grep -qx "$(e2e_md5_text abc)   abc" || e2e_fail "unexpected lines: $lines"
e2e_close_app 15
[ "$APP_STATUS" -eq 0 ] || e2e_fail "quillmere exited with status $APP_STATUS"
e2e_log "PASS: outlived Qt's warnings into a closed pipe and closed with status 0"
