#!/usr/bin/env bash
# Formats the project's C++ by .clang-format, or with --check lists the files that differ from
# it and fails. The sources are every .h and .cpp under the project's own folders.
#
# Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."

FORMAT=${CLANG_FORMAT:-}
if [ -z "$FORMAT" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then FORMAT=$candidate; break; fi
  done
fi
if [ -z "$FORMAT" ]; then
  echo "format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

mapfile -d '' files < <(find app engine jobs ui platform tests bench packaging \
  -path tests/fuzz/corpus -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "${1:-}" = "--check" ]; then
  differ=()
  for f in "${files[@]}"; do
    if ! "$FORMAT" --style=file "$f" | cmp -s - "$f"; then differ+=("$f"); fi
  done
  if [ ${#differ[@]} -gt 0 ]; then
    echo "format: these files differ from .clang-format (make format fixes them):" >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files match .clang-format"
else
  "$FORMAT" --style=file -i "${files[@]}"
fi
