#!/usr/bin/env bash
# Figures of the real window under Wine on Xvfb, printed with their ratios:
# start-up against a minimal Win32 window program built the same way, and
# against the same with the tool's manifest and one control of Common
# Controls 6 (the three started in turn, 31 rounds), with the tool's split,
# idle private memory, CPU time and answer times
# over a 20 s simulated encode at 10 PROGRESS lines a second (also with the
# window minimised, and against two floors: a bare status box showing the same
# texts at the same moments, and the same with a plain bar of the bar's size,
# the tool and the floors in turn, three rounds), a
# burst of 100,000 lines in one write, a flood of 7.5 MB written as fast as the
# pipe takes it, 4 KiB and 64 KiB a write, into the tool and into a plain
# reader in turn (three rounds), and a line of 40 MB without CR LF. A figure of
# several rounds is their median; a ratio is the median of the rounds' ratios.
#   --before EXE   also measure another build of TolvaneDrop.exe (for example
#                  an older commit's) in the start-up (the two in turn), the
#                  encode, the burst, the flood and the long line, for comparison
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
before=""
if [ "${1:-}" = "--before" ]; then before=$(realpath "$2"); fi

bash scripts/install-deps.sh
# The 32-bit build where 32-bit Wine runs (the figures of docs/performance.md),
# otherwise the x64 build in a 64-bit prefix; TOLVANE_BENCH_ARCH=win64 picks
# the x64 build anywhere. The "bench-win32" and "bench-win64" presets of
# CMakePresets.json.
source scripts/wine-loaders.sh
export TOLVANE_BENCH_ARCH=${TOLVANE_BENCH_ARCH:-$(wine32_runs && echo win32 || echo win64)}
build=build/bench-$TOLVANE_BENCH_ARCH
cmake --preset "bench-$TOLVANE_BENCH_ARCH" >/dev/null
cmake --build --preset "bench-$TOLVANE_BENCH_ARCH" -j "${JOBS:-$(nproc)}" >/dev/null

if [ -z "${DISPLAY:-}" ] || [ "${BENCH_UNDER_XVFB:-}" != 1 ]; then
  exec env BENCH_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

export TOLVANE_WINE_ARCH=$TOLVANE_BENCH_ARCH
source scripts/wine-env.sh "$root/$build/wineprefix"
echo "The $([ "$TOLVANE_BENCH_ARCH" = win32 ] && echo 32-bit || echo x64) build ($build)"
z() { echo "Z:$(realpath "$1" | tr / '\\')"; }
bench="$build/tests/bench/window_bench.exe"
tool=$(z $build/program/app/TolvaneDrop.exe)
minimal=$(z $build/tests/bench/minimal_window.exe)
minimal_cc6=$(z $build/tests/bench/minimal_window_cc6.exe)
floor=$(z $build/tests/bench/status_floor.exe)
standin=$(z $build/tests/stand_in_encoder/tolvane_stand_in.exe)
run() { wine_run "$bench" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
value() { sed -n "s/^$1 //p"; }

wine_run "$bench" startup "$tool" 3 >/dev/null 2>&1 || true # warm the caches
startup=$(run startup-against "$tool" "$minimal" "$minimal_cc6" 31)
memory=$(run memory "$tool")
minimal_memory=$(run memory "$minimal")
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", NR ? v[int((NR + 1) / 2)] : 0 }'; }
# The tool and the floor in turn; each round's tool figures are kept whole,
# the median round's for the texts printed below.
cpu_ratios=""; cpu_tools=""; cpu_floors=""; bar_ratios=""; cpu_bar_floors=""
for round in 1 2 3; do
  cpu_round=$(run cpu "$tool" "$standin")
  floor_round=$(run cpu-floor "$floor" "$standin")
  bar_floor_round=$(run cpu-floor-bar "$floor" "$standin")
  t=$(echo "$cpu_round" | value cpu_unix_cpu_s)
  f=$(echo "$floor_round" | value floor_unix_cpu_s)
  b=$(echo "$bar_floor_round" | value floor_bar_unix_cpu_s)
  cpu_tools+="$t"$'\n'; cpu_floors+="$f"$'\n'; cpu_bar_floors+="$b"$'\n'
  cpu_ratios+="$(awk "BEGIN{printf \"%.3f\", $t/$f}")"$'\n'
  bar_ratios+="$(awk "BEGIN{printf \"%.3f\", $t/$b}")"$'\n'
  cpu=$cpu_round; cpu_floor=$floor_round
done
cpu_minimized=$(run cpu-minimized "$tool" "$standin")
encode=$(run encode "$tool" "$standin")
burst=$(run burst "$tool" "$standin")
# The floods in turn, the tool's and the plain reader's, at both write sizes.
rate() { awk "BEGIN{printf \"%.1f\", $(echo "$1" | value flood_bytes)/1e6/$(echo "$1" | value flood_s)}"; }
declare -A rates ratios
for round in 1 2 3; do
  for write in 4096 65536; do
    flood_round=$(run flood "$tool" "$standin" $write)
    plain_round=$(run plain-flood "$standin" $write)
    t=$(rate "$flood_round"); p=$(rate "$plain_round")
    rates[tool$write]+="$t"$'\n'; rates[plain$write]+="$p"$'\n'
    ratios[$write]+="$(awk "BEGIN{printf \"%.3f\", $t/$p}")"$'\n'
    [ $write = 4096 ] && flood=$flood_round
  done
done
long_line=$(run long-line "$tool" "$standin")

mb_s() { awk "BEGIN{printf \"%.1f\", $1/1e6/$2}"; }
# The figures of one run of each mode, for this build or the one of --before.
report() { # cpu encode burst flood long-line
  local cpu=$1 encode=$2 burst=$3 flood=$4 long_line=$5
  local tool_cpu floor_cpu
  tool_cpu=$(echo "$cpu" | value cpu_unix_cpu_s)
  floor_cpu=$(echo "$cpu_floor" | value floor_unix_cpu_s)
  printf '20 s encode at 10 lines/s: CPU of the tool %s s, of the floor (an edit control showing the same texts) %s s: ratio %s\n' \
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
  printf 'flood of %s bytes into the tool, 4 KiB a write: %s MB/s; longest answer %s ms; private memory %s KiB idle, %s KiB at its peak\n' \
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
printf 'start to window shown: %s ms; minimal window program: %s ms; ratio %s (median of 31 rounds; goal <= 1.2)\n' \
  "$(echo "$startup" | value startup_ms)" "$(echo "$startup" | value other_startup_ms)" \
  "$(echo "$startup" | value startup_ratio)"
printf '  against the minimal window with the same manifest and a control of Common Controls 6: %s ms; ratio %s\n' \
  "$(echo "$startup" | value third_startup_ms)" "$(echo "$startup" | value third_ratio)"
printf '  the tool'"'"'s split (medians): CreateProcess returned %s ms, first window made %s ms (DLLs loaded, the program set up), shown %s ms, idle after its first paint %s ms\n' \
  "$(echo "$startup" | value startup_created_ms)" "$(echo "$startup" | value startup_first_window_ms)" \
  "$(echo "$startup" | value startup_ms)" "$(echo "$startup" | value startup_idle_ms)"
printf 'idle private memory: %s KiB (working set %s KiB); minimal window program: %s KiB\n' \
  "$(echo "$memory" | value private_kib)" "$(echo "$memory" | value working_set_kib)" \
  "$(echo "$minimal_memory" | value private_kib)"
printf 'CPU over a 20 s encode, the tool and the floor in turn, three rounds: tool %s s, floor %s s; ratio %s (median; rounds %s; goal <= 1.25)\n' \
  "$(echo -n "$cpu_tools" | median)" "$(echo -n "$cpu_floors" | median)" \
  "$(echo -n "$cpu_ratios" | median)" "$(echo -n "$cpu_ratios" | tr '\n' ' ' | sed 's/ $//')"
printf '  against the floor with a plain bar of the same size: %s s; ratio %s (median; rounds %s)\n' \
  "$(echo -n "$cpu_bar_floors" | median)" "$(echo -n "$bar_ratios" | median)" \
  "$(echo -n "$bar_ratios" | tr '\n' ' ' | sed 's/ $//')"
echo "  the last round:"
report "$cpu" "$encode" "$burst" "$flood" "$long_line"
printf '  the same encode with the window minimised: CPU of the Unix process %s s = %s%%\n' \
  "$(echo "$cpu_minimized" | value cpu_unix_cpu_s)" "$(echo "$cpu_minimized" | value cpu_unix_cpu_percent)"
for write in 4096 65536; do
  printf 'flood of 7.5 MB, %s bytes a write, the tool and a plain reader in turn, three rounds: tool %s MB/s, plain reader %s MB/s; the tool gets %s of its rate (median; rounds %s; goal >= 0.25)\n' \
    "$write" "$(echo -n "${rates[tool$write]}" | median)" "$(echo -n "${rates[plain$write]}" | median)" \
    "$(echo -n "${ratios[$write]}" | median)" "$(echo -n "${ratios[$write]}" | tr '\n' ' ' | sed 's/ $//')"
done
if [ -n "$before" ]; then
  echo "== before: $before =="
  before_startup=$(run startup-against "$tool" "$(z "$before")" 31)
  printf 'start to window shown: this build %s ms, the build before %s ms; ratio %s (median of 31 rounds in turn)\n' \
    "$(echo "$before_startup" | value startup_ms)" "$(echo "$before_startup" | value other_startup_ms)" \
    "$(echo "$before_startup" | value startup_ratio)"
  report "$(run cpu "$(z "$before")" "$standin")" "$(run encode "$(z "$before")" "$standin")" \
    "$(run burst "$(z "$before")" "$standin")" "$(run flood "$(z "$before")" "$standin")" \
    "$(run long-line "$(z "$before")" "$standin")"
fi
wineserver -k >/dev/null 2>&1 || true
