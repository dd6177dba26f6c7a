#!/usr/bin/env bash
# Runs a command in a copy of the tests' finished Wine prefix that is its own, so that the
# Windows tests run side by side: one Wine server draws on one X display, so tests that shared
# a prefix took turns; each copy has its own server, and nothing writes the prefix copied from.
# The copy and its server go when the command ends.
#
# Usage: tests/windows/own-prefix.sh COPY_DIR COMMAND...
# Environment: WINEPREFIX (the finished prefix, which is copied), QM_WINE (the Wine loader).
set -euo pipefail

copy="$(realpath -m "${1:?usage: $0 COPY_DIR COMMAND...}")"
shift
source_prefix="${WINEPREFIX:?the tests\' Wine prefix}"
if [ ! -f "$source_prefix/.quillmere-prefix" ]; then
  echo "no finished Wine prefix in $source_prefix" >&2
  exit 1
fi
wine="${QM_WINE:-/usr/lib/wine/wine64}"
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=wineserver

cleanup() {
  WINEPREFIX="$copy" "$server" -k 2>/dev/null || true
  rm -rf "$copy"
}
trap cleanup EXIT
rm -rf "$copy"
mkdir -p "$(dirname "$copy")"
cp -a "$source_prefix" "$copy"
export WINEPREFIX="$copy"
"$@"
