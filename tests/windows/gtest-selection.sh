#!/usr/bin/env bash
# Runs a GoogleTest binary (under Wine, xvfb-run, ...) and fails the run when its selection
# went wrong: when it ran no test at all, or when a pattern of its --gtest_filter matched no
# test that ran. GoogleTest 1.12 passes a filter that selects nothing, so a suite that was
# renamed would otherwise drop out of its run without a word.
#
# Usage: tests/windows/gtest-selection.sh COMMAND... --gtest_filter=FILTER [ARG...]
#   FILTER is GoogleTest's: POSITIVE[-NEGATIVE], each a list of patterns (* and ?) split by ':'.
#   Without --gtest_filter, the run must still run a test.
set -uo pipefail

filter=""
for arg in "$@"; do
  case "$arg" in
    --gtest_filter=*) filter="${arg#--gtest_filter=}" ;;
  esac
done
positive="${filter%%-*}"
[ -n "$positive" ] || positive="*"

out="$(mktemp "${TMPDIR:-/tmp}/qm-gtest-selection.XXXXXX")"
trap 'rm -f "$out"' EXIT
"$@" | tee "$out"
status=${PIPESTATUS[0]}

# The tests that ran, one full name (Prefix/Suite.Name/Param) a line; Wine writes CR LF.
mapfile -t ran < <(tr -d '\r' <"$out" | sed -n 's/^\[ RUN      \] //p')

fail=0
if [ "${#ran[@]}" -eq 0 ]; then
  echo "gtest-selection: the filter \"$filter\" selected no test" >&2
  fail=1
else
  IFS=':' read -r -a patterns <<<"$positive"
  for pattern in "${patterns[@]}"; do
    [ -n "$pattern" ] || continue
    matched=0
    for name in "${ran[@]}"; do
      # shellcheck disable=SC2053  # the pattern is a glob, as GoogleTest's are
      if [[ "$name" == $pattern ]]; then
        matched=1
        break
      fi
    done
    if [ "$matched" = 0 ]; then
      echo "gtest-selection: the pattern \"$pattern\" matched no test that ran (a suite renamed" \
           "or gone? the filters are in tests/windows/CMakeLists.txt)" >&2
      fail=1
    fi
  done
fi
echo "gtest-selection: ${#ran[@]} tests ran"
if [ "$status" -ne 0 ]; then
  exit "$status"
fi
exit "$fail"
