#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in, from nothing, without a display and without
# the Mono and Gecko installers' prompts; 宋体 (SimSun), which the forms ask for, is mapped to
# a CJK font the set-up installs. Idempotent: a finished prefix is left alone, a half-made one
# (an interrupted run) or one made for another font is made again.
#
# Usage: tests/windows/wine-prefix.sh DIR     (or WINEPREFIX=DIR tests/windows/wine-prefix.sh)
#   QM_WINE      the Wine loader (default: Debian's 64-bit /usr/lib/wine/wine64)
#   QM_CJK_FONT  the family 宋体 and SimSun stand for (default: WenQuanYi Zen Hei Sharp, whose
#                bitmaps draw the forms' 12-pixel texts whole, as SimSun's do on Windows; Wine
#                draws the outlines of WenQuanYi Zen Hei at that size with strokes missing)
# A new prefix takes 10 to 20 s; a finished one, a few milliseconds.
set -euo pipefail

prefix="${1:-${WINEPREFIX:-}}"
if [ -z "$prefix" ]; then
  echo "usage: $0 DIR (or set WINEPREFIX)" >&2
  exit 2
fi
WINEPREFIX="$(realpath -m "$prefix")"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine="${QM_WINE:-/usr/lib/wine/wine64}"
# The server beside the loader (Debian: /usr/lib/wine/wineserver), else the one on the PATH.
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=wineserver
font="${QM_CJK_FONT:-WenQuanYi Zen Hei Sharp}"
done_mark="$WINEPREFIX/.quillmere-prefix"

made_for() { [ -f "$done_mark" ] && [ "$(cat "$done_mark")" = "$font" ]; }
made_for && exit 0

# Only one maker at a time (parallel test runs share the prefix).
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
made_for && exit 0

# A server still running on the old prefix would keep writing into the new one.
[ -d "$WINEPREFIX" ] && "$server" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# A console prefix needs no display: without one, Wine falls back to its null driver.
"$wine" wineboot -i >/dev/null 2>&1
# The arguments are UTF-8: Wine decodes a command line in the Unix locale's charset.
replacements='HKCU\Software\Wine\Fonts\Replacements'
for family in "宋体" "SimSun" "新宋体" "NSimSun"; do
  LC_ALL=C.UTF-8 "$wine" reg add "$replacements" /v "$family" /t REG_SZ /d "$font" /f \
    >/dev/null 2>&1
done
# wineboot returns before the registry is written out; wait for the server to finish.
"$server" -w
printf '%s' "$font" >"$done_mark"
