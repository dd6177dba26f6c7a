#!/usr/bin/env bash
# A long result line, copied as a person copies it, and pasted by another program: a
# 3,000,000-character string is pasted into the string box and hashed; in the list, Ctrl+A
# selects everything and Ctrl+C copies it. xclip, another process, then reads the clipboard
# and the X primary selection, each within a guard against a hang: both give the line and
# its line break exactly, and both offer plain text only (no HTML or Markdown, whose
# rendering of a long selection would hold the UI thread for minutes). The window must then
# still close at once with status 0 and nothing on stderr.
#
# Usage: long_copy.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init long-copy "$@"

CHARS=3000000
text_file="$E2E_WORK/long.txt"
python3 -c "
import sys
unit = 'Quillmere long line 0123456789 '
n = $CHARS
sys.stdout.write((unit * (n // len(unit) + 1))[:n])" >"$text_file"
[ "$(wc -c <"$text_file")" -eq "$CHARS" ] || e2e_fail "could not write the long text"
expected="$E2E_WORK/expected.txt"
{ printf '%s   ' "$(e2e_md5_file "$text_file")"; cat "$text_file"; printf '\n'; } >"$expected"

e2e_start_app
xclip -selection clipboard -i <"$text_file" >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 0.3
e2e_click "$APP_WID" "${E2E_STRING_BOX[@]}"
e2e_key ctrl+v
e2e_click "$APP_WID" "${E2E_COMPUTE[@]}"
e2e_wait_lines 1 60 >/dev/null || e2e_fail "no result line for the long string"
e2e_stop_helpers

# read_selection NAME FILE: what another program pastes from the selection NAME.
read_selection() {
  timeout 30 xclip -o -selection "$1" -t UTF8_STRING >"$2" 2>/dev/null ||
    e2e_fail "reading the $1 selection did not end within 30 s (or failed)"
}

e2e_activate "$APP_WID"
e2e_click "$APP_WID" $((E2E_LIST[0] + 40)) $((E2E_LIST[1] + E2E_LIST[3] - 10))
e2e_key ctrl+a
e2e_key ctrl+c
for selection in clipboard primary; do
  targets="$(timeout 30 xclip -o -selection "$selection" -t TARGETS 2>/dev/null)" ||
    e2e_fail "the $selection selection's targets did not come within 30 s"
  e2e_log "$selection offers: $(printf '%s' "$targets" | tr '\n' ' ')"
  if printf '%s\n' "$targets" | grep -qiE '^text/(html|markdown)'; then
    e2e_fail "the $selection selection offers rich text"
  fi
  read_selection "$selection" "$E2E_WORK/$selection.txt"
  e2e_same_bytes "$E2E_WORK/$selection.txt" "$expected" "the $selection selection"
  kill -0 "$APP_PID" 2>/dev/null || e2e_fail "quillmere is gone"
done
e2e_shot copied >/dev/null

e2e_close_app 15
e2e_check_clean_exit
e2e_log "PASS: both selections gave the whole line as plain text; closed with status 0"
