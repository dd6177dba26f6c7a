#!/usr/bin/env bash
# Builds the release files twice, as `make release` does (scripts/release.sh), from two copies of
# the checkout that differ in everything a build machine may differ in: the folder (and the
# length of its path), the sources' file times, the build's time, the umask, the time zone, the
# locale and, when run as root, the user. Both must give the same bytes, file for file, and
# SHA256SUMS files that agree; no file may hold either copy's path. The released quillmere.exe is
# the zip's, stripped: no debug section; its debug information is beside it, the same in both.
#
# Usage: reproducible.sh SOURCE_DIR
# Environment: QM_REPRO_JOBS (build jobs, default nproc), SOURCE_DATE_EPOCH (default: the
#   last commit's time)
set -euo pipefail
source_dir=$(cd "$1" && pwd)
jobs=${QM_REPRO_JOBS:-$(nproc 2>/dev/null || echo 2)}

fail() { echo "reproducible: $*" >&2; exit 1; }
command -v git >/dev/null 2>&1 && git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 || {
  echo "reproducible: $source_dir is not a git clone: skipped"
  exit 77
}
for tool in cmake ninja x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump makensis \
  strip-nondeterminism; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool not found: run scripts/install-deps.sh"
done
# The copies are not clones: both get the checkout's commit time, as a clone's make would.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct)}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qm-repro.XXXXXX")
chmod 0755 "$scratch"
keep=0
trap '[ "$keep" = 1 ] || rm -rf "$scratch"' EXIT
first=$scratch/a
second=$scratch/second-build/of-the-same-commit

# The checkout's files as they are now, what git tracks and what it would (a clean clone's).
copy_sources() {
  local to=$1
  mkdir -p "$to/src"
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      [ -e "$file" ] && printf '%s\0' "$file"
    done | xargs -0 cp --parents -P -t "$to/src")
}
copy_sources "$first"
copy_sources "$second"
# Sources checked out long ago, not a minute ago.
find "$second/src" -exec touch -h -d '2001-02-03 04:05:06' {} +

locale_two=C.UTF-8
locale -a 2>/dev/null | grep -qix 'zh_CN.utf8' && locale_two=zh_CN.UTF-8
# A home and a runtime folder of each build's own (Qt's icon tool asks for one, of mode 700).
mkdir -p "$first/home/run" "$second/home/run"
chmod 0700 "$first/home/run" "$second/home/run"
as_user=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1 && id nobody >/dev/null 2>&1; then
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  chown -R nobody: "$scratch/second-build"
fi

# build FOLDER UMASK TZ LOCALE [COMMAND PREFIX...]: the release files in FOLDER/release.
build() {
  local folder=$1 mask=$2 zone=$3 lang=$4
  shift 4
  echo "== build in $folder: umask $mask, TZ=$zone, LC_ALL=$lang${*:+, as $*}"
  if ! (cd "$folder" && umask "$mask" &&
    "$@" env HOME="$folder/home" XDG_RUNTIME_DIR="$folder/home/run" TZ="$zone" LC_ALL="$lang" \
      SOURCE_DATE_EPOCH="$epoch" JOBS="$jobs" \
      bash src/scripts/release.sh "$folder/release" "$folder/trees") >"$folder/build.log" 2>&1; then
    tail -n 40 "$folder/build.log" >&2
    keep=1
    fail "the build in $folder failed (log above; kept in $scratch)"
  fi
}
build "$first" 022 UTC C.UTF-8
build "$second" 077 CST-8 "$locale_two" "${as_user[@]}"

# The scratch folder's path, in UTF-8 and in the UTF-16 of Windows' resources.
utf16=$(printf '%s' "$scratch" | od -An -tx1 -v | tr -d ' \n' | sed 's/\(..\)/\\x\1\\x00/g')
holds_path() { grep -rqaF "$scratch" "$@" || grep -rqaP "$utf16" "$@"; }

status=0
cmp -s "$first/release/SHA256SUMS" "$second/release/SHA256SUMS" || {
  echo "SHA256SUMS differ:" >&2
  diff "$first/release/SHA256SUMS" "$second/release/SHA256SUMS" >&2 || true
  status=1
}
count=0
while read -r _ name; do
  count=$((count + 1))
  a=$first/release/$name b=$second/release/$name
  [ -f "$b" ] || { echo "$name: only in the first build" >&2; status=1; continue; }
  if ! cmp -s "$a" "$b"; then
    echo "$name differs in $(cmp -l "$a" "$b" 2>/dev/null | wc -l) bytes ($(stat -c %s "$a") and" \
      "$(stat -c %s "$b") long), the first at $(cmp "$a" "$b" 2>&1 | sed -n 's/.* byte \([0-9]*\).*/\1/p')" >&2
    status=1
  fi
  unpacked=$scratch/unpacked/$name
  mkdir -p "$unpacked"
  case $name in
    *.deb) dpkg-deb -x "$a" "$unpacked" ;;
    *.zip) unzip -q "$a" -d "$unpacked" ;;
  esac
  if holds_path "$a" "$unpacked"; then
    echo "$name holds the path of the folder it was built in" >&2
    status=1
  fi
done <"$first/release/SHA256SUMS"
[ "$count" -eq 4 ] || { echo "SHA256SUMS lists $count files, not the four release files" >&2; status=1; }

# What users download as the program is the stripped one, the zip's own bytes; what was stripped
# is kept beside it, and is no release file.
sections() { x86_64-w64-mingw32-objdump -h "$1" | awk '$2 ~ /^\./ { print $2 }'; }
exe=$first/release/quillmere.exe debug=$first/release/quillmere.exe.debug
if sections "$exe" | grep -q '^\.debug'; then
  echo "the released quillmere.exe has debug sections: $(sections "$exe" | grep '^\.debug' | tr '\n' ' ')" >&2
  status=1
fi
zip=$(ls "$first"/release/quillmere-*-win64.zip)
unzip -p "$zip" "$(basename "$zip" .zip)/quillmere.exe" | cmp -s - "$exe" || {
  echo "the released quillmere.exe is not the zip's" >&2
  status=1
}
sections "$debug" | grep -qx '\.debug_info' || { echo "quillmere.exe.debug holds no .debug_info" >&2; status=1; }
grep -q 'quillmere\.exe\.debug' "$first/release/SHA256SUMS" && {
  echo "SHA256SUMS lists the debug information as a release file" >&2
  status=1
}
cmp -s "$debug" "$second/release/quillmere.exe.debug" || { echo "quillmere.exe.debug differs" >&2; status=1; }
holds_path "$debug" && { echo "quillmere.exe.debug holds the path of its build's folder" >&2; status=1; }
(cd "$second/release" && sha256sum --quiet -c SHA256SUMS) || status=1

if [ "$status" != 0 ]; then
  keep=1
  fail "the two builds differ; both are kept in $scratch"
fi
echo "reproducible: the two builds are the same, byte for byte:"
cat "$first/release/SHA256SUMS"
