#!/usr/bin/env bash
# The Windows runs' selection check on the real test binary under Wine: a filter with a pattern
# that matches no test fails and names it, one that selects nothing fails, and the same filter
# without the stale pattern passes. GoogleTest alone passes all three.
#
# Usage: tests/windows/gtest-selection-check.sh WINE TEST_BINARY   (WINEPREFIX set)
set -uo pipefail
wine="$1" binary="$2"
selection="$(dirname "${BASH_SOURCE[0]}")/gtest-selection.sh"
failures=0
# case: filter | expected exit (0 or "fail") | text the run must print
cases=(
  "Win32ErrorText.*|0|"
  "Win32ErrorText.*:Win32ErrorTextRenamed.*|fail|the pattern \"Win32ErrorTextRenamed.*\" matched no test"
  "NoSuchSuite.*|fail|selected no test"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r filter expect text <<<"$entry"
  output="$(bash "$selection" "$wine" "$binary" --gtest_filter="$filter" 2>&1)"
  status=$?
  if { [ "$expect" = 0 ] && [ "$status" -ne 0 ]; } || { [ "$expect" = fail ] && [ "$status" -eq 0 ]; }; then
    echo "FAIL: --gtest_filter=$filter exited $status, expected $expect"
    failures=$((failures + 1))
  elif [ -n "$text" ] && ! grep -qF -- "$text" <<<"$output"; then
    echo "FAIL: --gtest_filter=$filter did not say: $text"
    failures=$((failures + 1))
  else
    echo "ok: --gtest_filter=$filter exited $status"
  fi
  [ "$failures" -eq 0 ] || printf '%s\n' "$output" | tail -n 15
done
exit $((failures > 0))
