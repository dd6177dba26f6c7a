#!/usr/bin/env bash
# The Windows installer under Wine, run silently as a user without administrator rights would:
# it puts the zip's own files and an uninstaller under %LOCALAPPDATA%\Programs\Quillmere, a
# Start-menu shortcut to it and the user's Add/Remove programs entry (HKCU, not HKLM); the
# installed program's window appears and closes with exit code 0. While the program runs, the
# uninstaller changes nothing: silently (the entry's QuietUninstallString) it exits with a
# non-zero code; run as the entry's UninstallString it asks, in the system's language, to close
# the program, and Cancel ends it; Retry, once the program is closed, goes on to its confirmation
# page. The installer, run again over the running program, changes nothing and exits with a
# non-zero code. Once the program is closed, the entry's QuietUninstallString leaves no file,
# folder or registry key behind, in %TEMP% neither. A second install,
# into a folder of the user's (/D=) that already holds a file of theirs: the uninstaller takes
# its own files away and leaves the user's (run as Uninstall.exe /S, which NSIS hands over to a
# copy of itself at once).
#
# The installs run in a copy of the tests' prefix: NSIS uninstallers hand over to a copy of
# themselves in %TEMP% and return at once, so the end of an uninstall is the end of the prefix's
# Wine server, and only a prefix of this test's own can be waited on that way.
#
# Usage (from CTest): installer_exe.sh SETUP_EXE ZIP VERSION QM_WINTEXT_EXE WORK_DIR
# Environment: WINEPREFIX (the tests' finished prefix, which is copied), QM_WINE (the loader).
set -euo pipefail
setup="$1" zip="$2" version="$3" wintext="$4" work="$5"
wine="${QM_WINE:-/usr/lib/wine/wine64}"
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=wineserver

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ -z "${QM_INSTALLER_INSIDE:-}" ]; then
  QM_INSTALLER_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

source_prefix="${WINEPREFIX:?the tests\' Wine prefix}"
[ -f "$source_prefix/.quillmere-prefix" ] || fail "no finished Wine prefix in $source_prefix"
[ -f "$setup" ] || fail "no installer $setup"
[ -f "$zip" ] || fail "no zip $zip"
prefix="$work/wineprefix"
app_pid=""
# Only what this test started: the program, and the server of its own prefix.
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -d "$prefix" ]; then
    WINEPREFIX="$prefix" "$server" -k 2>/dev/null || true
    rm -rf "$prefix"
  fi
}
trap cleanup EXIT
rm -rf "$prefix"
mkdir -p "$work"
cp -a "$source_prefix" "$prefix"
# No menu entries or file associations on the Linux desktop for the shortcut the installer makes.
export WINEPREFIX="$prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 \
  WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
# Every process of the prefix has ended (the server goes with the last one).
wait_prefix() { timeout 120 "$server" -w || fail "Wine's processes did not end"; }
# A C: path of the prefix as the build machine sees it.
unix_path() {
  [[ "$1" == [Cc]:\\* ]] || fail "not on drive C: $1"
  local rel="${1:3}"
  printf '%s/drive_c/%s' "$prefix" "${rel//\\//}"
}
# The files and folders of drive C:, but the temporary folders, which temp_is_clean reads.
snapshot() {
  (cd "$prefix/drive_c" && find . \( -path './users/*/Temp' -o -path './windows/temp' \) -prune \
    -o -print | LC_ALL=C sort)
}
# The temporary folders' files and folders, to the depth an uninstaller's copy sits at.
temp_snapshot() {
  (cd "$prefix/drive_c" && find ./users/*/Temp ./windows/temp -maxdepth 2 2>/dev/null |
    LC_ALL=C sort)
}
# Nothing of Quillmere's in %TEMP% once an uninstall has ended: no copy of the uninstaller (its
# own in un.onInit's folder, or NSIS's hand-over), no folder of NSIS's, nothing new at all.
temp_is_clean() {
  local left
  left="$(find "$temp_dir" "$prefix/drive_c/windows/temp" \( -iname '*quillmere*' \
    -o -iname 'Uninstall.exe' -o -iname 'Au_.exe' -o -iname 'ns*.tmp' -o -iname '~nsu*.tmp' \) \
    2>/dev/null || true)"
  [ -z "$left" ] || fail "$1: %TEMP% holds $left"
  left="$(diff <(echo "$temp_before") <(temp_snapshot) | grep '^>' || true)"
  [ -z "$left" ] || fail "$1: new in %TEMP%: $left"
}
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere'
# The uninstall entry's values as NAME=value lines, read into $entry; empty when there is none.
read_entry() {
  entry="$("$wine" reg query "$uninstall_key" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *\([A-Za-z]*\) *REG_[A-Z_]* *\(.*\)$/\1=\2/p' || true)"
}
value() { sed -n "s/^$1=//p" <<<"$entry"; }
# Runs a command line of the entry, "C:\...\Uninstall.exe" ARGS (no spaces in the test's paths),
# under the locale $2 (default: the test's); returns its exit code.
run_entry() {
  [[ "$1" =~ ^\"([^\"]*)\"(.*)$ ]] || fail "not a command line of a quoted program: $1"
  local program="${BASH_REMATCH[1]}" args
  read -ra args <<<"${BASH_REMATCH[2]}"
  LC_ALL="${2:-$LC_ALL}" "$wine" "$program" "${args[@]}"
}

IFS='|' read -r local_win appdata_win profile_win temp_win < <("$wine" cmd /c \
  'echo %LOCALAPPDATA%^|%APPDATA%^|%USERPROFILE%^|%TEMP%' | tr -d '\r')
install_win="$local_win\\Programs\\Quillmere"
install_dir="$(unix_path "$install_win")"
menu_dir="$(unix_path "$appdata_win")/Microsoft/Windows/Start Menu/Programs/Quillmere"
shortcut="$menu_dir/Quillmere.lnk"
package="$(basename "$zip" .zip)"

# Windows reads the manifest to decide whether to ask for an administrator.
grep -aq 'requestedExecutionLevel level="asInvoker"' "$setup" ||
  fail "the installer's manifest asks for more than the user's rights"
read_entry
[ -n "$entry" ] && fail "the prefix already holds an uninstall entry"
before="$(snapshot)"
temp_dir="$(unix_path "$temp_win")"
temp_before="$(temp_snapshot)"

# 1. The default install, for the user.
"$wine" "$setup" /S || fail "the installer failed with code $?"
[ -f "$install_dir/quillmere.exe" ] || fail "no quillmere.exe in $install_win"
installed="$(cd "$install_dir" && ls | LC_ALL=C sort | tr '\n' ' ')"
[ "$installed" = "LICENSE.txt README.txt Uninstall.exe quillmere.exe " ] ||
  fail "the install folder holds: $installed"
for file in quillmere.exe README.txt LICENSE.txt; do
  unzip -p "$zip" "$package/$file" | cmp -s - "$install_dir/$file" ||
    fail "the installed $file is not the zip's"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut $shortcut"
grep -aqF "$install_win\\quillmere.exe" "$shortcut" ||
  fail "the shortcut does not name the installed program"
read_entry
[ "$(value DisplayName)" = Quillmere ] || fail "uninstall entry: $entry"
[ "$(value DisplayVersion)" = "$version" ] || fail "uninstall entry: $entry"
[ "$(value InstallLocation)" = "$install_win" ] || fail "uninstall entry: $entry"
uninstall_string="$(value UninstallString)"
[ "$uninstall_string" = "\"$install_win\\Uninstall.exe\" _?=$install_win" ] ||
  fail "UninstallString is '$uninstall_string'"
"$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere' \
  >/dev/null 2>&1 && fail "an uninstall entry for all users (HKLM)"

# The installed program, as the shortcut starts it: Wine's start does not wait for a shortcut's
# program, nor give its exit code.
main_window() {
  xdotool search --onlyvisible --name "^Quillmere ${version%.*}" | head -1
}
start_program() {
  "$wine" "$install_dir/quillmere.exe" &
  app_pid=$!
  wait_for 60 main_window || fail "the main window did not appear"
}
# Without a window manager the keys go to the window clicked last: a click, then Alt+F4, until
# the window takes them.
close_program() {
  local win code=0
  win="$(main_window)"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  for _ in 1 2 3 4 5; do
    xdotool mousemove --sync $((X + 30)) $((Y + 30)) click 1 key alt+F4
    wait_for 6 ended "$app_pid" && break
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end when its window closed"
  wait "$app_pid" || code=$?
  app_pid=""
  [ "$code" -eq 0 ] || fail "exit code $code after a plain close"
}
start_program
close_program

# What the uninstaller and the installer must leave as it is while the program runs: each file
# of the install and the shortcut with its size and change time (which a rewrite of the same
# bytes changes too), and the uninstall entry.
state() {
  find "$install_dir" "$menu_dir" -printf '%p %s %C@\n' | LC_ALL=C sort
  read_entry
  echo "$entry"
}
# The uninstaller's and the installer's own windows (a box, a page): the captions start with
# the installer's name, "Quillmere <version> ", which the main window's does not.
setup_window() { xdotool search --onlyvisible --name "^Quillmere $version " | head -1; }
# The texts of that window, as qm_wintext prints them.
setup_texts() {
  local caption
  caption="$(xdotool getwindowname "$(setup_window)")" || return 1
  "$wine" "$wintext" "$caption" | tr -d '\r'
}
says() { setup_texts | grep -qF "$1"; }
# Waits for a window of the uninstaller whose texts hold $1 and answers it with the key $2,
# after a click on its corner (no button there) that makes it the window the keys go to.
answer() {
  wait_for 30 says "$1" ||
    fail "no window saying '$1'; shown: $(setup_texts 2>&1 || echo nothing)"
  eval "$(xdotool getwindowgeometry --shell "$(setup_window)")"
  xdotool mousemove --sync $((X + 4)) $((Y + 4)) click 1 key "$2"
}

# Over the running program, as rows: how it is run | the system's language | the box's text
# and the key that answers it (none when silent).
start_program
unchanged="$(state)"
rows=(
  "quiet|C.UTF-8||"
  "ask|C.UTF-8|Quillmere is running. Close it, then choose Retry.|Escape"
  "ask|zh_CN.UTF-8|Quillmere 正在运行。请先关闭它，再点“重试”。|Escape"
  "setup|C.UTF-8||"
)
for row in "${rows[@]}"; do
  IFS='|' read -r how locale text key <<<"$row"
  code=0
  case "$how" in
    quiet) run_entry "$(value QuietUninstallString)" "$locale" || code=$? ;;
    ask)
      run_entry "$(value UninstallString)" "$locale" &
      asking=$!
      answer "$text" "$key"
      wait_for 30 ended "$asking" || fail "$row: the uninstaller did not end on $key"
      wait "$asking" || code=$?
      ;;
    setup) "$wine" "$setup" /S || code=$? ;;
  esac
  [ "$code" -ne 0 ] || fail "$row: exit code 0 while the program runs"
  kill -0 "$app_pid" || fail "$row: the program ended"
  [ "$(state)" = "$unchanged" ] ||
    fail "$row: changed while the program runs: $(diff <(echo "$unchanged") <(state))"
done

# Asked, the user closes the program and retries: the uninstaller goes on to its confirmation
# page, where they cancel after all.
run_entry "$(value UninstallString)" &
asking=$!
wait_for 30 says "Quillmere is running" || fail "no box for the retry"
close_program
answer "Quillmere is running" Return
answer "&Uninstall" Escape
wait_prefix
[ "$(state)" = "$unchanged" ] ||
  fail "changed by a cancelled uninstall: $(diff <(echo "$unchanged") <(state))"

# As Add/Remove programs runs it, silently; it returns before its copy in %TEMP% is done.
read_entry
run_entry "$(value QuietUninstallString)" || fail "the uninstaller failed with code $?"
wait_prefix
temp_is_clean "the uninstall"
[ -e "$install_dir" ] && fail "the install folder is left: $(ls -A "$install_dir")"
[ -e "$shortcut" ] && fail "the shortcut is left"
[ -e "$menu_dir" ] && fail "the Start-menu folder is left"
read_entry
[ -n "$entry" ] && fail "the uninstall entry is left: $entry"

# 2. Into a folder of the user's that holds a file of theirs.
own_win="$profile_win\\Tools\\Quillmere"
own_dir="$(unix_path "$own_win")"
mkdir -p "$own_dir"
echo "the user's notes" >"$own_dir/notes.txt"
"$wine" "$setup" /S "/D=$own_win" || fail "the installer failed with code $? (/D=)"
[ -f "$own_dir/quillmere.exe" ] || fail "no quillmere.exe in $own_win"
read_entry
[ "$(value InstallLocation)" = "$own_win" ] || fail "uninstall entry: $entry"
[ -f "$shortcut" ] || fail "no Start-menu shortcut after the install into $own_win"
[ -e "$install_dir" ] && fail "files in the default folder after the install into $own_win"
quiet="$(value QuietUninstallString)"
[ "$quiet" = "\"$own_win\\Uninstall.exe\" /S _?=$own_win" ] ||
  fail "QuietUninstallString is '$quiet'"
"$wine" "$own_win\\Uninstall.exe" /S || fail "the uninstaller failed with code $? (/D=)"
wait_prefix
temp_is_clean "the uninstall from the user's folder"
[ -d "$own_dir" ] || fail "the uninstaller removed the user's folder $own_win"
left="$(cd "$own_dir" && ls -A | tr '\n' ' ')"
[ "$left" = "notes.txt " ] || fail "the user's folder holds after the uninstall: $left"
[ -e "$menu_dir" ] && fail "the Start-menu folder is left (/D=)"
rm -r "$own_dir" "$(dirname "$own_dir")"

# Nothing of either install is left in the prefix: its registry, written out when its server
# ended, names Quillmere nowhere, and drive C: holds what it held before, but for the user's
# programs folder (%LOCALAPPDATA%\Programs), which Windows keeps once made.
if grep -ail quillmere "$prefix"/*.reg; then
  grep -ai -B3 quillmere "$prefix"/*.reg >&2
  fail "the registry still names Quillmere"
fi
programs="./${local_win:3}"
programs="${programs//\\//}/Programs"
changes="$(diff <(echo "$before") <(snapshot) | grep '^[<>]' | grep -vxF "> $programs" || true)"
[ -z "$changes" ] || fail "drive C: differs from before the install: $changes"
echo "PASS"
