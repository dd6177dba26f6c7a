#!/usr/bin/env bash
# Assembles a Windows icon file from square PNG images, each stored whole as one entry (PNG
# entries, which Windows reads from Vista on).
#
# Usage: packaging/windows/make-ico.sh OUT.ico IMAGE.png...
set -euo pipefail

out="$1"
shift
[ "$#" -gt 0 ] || { echo "usage: $0 OUT.ico IMAGE.png..." >&2; exit 2; }

# A little-endian 16- or 32-bit number as printf escapes.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
le32() { printf '%s%s' "$(le16 $(($1 & 65535)))" "$(le16 $(($1 >> 16)))"; }
# The width in a PNG's header (IHDR), big-endian at byte 16.
png_width() { od -An -tu1 -j16 -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}'; }

tmp="$out.tmp"
{
  printf "$(le16 0)$(le16 1)$(le16 $#)"  # reserved, type 1 (icon), count
  offset=$((6 + 16 * $#))
  for png in "$@"; do
    if [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" != 89504e470d0a1a0a ]; then
      echo "$0: $png is not a PNG image" >&2
      exit 1
    fi
    width="$(png_width "$png")"
    size="$(stat -c %s "$png")"
    # Width and height (0 means 256), no palette, one plane of 32 bits, the image's place.
    side=$((width & 255))
    printf "$(printf '\\x%02x\\x%02x' "$side" "$side")\\x00\\x00$(le16 1)$(le16 32)"
    printf "$(le32 "$size")$(le32 "$offset")"
    offset=$((offset + size))
  done
  cat "$@"
} >"$tmp"
mv "$tmp" "$out"
