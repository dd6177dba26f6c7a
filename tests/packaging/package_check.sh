#!/usr/bin/env bash
# Builds the Debian package from a build tree, as `make package` does, and checks what a
# user gets from it: its control fields, dependencies that match what the binary links,
# exactly the program's files, valid desktop entry and metainfo, and a program that runs
# from the unpacked files alone (package_window.sh). Nothing is installed on this machine.
#
# Usage: package_check.sh BUILD_DIR VERSION
set -euo pipefail
build_dir=$(cd "$1" && pwd)
version=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qm-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { echo "package check: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg dpkg-parsechangelog readelf ldd desktop-file-validate appstreamcli fc-scan; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool not found: run scripts/install-deps.sh"
done

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb=$scratch/out/quillmere_${version}_${arch}.deb
[ -f "$deb" ] || fail "no quillmere_${version}_${arch}.deb; cpack made: $(ls "$scratch/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillmere ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

# --- the files, each once, owned by root, with the modes Debian expects ------------------
dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ { print $1, $2, $6 }' | sort >"$scratch/contents"
{
  echo "-rwxr-xr-x root/root ./usr/bin/quillmere"
  echo "-rw-r--r-- root/root ./usr/share/applications/org.quillmere.Quillmere.desktop"
  echo "-rw-r--r-- root/root ./usr/share/doc/quillmere/changelog.gz"
  echo "-rw-r--r-- root/root ./usr/share/doc/quillmere/copyright"
  for size in 16 22 24 32 48 64 128 256; do
    echo "-rw-r--r-- root/root ./usr/share/icons/hicolor/${size}x${size}/apps/org.quillmere.Quillmere.png"
  done
  echo "-rw-r--r-- root/root ./usr/share/metainfo/org.quillmere.Quillmere.metainfo.xml"
  echo "-rw-r--r-- root/root ./usr/share/man/man1/quillmere.1.gz"
} | sort >"$scratch/expected"
if ! diff -u "$scratch/expected" "$scratch/contents" >&2; then
  fail "the package's files differ from the program's (- expected, + packaged)"
fi

root=$scratch/root
dpkg -x "$deb" "$root"
bin=$root/usr/bin/quillmere
desktop-file-validate "$root/usr/share/applications/org.quillmere.Quillmere.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.quillmere.Quillmere.metainfo.xml" >/dev/null
grep -q '^License: MIT$' "$root/usr/share/doc/quillmere/copyright" || fail "copyright names no licence"
# The manual page reads without a warning from groff.
man_warnings=$(zcat "$root/usr/share/man/man1/quillmere.1.gz" |
  LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1) || fail "groff could not read the manual page"
[ -z "$man_warnings" ] || fail "the manual page has warnings: $man_warnings"
# A line break's escape reads as the result list shows it: \n, with one backslash.
man_text=$(zcat "$root/usr/share/man/man1/quillmere.1.gz" |
  LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou 2>/dev/null | tr -s ' \n' '  ')
grep -qF ' \n or \r stands for ' <<<"$man_text" && ! grep -qF '\\' <<<"$man_text" ||
  fail "the manual page does not show a line break as \\n: $(grep -o '[^ ]* or [^ ]* stands for' <<<"$man_text")"
zcat "$root/usr/share/doc/quillmere/changelog.gz" >"$scratch/changelog"
logged=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
[ "$logged" = "$version" ] || fail "the changelog's latest release is $logged, not $version"
# The desktop entry starts the packaged binary and shows the packaged icon.
desktop=$root/usr/share/applications/org.quillmere.Quillmere.desktop
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ "$exec_name" = quillmere ] || fail "the desktop entry runs '$exec_name', not the packaged quillmere"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "no packaged icon named $icon"

# --- dependencies --------------------------------------------------------------------
# Every library the binary links must resolve, and the package that ships it (asked of
# dpkg, not typed here) must be a dependency.
if ldd "$bin" | grep -q 'not found'; then
  ldd "$bin" >&2
  fail "the packaged binary has unresolved libraries"
fi
# One alternative group per line, versions dropped: "a | b".
depends=$(field Depends | tr ',' '\n' | sed -E 's/ *\([^)]*\)//g; s/^ +//; s/ +$//')
readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >"$scratch/needed"
[ -s "$scratch/needed" ] || fail "readelf found no libraries the binary needs"
# dpkg knows a file by the path its package ships; with /usr merged that may be the /lib
# one or the /usr/lib one, the link ldd names or the file it points to.
owner_of() {
  local path candidate real
  real=$(readlink -f "$1")
  for path in "$1" "$real"; do
    for candidate in "$path" "${path#/usr}" "/usr$path"; do
      dpkg -S "$candidate" 2>/dev/null | sed -n '1s/:.*//p' | grep . && return 0
    done
  done
  return 1
}
while read -r lib; do
  # "libx.so => /path (addr)", or "/path/ld-linux.so (addr)" for the loader.
  path=$(ldd "$bin" | awk -v lib="$lib" '
    $1 == lib && $2 == "=>" { print $3 }
    $1 ~ /^\// && substr($1, length($1) - length(lib)) == "/" lib { print $1 }')
  [ -n "$path" ] || fail "ldd does not resolve $lib"
  owner=$(owner_of "$path") || fail "no package ships $path"
  grep -qx "$owner" <<<"$depends" || fail "$lib comes from $owner, which is not a dependency"
done <"$scratch/needed"
grep -qx 'libqt6widgets6' <<<"$depends" || fail "no dependency on the Qt 6 widget library"
[ "$(field Recommends)" = "qt6-translations-l10n, qt6-wayland" ] ||
  fail "Qt's translations and its Wayland platform are not recommended (Recommends: $(field Recommends))"
grep -q '^libc6 (>= ' <<<"$(field Depends | tr ',' '\n' | sed 's/^ *//')" ||
  fail "libc6 has no computed minimum version"

# The CJK font, which nothing links: each alternative must ship a family the windows ask for.
fonts=$(grep -x 'fonts-[^ ]* | fonts-[^ ]*' <<<"$depends") || fail "no CJK font alternative"
IFS='|' read -r -a alternatives <<<"${fonts// /}"
for pkg in "${alternatives[@]}"; do
  files=$(dpkg -L "$pkg" 2>/dev/null | grep -E '\.(ttf|ttc|otf)$' || true)
  [ -n "$files" ] || fail "font package $pkg is not installed here or ships no font"
  # shellcheck disable=SC2086  # one path per word
  fc-scan --format '%{family}\n' $files | tr ',' '\n' |
    grep -qxE 'Noto Sans Mono CJK SC|WenQuanYi Zen Hei|Noto Sans CJK SC' ||
    fail "$pkg ships none of the CJK families the windows ask for"
done

# --- the unpacked program on a desktop -------------------------------------------------
bash "$here/package_window.sh" "$root" "$build_dir"
echo "package check: OK ($(basename "$deb"))"
