#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop gets: the program, its
# desktop entry and metainfo (valid by Debian's own validators) and the icon at every size.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
[ -x "$prefix/bin/quillmere" ] || fail "bin/quillmere missing"
desktop=$prefix/share/applications/org.quillmere.Quillmere.desktop
metainfo=$prefix/share/metainfo/org.quillmere.Quillmere.metainfo.xml
[ -f "$desktop" ] || fail "desktop entry missing"
[ -f "$metainfo" ] || fail "metainfo missing"
[ -f "$prefix/share/man/man1/quillmere.1.gz" ] || fail "manual page missing"
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo" >/dev/null
grep -qx 'Name=Quillmere!' "$desktop" || fail "desktop entry does not name the program Quillmere!"
grep -qx 'StartupWMClass=Quillmere!' "$desktop" || fail "desktop entry does not match the window class"
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/org.quillmere.Quillmere.png
  [ -f "$png" ] || fail "icon ${size}x${size} missing"
  got=$(identify -format '%wx%h' "$png")
  [ "$got" = "${size}x${size}" ] || fail "icon ${size}x${size} is $got"
done
echo "install check: OK"
