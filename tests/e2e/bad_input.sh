#!/usr/bin/env bash
# Awkward things dropped on the real window, each through a real XDND drag in Xvfb: what
# can be hashed gets md5sum's digest and a line naming it; what cannot gets no line, the
# standard box naming the file and the reason, and the name box keeps the path. After each
# drop a string is typed and computed, so the window is seen answering input throughout.
# A FIFO nobody writes and a 3 TiB file are left running, and closing the window must still
# end the program at once with status 0 and nothing on stderr.
#
# Usage: bad_input.sh QUILLMERE_BIN DRAGSOURCE_BIN OUT_DIR
# QM_BAD_INPUT_PART=names|streams|apart runs one part of the rows in a session of its own (CTest
# runs the three side by side); unset, all of them run in one session, one after the other.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
part="${QM_BAD_INPUT_PART:-all}"
case "$part" in
  all) e2e_init bad "$@" ;;
  names | streams | apart) e2e_init "bad-$part" "$@" ;;
  *) echo "QM_BAD_INPUT_PART: no part $part" >&2; exit 2 ;;
esac
in_part() { [ "$part" = all ] || [ "$part" = "$1" ]; }

W="$E2E_WORK"
chmod 755 "$W"  # the unreadable-file row runs the program as another user
LINES=()        # every result line the list should hold, in any order
PROBES=0

# --- the rows' files -------------------------------------------------------------------
mkdir "$W/a folder"
ln -s "$W/nowhere.bin" "$W/dangling"
ln -s "$W/loop-b" "$W/loop-a"
ln -s "$W/loop-a" "$W/loop-b"
mkfifo "$W/fifo-fed" "$W/fifo-idle"
head -c 300000 /dev/urandom >"$W/fifo-fed.data"
: >"$W/empty.bin"
head -c 1M /dev/urandom >"$W/shrinks.bin"
truncate -s 2G "$W/shrinks.bin"
head -c 1M /dev/urandom >"$W/grows.bin"
truncate -s 1G "$W/grows.bin"
head -c 5000 /dev/urandom >"$W/vanishes.bin"
truncate -s 5G "$W/sparse 5G.bin"
spaces="$W/  two  spaces and a trailing one "
tab="$W/a"$'\t'"tab"
newline="$W/first line"$'\n'"second line"
paragraph="$W/one paragraph"$'\u2029'"and another.bin"
# A right-to-left override would show the name as "invoiceexe.pdf".
bidi="$W/invoice"$'\u202e'"fdp.exe"
chinese="$W/中文名字 测试.bin"
invalid="$W/bad-"$'\xff\xfe'"-bytes.bin"
shifted="$W/dragged with Shift held.bin"
for f in "$spaces" "$tab" "$newline" "$paragraph" "$bidi" "$chinese" "$invalid" "$shifted"; do
  head -c 3000 /dev/urandom >"$f"
done
# A folder whose name reads as markup: a link and bold text, if a box took it for HTML.
markup="$W/<a href=#x>文件正常<a> <b>粗体<b>"
mkdir "$markup"
# 4,000 bytes in all: folders of 200 bytes under the work folder, then a file name.
long="$W"
while [ $((4000 - ${#long} - 1)) -gt 250 ]; do long="$long/$(printf 'd%.0s' $(seq 200))"; done
mkdir -p "$long" || e2e_fail "cannot make the folders of a long path"
long="$long/$(printf 'f%.0s' $(seq $((4000 - ${#long} - 1))))"
head -c 2000 /dev/urandom >"$long"
[ "$(printf '%s' "$long" | wc -c)" -eq 4000 ] || e2e_fail "the long path is not 4,000 bytes"

# --- steps -------------------------------------------------------------------------------
SOURCES=0
n=0
# drop PATH [DRAGSOURCE_ARGS...]: one real drag of PATH onto the name box, accepted as a
# copy. DROP_KEY=KEY holds that key during the drag. DROP_OUT is the source's output.
drop() {
  local path="$1" title="source-$((++SOURCES))"
  shift
  e2e_start_dragsource "$title" --once "$@" "$path"
  sleep 0.3
  e2e_drag "$DRAG_WID" "$APP_WID" "${E2E_NAME_BOX[@]}" "${DROP_KEY:-}"
  DROP_OUT="$E2E_WORK/$title.out"
  e2e_wait_output "$DROP_OUT" "drag ended" 10 || e2e_fail "the drag of $path did not end"
  grep -q "drag ended: copy" "$DROP_OUT" ||
    e2e_fail "the drop of $path was not taken as a copy: $(cat "$DROP_OUT")"
}

# md5sum_line PATH: md5sum's own line for PATH as a result line: the digest in upper case,
# three spaces for its two; a name with a line break escaped as md5sum escapes it.
md5sum_line() {
  local line mark=
  line="$(md5sum -- "$1")"
  if [ "${line:0:1}" = '\' ]; then
    mark='\'
    line="${line:1}"
  fi
  printf '%s%s   %s' "$mark" "$(printf '%s' "${line:0:32}" | tr a-f A-F)" "${line:34}"
}

# probe: the window answers input: a string typed and computed gets its line.
probe() {
  local text="probe $((++PROBES))"
  e2e_activate "$APP_WID"
  e2e_click "$APP_WID" "${E2E_STRING_BOX[@]}"
  e2e_key ctrl+a
  e2e_type "$text"
  e2e_click "$APP_WID" "${E2E_COMPUTE[@]}"
  LINES+=("$(e2e_md5_text "$text")   $text")
}

# check_lines WHAT [SECONDS]: the list holds exactly the lines expected so far, in any order
# (a probe's string job may end before a file job), after a wait for them.
check_lines() {
  local got want
  want="$(printf '%s\n' "${LINES[@]}" | LC_ALL=C sort)"
  local deadline=$((SECONDS + ${2:-30}))
  while :; do
    got="$(e2e_result_lines | LC_ALL=C sort)"
    [ "$got" = "$want" ] && return 0
    [ "$SECONDS" -le "$deadline" ] || break
    sleep 0.5
  done
  printf '%s\n' "$got" >"$W/got.txt"
  printf '%s\n' "$want" >"$W/want.txt"
  e2e_log "the list after $1 (< expected, > shown):"
  diff "$W/want.txt" "$W/got.txt" | sed 's/^/    /' >&2
  e2e_fail "$1: the list is not as expected"
}

# escaped NAME: whether the window shows the name escaped: the names here that need it hold a
# tab or bytes that are not UTF-8.
escaped() { printf '%s' "$1" | LC_ALL=C grep -q $'[\t\xfe\xff]'; }
# shown NAME: the name as the window shows it: escaped, its backslashes doubled, a tab as \x09,
# bytes that are not UTF-8 as \xff; as it is otherwise.
shown() {
  if escaped "$1"; then
    printf '%s' "$1" | LC_ALL=C sed 's/\\/\\\\/g; s/\t/\\x09/g; s/\xff/\\xff/g; s/\xfe/\\xfe/g'
  else
    printf '%s' "$1"
  fi
}

# expect_line ROW PATH [FILE_FOR_DIGEST]: the drop is to add a line with md5sum's digest;
# the window is probed meanwhile. check_lines, later, sees them.
expect_line() {
  local row="$1" path="$2" digest
  digest="$(e2e_md5_file "${3:-$path}")"
  if escaped "$path"; then
    LINES+=("\\$digest   $(shown "$path")")
  else
    LINES+=("$digest   $(shown "$path")")
  fi
  probe
  e2e_shot "$row" >/dev/null
  e2e_log "$row: to be hashed as $digest"
}

# name_box: what the name box shows.
name_box() {
  e2e_activate "$APP_WID"
  # Not the drop's own point: xdotool would wait for a move that never comes.
  e2e_click "$APP_WID" $((E2E_NAME_BOX[0] + 40)) "${E2E_NAME_BOX[1]}"
  e2e_box_text
}

# expect_error ROW PATH REASON: after the drop, the standard box (the application title, the
# stop icon) and no line; the name box keeps the path. Qt's box offers its text to no other
# program on X11, so the text itself (PATH: REASON) is checked by the offscreen job tests
# and here is only logged and kept in the box's screenshot.
expect_error() {
  local row="$1" path="$2" reason="$3" box shot
  box="$(e2e_wait_window '^Quillmere!$' 30)" || e2e_fail "$row: no message box"
  shot="$(e2e_shot "$row-box" "$box")" || e2e_fail "$row: could not capture the box"
  [ "$(stop_icon "$shot")" = yes ] || e2e_fail "$row: the box shows no stop icon (see $shot)"
  local blue
  blue="$(link_blue "$shot")"
  [ "$blue" -eq 0 ] || e2e_fail "$row: the box draws $blue pixels in a link's blue (see $shot)"
  e2e_activate "$box"
  e2e_key Return
  e2e_wait_gone "$box" 5 || e2e_fail "$row: the box did not go away"
  [ "$(name_box)" = "$(shown "$path")" ] || e2e_fail "$row: the name box holds '$(name_box)'"
  probe  # the next check_lines sees its line, and no line of this row
  e2e_shot "$row" >/dev/null
  e2e_log "$row: no line, the stop box (expected to say: $reason)"
}

# stop_icon PNG: "yes" when the box shows the red stop icon.
stop_icon() {
  convert "$1" -crop 70x70+0+0 +repage -depth 8 txt:- 2>/dev/null | awk -F'[(,)]' '
    NR > 1 { r = $3 + 0; g = $4 + 0; b = $5 + 0; if (r > 180 && g < 90 && b < 90) red++ }
    END { print (red > 100 ? "yes" : "no") }'
}

# link_blue PNG: how many pixels are in the blue of a link (Qt draws links in pure blue;
# plain text is black on grey, and the stop icon red).
link_blue() {
  convert "$1" -depth 8 txt:- 2>/dev/null | awk -F'[(,)]' '
    NR > 1 { r = $3 + 0; g = $4 + 0; b = $5 + 0; if (b > 150 && r < 100 && g < 100) blue++ }
    END { print blue + 0 }'
}

# bar_fill: how much of the progress bar is filled, in percent, from a screenshot.
bar_fill() {
  local png
  png="$(e2e_shot "bar-$1")" || return 1
  # pbMD5Process: grp1 (8,8) + (71,67), 489x12; its middle row, inside the frame.
  convert "$png" -crop 485x1+81+81 +repage -depth 8 txt:- 2>/dev/null | awk -F'[(,)]' '
    NR > 1 { r = $3 + 0; g = $4 + 0; b = $5 + 0; n++
             if (b > r + 40) filled++ }
    END { printf "%d\n", n ? 100 * filled / n : -1 }'
}

# read_offset PATH: the program's read offset in PATH, once it has the file open.
read_offset() {
  local fd deadline=$((SECONDS + ${2:-20}))
  while [ "$SECONDS" -le "$deadline" ]; do
    for fd in /proc/"$APP_PID"/fd/*; do
      if [ "$(readlink "$fd" 2>/dev/null)" = "$1" ]; then
        awk '/^pos:/ { print $2 }' "/proc/$APP_PID/fdinfo/${fd##*/}" 2>/dev/null && return 0
      fi
    done
    sleep 0.02
  done
  return 1
}

# close_at_once ROW: Alt+F4 while a job still runs; the process ends at once, status 0,
# nothing on stderr (the guard only stops a hang; the time is logged).
close_at_once() {
  local start
  start="$(date +%s%N)"
  e2e_close_app 10
  e2e_log "$1: the program ended $(( ($(date +%s%N) - start) / 1000000 )) ms after Alt+F4"
  e2e_check_clean_exit
}

# --- the rows ----------------------------------------------------------------------------
# Names: what a drop hands over, and what the box and the line make of it.
if in_part names; then
e2e_start_app

drop "$W/a folder"
expect_error folder "$W/a folder" "Is a directory"

# The folder named like markup: the box shows its name as it is, no link, nothing bold.
drop "$markup"
expect_error markup-name "$markup" "Is a directory"

# Shift held asks for a move, which a source that honours it would follow by deleting its
# file: the drop is still taken as a copy (drop checks), and the file is hashed.
DROP_KEY=shift drop "$shifted" --allow-move
grep -q "keys held: shift" "$DROP_OUT" || e2e_fail "shift-drag: Shift was not held: $(cat "$DROP_OUT")"
expect_line shift-drag "$shifted"

# A paragraph separator starts a new line in the list: the line shows it as \u2029, marked
# with md5sum's leading backslash, so one file still gives one line.
drop "$paragraph"
LINES+=("\\$(e2e_md5_file "$paragraph")   ${paragraph//$'\u2029'/\\u2029}")
probe
e2e_shot paragraph-in-name >/dev/null

# The override shows as \u202e, so the line reads in the order the name's characters have.
drop "$bidi"
LINES+=("\\$(e2e_md5_file "$bidi")   ${bidi//$'\u202e'/\\u202e}")
probe
e2e_shot bidi-override-in-name >/dev/null
check_lines shift-paragraph-and-bidi

drop "$W/missing.bin"
expect_error missing "$W/missing.bin" "No such file or directory"

drop "$W/dangling"
expect_error dangling-symlink "$W/dangling" "No such file or directory"

drop "$W/loop-a"
expect_error symlink-loop "$W/loop-a" "Too many levels of symbolic links"

# Removed once the drag has handed over its list, when it enters the window: the drop takes
# that list, naming a file that is gone by the time the job opens it.
drop "$W/vanishes.bin" --remove-at 1 "$W/vanishes.bin"
[ ! -e "$W/vanishes.bin" ] || e2e_fail "the drag source did not remove vanishes.bin"
expect_error removed-after-drop "$W/vanishes.bin" "No such file or directory"

drop "$W/empty.bin"
expect_line empty "$W/empty.bin"
check_lines empty
[ "$(bar_fill empty)" -eq 100 ] || e2e_fail "empty: a finished digest left the bar short of full"

drop /dev/null
expect_line dev-null /dev/null
check_lines dev-null
[ "$(bar_fill dev-null)" -eq 100 ] || e2e_fail "dev-null: a finished digest left the bar short of full"

# A writer that sends its bytes, then closes: read to the end, as md5sum would.
cat "$W/fifo-fed.data" >"$W/fifo-fed" &
writer=$!
drop "$W/fifo-fed"
wait "$writer" || e2e_fail "fifo-fed: the writer failed"
expect_line fifo-with-writer "$W/fifo-fed" "$W/fifo-fed.data"
check_lines fifo-with-writer
[ "$(bar_fill fifo-with-writer)" -eq 100 ] || e2e_fail "fifo-with-writer: a finished digest left the bar short of full"

for name in "$spaces" "$tab" "$chinese" "$invalid" "$long"; do
  drop "$name"
  expect_line "name-$((++n))" "$name"
done
# A line break in a name would split the line in two: the line shows it as \n, as md5sum does.
drop "$newline"
LINES+=("$(md5sum_line "$newline")")
probe
e2e_shot newline-in-name >/dev/null
check_lines names
if [ "$part" = names ]; then
  e2e_close_app 15
  e2e_check_clean_exit
fi
fi

# Streams: files that change, never end or never deliver while they are read.
if in_part streams; then
[ "$part" = all ] || e2e_start_app

# Cut short while being read, below where the reader already is: no digest, which would
# match no content the file ever had; the box says so.
drop "$W/shrinks.bin"
at="$(read_offset "$W/shrinks.bin")" || e2e_fail "shrinks: the file was never opened"
while [ "$at" -lt $((64 << 20)) ]; do at="$(read_offset "$W/shrinks.bin" 5)" || break; done
[ -n "$at" ] || e2e_fail "shrinks: hashed before it could be cut"
truncate -s 1M "$W/shrinks.bin"
e2e_log "truncated to 1 MiB with the reader at byte $at"
expect_error truncated-while-read "$W/shrinks.bin" "读取期间文件变短了"

# Grown while being read: read to its end, as md5sum would; the digest is of all of it.
drop "$W/grows.bin"
at="$(read_offset "$W/grows.bin")" || e2e_fail "grows: the file was never opened"
[ "$at" -lt $((512 << 20)) ] || e2e_fail "grows: the reader was at $at already"
head -c 1M /dev/urandom >>"$W/grows.bin"
e2e_log "1 MiB appended with the reader at byte $at"
expect_line grown-while-read "$W/grows.bin"
check_lines grown-while-read 120

# 5 GiB of holes: md5sum runs meanwhile; the window answers while the digest runs.
md5sum <"$W/sparse 5G.bin" >"$W/5g.md5" &
oracle=$!
drop "$W/sparse 5G.bin"
probe
check_lines sparse-5G-while-hashing
fill="$(bar_fill 5G-while-hashing)"
e2e_log "sparse-5G: the bar was $fill% full while hashing"
wait "$oracle"
LINES+=("$(cut -c1-32 "$W/5g.md5" | tr a-f A-F)   $W/sparse 5G.bin")
check_lines sparse-5G 600
[ "$(bar_fill 5G-done)" -eq 100 ] || e2e_fail "sparse-5G: the bar is not full at the end"
e2e_log "sparse-5G: digest agrees with md5sum"

# A FIFO nobody writes: the job waits in its open; the window goes on answering, and
# closing it ends the program at once.
drop "$W/fifo-idle"
probe
check_lines fifo-without-writer
sleep 1
probe
check_lines fifo-without-writer-later
[ "$(name_box)" = "$W/fifo-idle" ] || e2e_fail "fifo-idle: the name box lost the path"
e2e_shot fifo-without-writer >/dev/null
close_at_once fifo-without-writer
fi

# Apart: each in a program of its own.
if in_part apart; then

# 3 TiB of holes: a few seconds in, the bar is still (no busy animation) and near empty, as
# a range scaled to fit an int puts it; then the window is closed mid-hash.
if truncate -s 3T "$W/sparse 3T.bin" 2>/dev/null; then
  LINES=()
  e2e_start_app
  drop "$W/sparse 3T.bin"
  sleep 3
  probe
  check_lines sparse-3T
  fill="$(bar_fill 3T)"
  sleep 1
  again="$(bar_fill 3T-later)"
  [ "$fill" -ge 0 ] && [ "$fill" -le 1 ] && [ "$again" -le 1 ] ||
    e2e_fail "sparse-3T: the bar is $fill% then $again% full"
  kill -0 "$APP_PID" || e2e_fail "sparse-3T: the program is gone"
  close_at_once sparse-3T
  rm -f "$W/sparse 3T.bin"
else
  e2e_log "sparse-3T: SKIPPED, this filesystem cannot hold a sparse 3 TiB file"
fi

# A file its reader may not read: as root, the program runs as nobody.
head -c 1000 /dev/urandom >"$W/unreadable.bin"
chmod 000 "$W/unreadable.bin"
LINES=()
if [ "$(id -u)" -eq 0 ]; then
  mkdir -m 700 "$W/nobody-home" "$W/nobody-runtime"
  chown 65534:65534 "$W/nobody-home" "$W/nobody-runtime"
  QM_REAL_BIN="$QM_BIN"
  QM_BIN="$W/as-nobody.sh"
  printf '#!/bin/bash\nexec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=%q XDG_RUNTIME_DIR=%q %q\n' \
    "$W/nobody-home" "$W/nobody-runtime" "$QM_REAL_BIN" >"$QM_BIN"
  chmod 755 "$QM_BIN"
fi
e2e_start_app
drop "$W/unreadable.bin"
expect_error unreadable "$W/unreadable.bin" "Permission denied"
check_lines unreadable
e2e_close_app 15
e2e_check_clean_exit
fi

e2e_stop_helpers
e2e_log "PASS"
