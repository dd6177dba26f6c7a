#!/usr/bin/env bash
# Runs the Windows benchmark binary once under Wine, in a private Xvfb (its windows need a
# display) and in a Wine prefix of the benchmark's own, so that no test's Wine server shares
# the machine with it. Its stdin and stdout are the binary's (commands in, key=value answers
# out). When Wine, Xvfb or the binary is missing, prints one line "skipped=why" instead and
# succeeds: the rest of the benchmark's table still prints.
#
# Usage: bench/windows/run-under-wine.sh EXE [ARGS...]     (from bench/Win32Rows.cpp)
#   e.g. echo "engine 1048576" | bench/windows/run-under-wine.sh build-windows/bench/windows/quillmere_win32_bench.exe
#   QM_WINE              the Wine loader (default: Debian's 64-bit /usr/lib/wine/wine64)
#   QM_BENCH_WINEPREFIX  the prefix (default: wineprefix beside EXE; made on first use)
#   QM_BENCH_TIMEOUT     seconds before the run is given up (default 900)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exe="$1"
shift
wine="${QM_WINE:-/usr/lib/wine/wine64}"

skip() {
  echo "skipped=$*"
  exit 0
}
[ -f "$exe" ] || skip "no Windows bench binary at $exe"
[ -x "$wine" ] || skip "no Wine loader at $wine"
command -v xvfb-run >/dev/null 2>&1 || skip "no xvfb-run"

prefix="$(realpath -m "${QM_BENCH_WINEPREFIX:-$(dirname "$exe")/wineprefix}")"
QM_WINE="$wine" bash "$here/../../tests/windows/wine-prefix.sh" "$prefix" >&2 ||
  skip "the Wine prefix $prefix could not be made"

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=wineserver

# The prefix is this benchmark's alone, so its server (and the desktop process Wine starts for
# the windows) may be ended with the run, before its Xvfb goes.
status=0
timeout --kill-after=10 "${QM_BENCH_TIMEOUT:-900}" \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash -c '"$1" "${@:3}"; s=$?; "$2" -k || true; exit $s' run "$wine" "$server" "$exe" "$@" ||
  status=$?
# A run cut off by the timeout leaves the server behind.
"$server" -k 2>/dev/null || true
exit "$status"
