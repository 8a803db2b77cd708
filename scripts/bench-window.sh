#!/usr/bin/env bash
# Figures of the real window under Wine on Xvfb, printed with their ratios:
# start-up against a minimal Win32 window program built the same way, idle
# private memory, CPU time and answer times over a 20 s simulated encode at 10
# PROGRESS lines a second (also with the window minimised, and against the
# floor: a bare status box showing the same texts at the same moments, in the
# same run of this script), a burst of 100,000
# lines in one write, a flood of 8 MB written as fast as the pipe takes it,
# into the tool and into a plain reader, and a line of 40 MB without CR LF.
#   --before EXE   also measure another build of TolvaneDrop.exe (for example
#                  an older commit's) in the encode, the burst, the flood and
#                  the long line, for comparison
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
floor=$(z $build/tests/bench/status_floor.exe)
standin=$(z $build/tests/stand_in_encoder/tolvane_stand_in.exe)
run() { wine "$bench" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
value() { sed -n "s/^$1 //p"; }

wine "$bench" startup "$tool" 3 >/dev/null 2>&1 || true # warm the caches
tool_start=$(run startup "$tool" 15 | value startup_ms)
minimal_start=$(run startup "$minimal" 15 | value startup_ms)
memory=$(run memory "$tool")
minimal_memory=$(run memory "$minimal")
cpu=$(run cpu "$tool" "$standin")
cpu_floor=$(run cpu-floor "$floor" "$standin")
cpu_minimized=$(run cpu-minimized "$tool" "$standin")
encode=$(run encode "$tool" "$standin")
burst=$(run burst "$tool" "$standin")
flood=$(run flood "$tool" "$standin")
plain=$(run plain-flood "$standin")
long_line=$(run long-line "$tool" "$standin")

mb_s() { awk "BEGIN{printf \"%.1f\", $1/1e6/$2}"; }
# The figures of one run of each mode, for this build or the one of --before.
report() { # cpu encode burst flood long-line
  local cpu=$1 encode=$2 burst=$3 flood=$4 long_line=$5
  local tool_cpu floor_cpu
  tool_cpu=$(echo "$cpu" | value cpu_unix_cpu_s)
  floor_cpu=$(echo "$cpu_floor" | value floor_unix_cpu_s)
  printf '20 s encode at 10 lines/s: CPU of the tool %s s, of the floor (an edit control showing the same texts) %s s: ratio %s (goal <= 1.25)\n' \
    "$tool_cpu" "$floor_cpu" "$(awk "BEGIN{printf \"%.2f\", $tool_cpu/$floor_cpu}")"
  printf '  status texts shown: by the tool %s (read from outside during the answer run below), by the floor %s\n' \
    "$(echo "$encode" | value encode_status_texts)" "$(echo "$cpu_floor" | value floor_status_texts)"
  printf '  CPU of the Unix process %s s over %s s = %s%% of one core; the floor %s s over %s s = %s%%\n' \
    "$tool_cpu" "$(echo "$cpu" | value cpu_wall_s)" "$(echo "$cpu" | value cpu_unix_cpu_percent)" \
    "$floor_cpu" "$(echo "$cpu_floor" | value floor_wall_s)" "$(echo "$cpu_floor" | value floor_unix_cpu_percent)"
  printf '  GetProcessTimes of the tool: %s s = %s%%; of this benchmark itself: %s s (Wine 8 answers the caller'"'"'s times)\n' \
    "$(echo "$cpu" | value cpu_cpu_s)" "$(echo "$cpu" | value cpu_cpu_percent)" \
    "$(echo "$cpu" | value cpu_self_cpu_s)"
  printf '  longest answer to WM_NULL: %s ms (%s s after the drop), 99th percentile %s ms, over %s messages (goal < 20 ms)\n' \
    "$(echo "$encode" | value encode_answer_max_ms)" "$(echo "$encode" | value encode_answer_max_at_s)" \
    "$(echo "$encode" | value encode_answer_p99_ms)" "$(echo "$encode" | value encode_answers)"
  printf 'burst of 100,000 PROGRESS lines in one write: longest answer %s ms (%s s after the drop; goal < 20 ms); run %s s in all\n' \
    "$(echo "$burst" | value burst_answer_max_ms)" "$(echo "$burst" | value burst_answer_max_at_s)" \
    "$(echo "$burst" | value burst_wall_s)"
  printf 'flood of %s bytes into the tool: %s MB/s; longest answer %s ms; private memory %s KiB idle, %s KiB at its peak\n' \
    "$(echo "$flood" | value flood_bytes)" \
    "$(mb_s "$(echo "$flood" | value flood_bytes)" "$(echo "$flood" | value flood_s)")" \
    "$(echo "$flood" | value flood_answer_max_ms)" \
    "$(echo "$flood" | value flood_idle_private_kib)" "$(echo "$flood" | value flood_peak_private_kib)"
  printf 'a line of 40 MB without CR LF: %s %s s after the drop; private memory %s KiB idle, %s KiB at its peak\n' \
    "$([ "$(echo "$long_line" | value long_line_box)" = 1 ] && echo "refused (Error box)" || echo "still not refused")" \
    "$(echo "$long_line" | value long_line_wall_s)" \
    "$(echo "$long_line" | value long_line_idle_private_kib)" "$(echo "$long_line" | value long_line_peak_private_kib)"
}

echo "== TolvaneDrop under Wine ($(nproc) cores) =="
printf 'start to window shown: %s ms; minimal window program: %s ms; ratio %s (goal <= 1.2)\n' \
  "$tool_start" "$minimal_start" "$(awk "BEGIN{printf \"%.2f\", $tool_start/$minimal_start}")"
printf 'idle private memory: %s KiB (working set %s KiB); minimal window program: %s KiB\n' \
  "$(echo "$memory" | value private_kib)" "$(echo "$memory" | value working_set_kib)" \
  "$(echo "$minimal_memory" | value private_kib)"
report "$cpu" "$encode" "$burst" "$flood" "$long_line"
printf '  the same encode with the window minimised: CPU of the Unix process %s s = %s%%\n' \
  "$(echo "$cpu_minimized" | value cpu_unix_cpu_s)" "$(echo "$cpu_minimized" | value cpu_unix_cpu_percent)"
tool_rate=$(mb_s "$(echo "$flood" | value flood_bytes)" "$(echo "$flood" | value flood_s)")
plain_rate=$(mb_s "$(echo "$plain" | value flood_bytes)" "$(echo "$plain" | value flood_s)")
printf 'the same flood into a plain reader: %s MB/s; the tool gets %s of its rate (goal >= 0.25)\n' \
  "$plain_rate" "$(awk "BEGIN{printf \"%.2f\", $tool_rate/$plain_rate}")"
if [ -n "$before" ]; then
  echo "== before: $before =="
  report "$(run cpu "$(z "$before")" "$standin")" "$(run encode "$(z "$before")" "$standin")" \
    "$(run burst "$(z "$before")" "$standin")" "$(run flood "$(z "$before")" "$standin")" \
    "$(run long-line "$(z "$before")" "$standin")"
fi
wineserver -k >/dev/null 2>&1 || true
