#!/usr/bin/env bash
# Figures of the real window under Wine on Xvfb, printed with their ratios:
# start-up against a minimal Win32 window program built the same way, idle
# private memory, CPU time and answer times over a 20 s simulated encode at 10
# PROGRESS lines a second, and a burst of 100,000 lines in one write.
#   --before EXE   also measure another build of TolvaneDrop.exe (for example
#                  an older commit's) in the encode, for comparison
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
before=""
if [ "${1:-}" = "--before" ]; then before=$(realpath "$2"); fi

bash scripts/install-deps.sh
build=build/bench-win32 # the "bench-win32" preset of CMakePresets.json
cmake --preset bench-win32 >/dev/null
cmake --build --preset bench-win32 >/dev/null

if [ -z "${DISPLAY:-}" ] || [ "${BENCH_UNDER_XVFB:-}" != 1 ]; then
  exec env BENCH_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

source scripts/wine-env.sh "$root/$build/wineprefix"
z() { echo "Z:$(realpath "$1" | tr / '\\')"; }
bench="$build/tests/bench/window_bench.exe"
tool=$(z $build/program/app/TolvaneDrop.exe)
minimal=$(z $build/tests/bench/minimal_window.exe)
standin=$(z $build/tests/stand_in_encoder/tolvane_stand_in.exe)
run() { wine "$bench" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
value() { sed -n "s/^$1 //p"; }

wine "$bench" startup "$tool" 3 >/dev/null 2>&1 || true # warm the caches
tool_start=$(run startup "$tool" 15 | value startup_ms)
minimal_start=$(run startup "$minimal" 15 | value startup_ms)
memory=$(run memory "$tool")
minimal_memory=$(run memory "$minimal")
cpu=$(run cpu "$tool" "$standin")
encode=$(run encode "$tool" "$standin")
burst=$(run burst "$tool" "$standin")

echo "== TolvaneDrop under Wine ($(nproc) cores) =="
printf 'start to window shown: %s ms; minimal window program: %s ms; ratio %s (goal <= 1.2)\n' \
  "$tool_start" "$minimal_start" "$(awk "BEGIN{printf \"%.2f\", $tool_start/$minimal_start}")"
printf 'idle private memory: %s KiB (working set %s KiB); minimal window program: %s KiB\n' \
  "$(echo "$memory" | value private_kib)" "$(echo "$memory" | value working_set_kib)" \
  "$(echo "$minimal_memory" | value private_kib)"
printf '20 s encode at 10 lines/s: CPU %s s over %s s = %s%% of one core (goal < 1%%)\n' \
  "$(echo "$cpu" | value cpu_cpu_s)" "$(echo "$cpu" | value cpu_wall_s)" \
  "$(echo "$cpu" | value cpu_cpu_percent)"
printf '  longest answer to WM_NULL: %s ms (%s s after the drop), 99th percentile %s ms, over %s messages (goal < 20 ms)\n' \
  "$(echo "$encode" | value encode_answer_max_ms)" "$(echo "$encode" | value encode_answer_max_at_s)" \
  "$(echo "$encode" | value encode_answer_p99_ms)" "$(echo "$encode" | value encode_answers)"
printf 'burst of 100,000 PROGRESS lines: longest answer %s ms (the burst handled in one poll); run %s s in all\n' \
  "$(echo "$burst" | value burst_answer_max_ms)" "$(echo "$burst" | value burst_wall_s)"
if [ -n "$before" ]; then
  old=$(run encode "$(z "$before")" "$standin")
  old_cpu=$(run cpu "$(z "$before")" "$standin")
  printf 'before (%s): longest answer %s ms (%s s after the drop), 99th percentile %s ms; CPU %s%% of one core\n' \
    "$before" "$(echo "$old" | value encode_answer_max_ms)" "$(echo "$old" | value encode_answer_max_at_s)" \
    "$(echo "$old" | value encode_answer_p99_ms)" \
    "$(echo "$old_cpu" | value cpu_cpu_percent)"
fi
wineserver -k >/dev/null 2>&1 || true
