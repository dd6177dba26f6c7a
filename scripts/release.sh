#!/usr/bin/env bash
# Builds the four release files of this checkout, each tree from scratch, into one folder with
# their SHA-256 sums beside them (SHA256SUMS, as `sha256sum -c` reads it): the Debian package,
# quillmere.exe, the Windows zip and the installer. The same commit gives the same bytes from any
# clone (tests/packaging/reproducible.sh checks that), so anyone can rebuild a release and compare.
# quillmere.exe is the stripped program, the very bytes the zip and the installer hold; its debug
# information is kept beside it in quillmere.exe.debug (gdb -e quillmere.exe -s
# quillmere.exe.debug), which is not one of the release files.
#
# Usage: scripts/release.sh OUT_DIR [BUILD_ROOT]
#   OUT_DIR     made anew: the four files, SHA256SUMS and quillmere.exe.debug
#   BUILD_ROOT  the two trees, BUILD_ROOT/linux and BUILD_ROOT/windows, made anew
#               (default: OUT_DIR-build)
# Environment: SOURCE_DATE_EPOCH (default: the last commit's time), JOBS (default: nproc),
#   GENERATOR (default: Ninja)
set -euo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:?usage: release.sh OUT_DIR [BUILD_ROOT]}
root=${2:-$out-build}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
generator=${GENERATOR:-Ninja}

fail() { echo "release: $*" >&2; exit 1; }

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) ||
    fail "not a git clone: give the release's time as SOURCE_DATE_EPOCH"
fi
export SOURCE_DATE_EPOCH
if [ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "release: warning: the checkout has uncommitted changes, which these files hold" >&2
fi

# A release is a build of the commit alone: no tree of an earlier build is reused.
rm -rf "$root/linux" "$root/windows" "$out"
mkdir -p "$root" "$out"
options=(-G "$generator" -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF)

cmake -S "$source_dir" -B "$root/linux" "${options[@]}" >/dev/null
cmake --build "$root/linux" --parallel "$jobs" --target package
cmake -S "$source_dir" -B "$root/windows" "${options[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$root/windows" --parallel "$jobs" --target package

# One file of each, or the release is not what it says.
one() {
  local matches=("$@")
  [ "${#matches[@]}" -eq 1 ] && [ -f "${matches[0]}" ] || fail "expected one file, found: ${matches[*]}"
  printf '%s\n' "${matches[0]}"
}
deb=$(one "$root"/linux/quillmere_*.deb)
exe=$(one "$root"/windows/quillmere.exe)
zip=$(one "$root"/windows/quillmere-*-win64.zip)
setup=$(one "$root"/windows/quillmere-*-win64-setup.exe)
files=("$deb" "$zip" "$setup")
for file in "${files[@]}"; do
  install -m 0644 "$file" "$out/"
done
# The program as the zip holds it, stripped (at SOURCE_DATE_EPOCH, which strip writes into its
# header); what was stripped from the tree's copy, in a file of its own.
zip_folder=$(basename "$zip" .zip)
unzip -p "$zip" "$zip_folder/quillmere.exe" >"$out/quillmere.exe"
chmod 0644 "$out/quillmere.exe"
[ -s "$out/quillmere.exe" ] || fail "the zip holds no $zip_folder/quillmere.exe"
objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$root/windows/CMakeCache.txt")
[ -x "$objcopy" ] || fail "the Windows tree names no objcopy ($objcopy)"
"$objcopy" --only-keep-debug "$exe" "$out/quillmere.exe.debug"
chmod 0644 "$out/quillmere.exe.debug"
files=("$deb" "$exe" "$zip" "$setup")
(cd "$out" && LC_ALL=C sha256sum -- "${files[@]##*/}" >SHA256SUMS)
echo "release: $out (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
cat "$out/SHA256SUMS"
