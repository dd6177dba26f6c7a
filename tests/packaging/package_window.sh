#!/usr/bin/env bash
# The program unpacked from its package, in a private X session: its main window shows
# (screenshot OUT_DIR/package-window.png, not blank), carries the window class its desktop
# entry names, hashes a typed string as md5sum does, and closes cleanly with Alt+F4.
#
# Usage: package_window.sh ROOT OUT_DIR   (ROOT: where the package was unpacked)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
if [ "${QM_E2E_INSIDE:-0}" != 1 ]; then
  [ "$#" -eq 2 ] || { echo "usage: $0 ROOT OUT_DIR" >&2; exit 2; }
  set -- "$1/usr/bin/quillmere" - "$2"
fi
e2e_init package "$@"
desktop="$(dirname "$QM_BIN")/../share/applications/org.quillmere.Quillmere.desktop"
[ -f "$desktop" ] || e2e_fail "no desktop entry beside $QM_BIN"

e2e_start_app
shot="$E2E_OUT/package-window.png"
import -window "$APP_WID" "png:$shot" 2>/dev/null || e2e_fail "could not capture the main window"
e2e_log "screenshot $shot"
spread="$(convert "$shot" -colorspace Gray -format '%[fx:standard_deviation]' info:)"
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || e2e_fail "the main window looks blank ($spread)"

want_class="$(sed -n 's/^StartupWMClass=//p' "$desktop")"
class="$(xprop -id "$APP_WID" WM_CLASS 2>/dev/null | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')"
[ "$class" = "$want_class" ] ||
  e2e_fail "the window's class is '$class'; its desktop entry says '$want_class'"

e2e_click "$APP_WID" "${E2E_STRING_BOX[@]}"
e2e_key ctrl+a
e2e_type "abc"
e2e_click "$APP_WID" "${E2E_COMPUTE[@]}"
want="$(e2e_md5_text abc)   abc"
lines="$(e2e_wait_lines 1 20)" || e2e_fail "no result line for the typed string"
[ "$(printf '%s\n' "$lines" | sed -n 1p)" = "$want" ] ||
  e2e_fail "the result line is '$(printf '%s\n' "$lines" | sed -n 1p)', expected '$want'"

e2e_close_app
e2e_check_clean_exit
e2e_log "the packaged program ran and closed cleanly"
