#!/usr/bin/env bash
# The real quillmere.exe under Wine with long strings, driven as a person would, in a private
# Xvfb with a window manager, under a Chinese locale (code page 936): for 1,000,000 and
# 10,000,000 characters, ASCII and Chinese, the string is pasted from the X clipboard into the
# string box with Ctrl+V and 计算 is pressed. Throughout, another program asks the window for its
# title every 20 ms (qm_probe: WM_GETTEXT across processes, which only the window's thread
# answers): every probe must be answered within the hang guard of 60 s; the latencies are
# recorded in WORK_DIR/latencies.txt, not asserted. The box must hold the string whole, the
# line's digest must be md5sum's of the string's GBK bytes (iconv), and 复制 of the whole list
# must give back the line whole.
#
# Usage (from CTest): e2e_long.sh QUILLMERE_EXE QM_PROBE_EXE WORK_DIR
# Environment: WINEPREFIX, QM_WINE (the Wine loader).
set -euo pipefail
exe="$1" probe="$2" work="$3"
probe_pid=""
cleanup_more() { [ -z "$probe_pid" ] || kill "$probe_pid" 2>/dev/null; }
# The main window's edit boxes: 1 the results list, 2 the name box, 3 the string box.
edit_text() { "$wine" "$probe" "$main_caption" text "$1"; }
answers() { "$wine" "$probe" "$main_caption" probe 0.1 | grep -q 'answers=[1-9]'; }
window_answers() { answers; }
# shellcheck source=tests/windows/exe_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/exe_lib.sh" e2e-long "$0" "$@"

# probe_during SECONDS NAME: probes in the background for SECONDS; probe_done waits for it and
# records its line under NAME.
probe_during() {
  probe_name="$2"
  "$wine" "$probe" "$main_caption" probe "$1" >"$work/probe.out" 2>/dev/null &
  probe_pid=$!
}
probe_done() {
  wait "$probe_pid" || fail "the prober failed during $probe_name"
  probe_pid=""
  local result
  result="$(cat "$work/probe.out")"
  printf '%s: %s\n' "$probe_name" "$result" | tee -a "$work/latencies.txt"
  case "$result" in
    *"unanswered=0"*) ;;
    *) fail "the window left a probe unanswered for 60 s during $probe_name: $result" ;;
  esac
}

box_holds() { edit_text 3 | cmp -s - "$1"; }
has_line() { edit_text 1 | grep -q '^[0-9A-F]\{32\}   '; }

read -r -a NAME_BOX < <(e2e_layout_centre frmMain edtMD5FileName)
: >"$work/latencies.txt"
for characters in 1000000 10000000; do
  for kind in ascii chinese; do
    name="$characters-$kind"
    text="$work/$name.txt"
    python3 - "$characters" "$kind" "$text" <<'EOF'
import sys
n, kind, path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
unit = "中文字符串，测试" if kind == "chinese" else None
parts, size, i = [], 0, 0
while size < n:
    piece = unit if unit else str(i) + ","
    parts.append(piece)
    size += len(piece)
    i += 1
open(path, "w", encoding="utf-8").write("".join(parts)[:n])
EOF
    digest="$(iconv -f UTF-8 -t GBK <"$text" | md5sum | cut -c1-32 | tr a-f A-F)"

    start_app zh_CN.UTF-8
    xclip -selection clipboard -i <"$text" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    sleep 0.5
    probe_during 40 "$name: paste"
    click_at "${E2E_STRING_BOX[@]}"
    xdotool key ctrl+a ctrl+v
    wait_for 120 box_holds "$text" || fail "$name: the string box does not hold the paste whole"
    probe_done
    probe_during 3 "$name: in the box, the box focused"
    probe_done
    click_at "${NAME_BOX[@]}" # the focus elsewhere
    probe_during 3 "$name: in the box, the focus elsewhere"
    probe_done

    probe_during 20 "$name: 计算 until the line"
    click_at "${E2E_COMPUTE[@]}"
    wait_for 120 has_line || fail "$name: no line for the string"
    probe_done
    line_digest="$(edit_text 1 | head -c 32)"
    [ "$line_digest" = "$digest" ] ||
      fail "$name: the line's digest is $line_digest, md5sum of the GBK bytes is $digest"
    click_at "${E2E_STRING_BOX[@]}"
    probe_during 3 "$name: with the line, the box focused"
    probe_done
    click_at 30 170
    probe_during 3 "$name: with the line, the list focused"
    probe_done

    # 复制 of the whole list, the menu's second entry: the line, whole.
    copy_whole_list
    { printf '%s   ' "$digest"; cat "$text"; printf '\n'; } >"$work/want.txt"
    copied_whole() {
      timeout 60 xclip -o -selection clipboard -t UTF8_STRING >"$work/copied.txt" 2>/dev/null &&
        cmp -s "$work/copied.txt" "$work/want.txt"
    }
    wait_for 60 copied_whole ||
      fail "$name: 复制 gave $(wc -c <"$work/copied.txt") bytes, not the line's $(wc -c <"$work/want.txt")"
    import -window root "$work/$name.png" || true
    log "$name: digest $digest, the line and its copy whole"
    close_app "$name"
    rm -f "$text" "$work/copied.txt" "$work/want.txt"
  done
done
echo "PASS"
