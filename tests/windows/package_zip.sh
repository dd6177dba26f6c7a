#!/usr/bin/env bash
# The Windows zip holds exactly its folder's three files: the tree's quillmere.exe, stripped, and
# README.md and LICENSE as texts Windows opens, in CRLF lines behind UTF-8's byte-order mark,
# word for word.
#
# Usage (from CTest): package_zip.sh ZIP QUILLMERE_EXE STRIP SOURCE_DIR
set -euo pipefail
zip="$1" exe="$2" strip="$3" source="$4"

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$zip" ] || fail "no zip $zip"
folder="$(basename "$zip" .zip)"
listed="$(unzip -Z1 "$zip" | LC_ALL=C sort)"
expected="$(printf '%s/%s\n' "$folder" LICENSE.txt "$folder" README.txt "$folder" quillmere.exe)"
[ "$listed" = "$expected" ] || fail "the zip holds:
$listed"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
unzip -q "$zip" -d "$tmp"
# Strip writes the time into the PE header: both are stripped again at one fixed time.
SOURCE_DATE_EPOCH=0 "$strip" -o "$tmp/tree.exe" "$exe"
SOURCE_DATE_EPOCH=0 "$strip" -o "$tmp/zip.exe" "$tmp/$folder/quillmere.exe"
cmp -s "$tmp/tree.exe" "$tmp/zip.exe" || fail "the zip's quillmere.exe is not the tree's"

bom=$'\xef\xbb\xbf'
for pair in README.md:README.txt LICENSE:LICENSE.txt; do
  original="$source/${pair%%:*}" text="$tmp/$folder/${pair#*:}"
  [ "$(head -c 3 "$text")" = "$bom" ] || fail "${pair#*:} has no byte-order mark"
  lf="$(tr -cd '\n' <"$text" | wc -c)"
  crlf="$(grep -c $'\r$' "$text" || true)"
  if [ "$lf" -eq 0 ] || [ "$crlf" -ne "$lf" ]; then
    fail "${pair#*:}: $crlf of $lf lines end in CRLF"
  fi
  tail -c +4 "$text" | tr -d '\r' | cmp -s - "$original" || fail "${pair#*:} is not ${pair%%:*}"
done
echo "PASS"
