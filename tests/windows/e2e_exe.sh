#!/usr/bin/env bash
# The real quillmere.exe under Wine, driven as a person would, in a private Xvfb with a window
# manager:
#   0. with the keyboard alone, no click: the menu key opens the results list's menu (the list
#      has the focus), whose 比较MD5值 opens the comparison window, whose first box takes what
#      is typed at once;
#   1. a file dragged in from a file manager (XDND, which Wine turns into WM_DROPFILES) gets the
#      line md5sum gives, copied through the results list's popup menu to the X clipboard;
#   2. a string typed into the string box and 计算 give md5sum's line, copied the same way;
#   3. a folder dragged in gives the stop box, which names it, and no line;
#   4. under a Chinese locale (code page 936), Chinese pasted from the X clipboard is hashed as
#      its GBK bytes (iconv and md5sum are the oracle), and the comparison window opened with
#      比较MD5值 tells that the digest and its lower-case form are the same;
#   5. closing the window while a large file is hashed ends the program with exit code 0.
# Screenshots of each step are left in WORK_DIR (focus, dropped, string, folder-box, chinese, compare,
# compare-answer, hashing .png).
#
# With "names LOCALE" after WORK_DIR, it runs this instead, under that locale (en_US.UTF-8: code
# page 1252; zh_CN.UTF-8: 936):
#   6. files whose names the code page cannot hold (beside each a decoy named as the code page's
#      best fit spells it, with other bytes), files named like DOS devices (NUL.txt, aux.log,
#      a bare AUX, ..., one at the end of a 300-character path) and one whose path is longer
#      than 260 characters, dragged in one by one: each line read back from the system holds md5sum's digest of the
#      file dropped and its name exactly;
#   7. a typed text the code page cannot hold: the stop box, in Chinese, and no line;
#   8. a dropped folder whose path is 600 characters long: a Chinese box that fits the screen;
#   9. the comparison window's answer, in Chinese.
#
# Usage (from CTest): e2e_exe.sh QUILLMERE_EXE QM_DRAGSOURCE QM_WINTEXT_EXE WORK_DIR [names LOCALE]
# Environment: WINEPREFIX, QM_WINE (the Wine loader).
set -euo pipefail
exe="$1" dragsource="$2" wintext="$3" work="$4" mode="${5:-}" names_locale="${6:-}"
# The texts of the window with that caption, as the system holds them (qm_wintext's lines:
# class, a tab, the text with CR and LF escaped).
texts_of() { "$wine" "$wintext" "$1"; }
# The main window's edit boxes in creation order: 1 the results list, 2 the name box, 3 the
# string box.
edit_text() { texts_of "$main_caption" | awk -F'\t' -v n="$1" '$1 == "Edit" && ++i == n { print $2 }'; }
window_answers() { texts_of "$main_caption"; }
# shellcheck source=tests/windows/exe_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/exe_lib.sh" e2e "$0" "$@"

# The number of lines in the results list (each ends with CR LF; an escaped backslash is set
# aside first, so that a path's "\\r" is not taken for a break).
lines_in_list() { edit_text 1 | sed 's/\\\\/_/g' | grep -o '\\r\\n' | wc -l; }
has_lines() { [ "$(lines_in_list)" -ge "$1" ]; }
wait_lines() { wait_for 60 has_lines "$1"; }
string_box_is() { [ "$(edit_text 3)" = "$1" ]; }
no_window() { ! xdotool search --onlyvisible --name "$1"; }
# The comparison window's first box, as the system holds it.
first_box() { texts_of 'MD5值比较' | awk -F'\t' '$1 == "Edit" { print $2; exit }'; }
first_box_is() { [ "$(first_box)" = "$1" ]; }

# Copies the whole results list with 复制, trying again until something is copied; prints what
# the X clipboard then holds.
copy_list() {
  local copied="" attempt
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    copy_whole_list
    sleep 0.5
    copied="$(e2e_clip_get || true)"
    [ -n "$copied" ] && [ "$copied" != nothing ] && break
    sleep 0.5
  done
  printf '%s' "$copied"
}

# Drags the file from a drag source at the screen's corner onto the results list.
drop() {
  local file="$1" source
  QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" "$dragsource" --title qm-src --at 10,10 --once \
    "$file" >"$work/dragsource.log" 2>&1 &
  wait_for 20 grep -q ready "$work/dragsource.log" || fail "the drag source did not start"
  source="$(e2e_wait_window "^qm-src$" 20)" || fail "the drag source has no window"
  e2e_drag "$source" "$(main_window)" $((E2E_CLIENT[0] / 2)) $((E2E_CLIENT[1] * 3 / 4))
  wait_for 20 grep -q "drag ended" "$work/dragsource.log" || fail "the drag did not end"
  grep -q "drag ended: copy" "$work/dragsource.log" || fail "the drop was not taken as a copy"
  # The drag source goes 3 s after its drag; the keyboard then comes back to the program.
  wait_for 10 no_window "^qm-src$" || true
}

# The name Wine gives a host path.
dos_name() { printf 'Z:%s' "$1" | tr / '\\'; }

# qm_wintext's escapes (\r, \n, \\) undone.
unescape() {
  python3 -c '
import re, sys
sys.stdout.write(re.sub(r"\\(.)", lambda m: {"r": "\r", "n": "\n"}.get(m.group(1), m.group(1)),
                        sys.stdin.read().rstrip("\n")))'
}

# The results list's lines as the system holds them.
list_lines() { edit_text 1 | unescape | sed 's/\r$//'; }

# The stop box's text, its line breaks taken out (a long text is broken to fit the screen).
box_text() {
  texts_of 'Quillmere!' | awk -F'\t' '$1 == "Static" && $2 != "" { print $2 }' | unescape |
    tr -d '\r\n'
}

# Answers the stop box with Return and waits for it to go.
close_box() {
  xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Quillmere!$' | head -1)" \
    key Return
  wait_for 10 no_window '^Quillmere!$' || fail "the box did not close"
}

# Double-clicks the first line's digest (a word of the line) and chooses 比较MD5值, the menu's
# first entry; CMP is then the comparison window.
open_compare() {
  xdotool mousemove --sync $((X + 40)) $((Y + 167)) click --repeat 2 1
  click_at 200 250 3
  sleep 0.5
  xdotool key Down Return
  wait_for 20 xdotool search --onlyvisible --name '^MD5值比较$' || fail "no comparison window"
  CMP=$(xdotool search --onlyvisible --name '^MD5值比较$' | head -1)
  sleep 0.5
}

# compare_with TEXT SHOT: types TEXT into the comparison window's second box (a screenshot
# SHOT.png once typed, when SHOT is given), presses 比较, keeps the answer box's text in ANSWER
# (screenshot SHOT-answer.png, or compare-answer.png) and closes the box.
compare_with() {
  local cx cy
  read -r cx cy < <(origin_of "$CMP")
  xdotool mousemove --sync $((cx + E2E_CMP_BOX2[0])) $((cy + E2E_CMP_BOX2[1])) click 1
  xdotool type --delay 10 "$1"
  [ -z "$2" ] || import -window root "$work/$2.png" || true
  xdotool mousemove --sync $((cx + E2E_CMP_BUTTON[0])) $((cy + E2E_CMP_BUTTON[1])) click 1
  wait_for 20 xdotool search --onlyvisible --name '^比较结果$' || fail "no answer to 比较"
  sleep 0.5
  import -window root "$work/${2:-compare}-answer.png" || true
  ANSWER="$(texts_of '比较结果' | awk -F'\t' '$1 == "Static" && $2 != "" { print $2 }')"
  xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^比较结果$' | head -1)" \
    key Return
}

names_run() {
  local locale="$1" page root long i name decoy file want got count
  page=1252
  [ "$locale" = zh_CN.UTF-8 ] && page=936
  root="$work/names-$page"
  rm -rf "$root"
  mkdir -p "$root/a"
  # name|decoy: the decoy is what the code page's best fit makes of the name.
  local -a rows=("Łódź.txt|Lódz.txt" "ｆｕｌｌ.txt|full.txt" "a＼b.txt|a/b.txt"
    "report（final）.txt|report(final).txt" "中文.txt|" "한국어.txt|" "😀.bin|" "テストｶﾀｶﾅ.txt|")
  # Names a plain path takes for DOS devices: each is the file of that name, never the device
  # (whose read ends at once with nothing, or never), also at the end of a 300-character path.
  rows+=("NUL.txt|" "nul.tar.gz|" "CON.txt|" "aux.log|" "COM1.txt|" "LPT1.txt|" 'CONIN$.txt|' "AUX|")
  local devices="$root/devices" left
  while left=$((300 - $(dos_name "$devices/NUL.txt" | wc -m))) && [ "$left" -gt 0 ]; do
    [ "$left" -le 101 ] && devices="$devices/$(printf "%0$((left - 1))d" 0)" && continue
    devices="$devices/$(printf '%060d' 0)"
  done
  mkdir -p "$devices"
  [ "$(dos_name "$devices/NUL.txt" | wc -m)" -eq 300 ] || fail "the devices' path is not 300 long"
  rows+=("${devices#"$root/"}/NUL.txt|")
  long="$root"
  for i in 1 2 3 4 5; do long="$long/$(printf 'folder-%02d-%050d' "$i" 0)"; done
  mkdir -p "$long"
  rows+=("${long#"$root/"}/长路径-😀.bin|")
  i=0
  for row in "${rows[@]}"; do
    name="${row%%|*}" decoy="${row#*|}"
    printf 'the file named %s\n' "$name" >"$root/$name"
    head -c $((1000 + i * 777)) /dev/urandom >>"$root/$name"
    [ -n "$decoy" ] && printf 'a look-alike of %s\n' "$name" >"$root/$decoy"
    i=$((i + 1))
  done
  [ "$(dos_name "$root/${rows[-1]%%|*}" | wc -m)" -gt 260 ] || fail "the long path is not long"

  start_app "$locale"
  count=0
  for row in "${rows[@]}"; do
    name="${row%%|*}"
    drop "$root/$name"
    # The next drag source starts only once this one has gone.
    wait_for 10 no_window "^qm-src$" || fail "the drag source of $name did not go"
    count=$((count + 1))
    wait_lines "$count" || fail "no line for $name (a box says: $(box_text))"
  done
  import -window root "$work/names-$page.png" || true
  i=0
  while IFS= read -r got; do
    name="${rows[$i]%%|*}"
    file="$root/$name"
    want="$(e2e_md5_file "$file")   $(dos_name "$file")"
    [ "$got" = "$want" ] || fail "code page $page, $name: the line is '$got', want '$want'"
    i=$((i + 1))
  done < <(list_lines)
  [ "$i" -eq "${#rows[@]}" ] || fail "code page $page: $i lines for ${#rows[@]} drops"
  # Every job has ended, and emptied the name box.
  [ -z "$(edit_text 2)" ] || fail "code page $page: the name box still holds '$(edit_text 2)'"
  log "code page $page: $i names outside it, each the file dropped"

  # --- 7. A typed text the code page cannot hold: refused in Chinese, no line -------------
  local text refused code_point
  if [ "$page" = 936 ]; then text="MD5 😀" code_point=U+1F600; else text="MD5 中文" code_point=U+4E2D; fi
  e2e_clip_set "$text"
  click_at "${E2E_STRING_BOX[@]}"
  xdotool key ctrl+a ctrl+v
  wait_for 10 string_box_is "$text" || fail "the string box holds '$(edit_text 3)'"
  click_at "${E2E_COMPUTE[@]}"
  wait_for 30 xdotool search --onlyvisible --name '^Quillmere!$' || fail "no box for '$text'"
  sleep 0.5
  import -window root "$work/refused-$page.png" || true
  refused="$(box_text)"
  [ "$refused" = "文本中的字符 $code_point 无法用本系统的代码页 $page 表示。" ] ||
    fail "the refusal reads '$refused'"
  close_box
  [ "$(lines_in_list)" -eq "$count" ] || fail "a line was added for '$text'"
  log "refused: $refused"

  # --- 8. A folder with a 600-character path: a Chinese box that fits the screen ----------
  local folder box width
  folder="$root"
  for i in 1 2 3 4 5 6 7 8 9 10; do folder="$folder/$(printf 'deep-%02d-%050d' "$i" 0)"; done
  mkdir -p "$folder"
  drop "$folder"
  wait_for 30 xdotool search --onlyvisible --name '^Quillmere!$' || fail "no box for the folder"
  sleep 0.5
  import -window root "$work/folder-box-$page.png" || true
  box="$(box_text)"
  case "$box" in
    "$(dos_name "$folder"): "*) ;;
    *) fail "the folder's box does not name it whole: '$box'" ;;
  esac
  # Wine has no text of its own for a folder; the program's is Chinese.
  [ "${box#"$(dos_name "$folder"): "}" = "这是文件夹，不是文件。" ] || fail "the folder's box says '$box'"
  width="$(xwininfo -id "$(xdotool search --onlyvisible --name '^Quillmere!$' | head -1)" |
    awk '/Width:/ { print $2 }')"
  [ "$width" -le 1280 ] || fail "the folder's box is $width px wide, wider than the screen"
  log "folder box, $width px wide: $box"
  close_box

  # --- 9. The comparison answer, in Chinese on every code page --------------------------
  open_compare
  compare_with "0123456789abcdef0123456789abcdef" "compare-$page"
  [ "$ANSWER" = "两个MD5值不相同" ] || fail "比较 answered '$ANSWER' under code page $page"
  log "comparison under code page $page: $ANSWER"
  close_app "the names run"
  rm -rf "$root"
}

if [ "$mode" = names ]; then
  names_run "$names_locale"
  echo "PASS"
  exit 0
fi

# --- 0. The keyboard alone: each window opens with its first control focused --------------
start_app C.UTF-8
xdotool windowactivate --sync "$(main_window)"
# The menu key opens the results list's menu: the list has the focus. 比较MD5值 is its first
# entry; the comparison window's first box then takes what is typed.
xdotool key Menu
sleep 0.5
xdotool key Down Return
wait_for 20 xdotool search --onlyvisible --name '^MD5值比较$' ||
  fail "the menu key and Return opened no comparison window: the results list has not the focus"
sleep 0.5
xdotool type --delay 20 "abc"
wait_for 10 first_box_is abc || fail "typing at once gave the first box '$(first_box)'"
import -window root "$work/focus.png" || true
log "the keyboard alone: the list's menu, then 'abc' in the comparison window's first box"
close_app "a close with the comparison window open, after the keyboard alone"

# --- 1. A dropped file's line, copied through the popup menu ------------------------------
small="$work/small file.bin"
head -c 3000000 /dev/urandom >"$small"
start_app C.UTF-8
drop "$small"
wait_lines 1 || fail "no line for the dropped file"
expected="$(e2e_md5_file "$small")"
copied="$(copy_list)"
copied="${copied%$'\n'}"
import -window root "$work/dropped.png" || true
[ "${copied:0:32}" = "$expected" ] || fail "copied '$copied', md5sum says $expected"
case "$copied" in *'\small file.bin') ;; *) fail "the line does not name the file: '$copied'" ;; esac
log "dropped file: $copied"

# --- 2. A typed string and 计算 -------------------------------------------------------------
text="Quillmere e2e 123"
click_at "${E2E_STRING_BOX[@]}"
xdotool key ctrl+a
xdotool type --delay 20 "$text"
[ "$(edit_text 3)" = "$text" ] || fail "the string box holds '$(edit_text 3)', not '$text'"
click_at "${E2E_COMPUTE[@]}"
wait_lines 2 || fail "no line for the typed string"
copied="$(copy_list)"
import -window root "$work/string.png" || true
want="$(e2e_md5_text "$text")   $text"
[ "$(printf '%s\n' "$copied" | sed -n 2p)" = "$want" ] ||
  fail "the string's line is '$(printf '%s\n' "$copied" | sed -n 2p)', md5sum says '$want'"
log "typed string: $want"

# --- 3. A dropped folder: the stop box names it, and no line is added ----------------------
folder="$work/a folder"
mkdir -p "$folder"
drop "$folder"
wait_for 30 xdotool search --onlyvisible --name '^Quillmere!$' || fail "no box for the folder"
sleep 0.5
import -window root "$work/folder-box.png" || true
box="$(texts_of 'Quillmere!')" || fail "the box cannot be read"
printf '%s\n' "$box" | grep -q '^Static.*a folder' ||
  fail "the box does not name the folder: $(printf '%s\n' "$box" | tr '\t\n' ' |')"
log "folder box: $(printf '%s\n' "$box" | awk -F'\t' '$1 == "Static" && $2 != "" { print $2 }')"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Quillmere!$' | head -1)" \
  key Return
wait_for 10 no_window '^Quillmere!$' ||
  fail "the box did not close"
[ "$(lines_in_list)" -eq 2 ] || fail "a line was added for the folder"
case "$(edit_text 2)" in *'\a folder') ;; *) fail "the name box lost the folder: '$(edit_text 2)'" ;; esac
close_app "a plain close"

# --- 4. Code page 936: Chinese pasted in, and the comparison window -----------------------
chinese="你好，世界 Quillmere"
start_app zh_CN.UTF-8
e2e_clip_set "$chinese"
click_at "${E2E_STRING_BOX[@]}"
xdotool key ctrl+a ctrl+v
wait_for 10 string_box_is "$chinese" ||
  fail "the string box holds '$(edit_text 3)' after pasting '$chinese'"
click_at "${E2E_COMPUTE[@]}"
wait_lines 1 || fail "no line for the pasted Chinese"
gbk_md5="$(printf '%s' "$chinese" | iconv -f UTF-8 -t GBK | e2e_md5_file /dev/stdin)"
copied="$(copy_list)"
copied="${copied%$'\n'}"
import -window root "$work/chinese.png" || true
[ "$copied" = "$gbk_md5   $chinese" ] ||
  fail "the Chinese line is '$copied', md5sum of its GBK bytes is $gbk_md5"
log "Chinese under code page 936: $copied"

# Double-click the digest (a word of the line), then 比较MD5值 (the menu's first entry).
open_compare
first="$(first_box)"
[ "$first" = "$gbk_md5" ] || fail "the comparison window's first box holds '$first'"
compare_with "$(printf '%s' "$gbk_md5" | tr A-F a-f)" compare
[ "$ANSWER" = "两个MD5值相同" ] || fail "比较 answered '$ANSWER'"
log "comparison: $ANSWER"
close_app "a close with the comparison window open"

# --- 5. Closing the window while an 8 GiB file is hashed: the program ends at once ---------
big="$work/big.bin"
truncate -s 8G "$big"
start_app C.UTF-8
drop "$big"
import -window root "$work/hashing.png" || true
close_app "a close while hashing"
rm -f "$big"
echo "PASS"
