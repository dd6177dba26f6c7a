#!/usr/bin/env bash
# Closing the main window while a large file is being hashed ends the program: a 20 GiB
# sparse file is dragged onto the real program, its name is checked in the name box (the
# job clears the box only when it is done), then the window is closed with Alt+F4. The
# process must end, well within a generous guard, with status 0 and nothing on stderr.
#
# Usage: exit_while_hashing.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init exit "$@"

big="$E2E_WORK/大文件 20G.bin"
truncate -s 20G "$big" || e2e_fail "cannot create a sparse file in $E2E_WORK"

e2e_start_app
e2e_start_dragsource source-big --once "$big"
sleep 0.5
e2e_drag "$DRAG_WID" "$APP_WID" "${E2E_NAME_BOX[@]}"
e2e_wait_output "$E2E_WORK/source-big.out" "drag ended: copy" 10 ||
  e2e_fail "the drop was not accepted: $(cat "$E2E_WORK/source-big.out")"

e2e_activate "$APP_WID"
e2e_click "$APP_WID" "${E2E_NAME_BOX[@]}"
name="$(e2e_box_text)"
e2e_shot hashing >/dev/null
[ "$name" = "$big" ] || e2e_fail "the name box holds '$name', expected '$big'"
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "quillmere is gone"
e2e_log "hashing $big; closing the main window"

e2e_stop_helpers
e2e_close_app 20
e2e_check_clean_exit
e2e_log "PASS: ended with status 0 and an empty stderr"
