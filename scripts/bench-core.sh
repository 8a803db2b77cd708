#!/usr/bin/env bash
# Builds the core's benchmarks optimised and without sanitizers (build/bench,
# Release, clang), runs them and prints the figures with two ratios taken from
# this one run: how the framing scales from 100k to 1M lines (linear is 1.0,
# the goal is at most 1.3), how it compares with a bare memchr scan of the
# same bytes (the goal is at most 4), and with a wmemchr scan of the same text
# in the wide characters the framer gets. Then the same benchmark built for
# Windows (build/bench-win32, or build/bench-win64 where no 32-bit Wine runs,
# with the small harness of tests/bench/TimingHarness.h) under Wine, where a
# wide character is 2 bytes as in the product, with the same figures against the faster of the C runtime's memchr
# and a scan of 16 bytes at a time with SSE2 (the goal there is at most 3).
# Extra arguments go to both benchmarks.
#   --before COMMIT  also build that commit's benchmark (its tree from git
#                    archive, in build/bench-before/) and run the two in turn,
#                    then print each benchmark's fastest and median time in
#                    both, with their ratios: what a change costs, measured in
#                    one run on the same noisy machine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
before=""
if [ "${1:-}" = "--before" ]; then
  before=$(git -C "$root" rev-parse --short "$2")
  shift 2
fi

# The "bench" preset of CMakePresets.json. cmake reads the presets from the
# current folder; the benchmark still runs in the caller's (for a relative
# --benchmark_out, say).
(
  cd "$root"
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "${JOBS:-$(nproc)}" >/dev/null
)

# Medians of a few repetitions: the machine may be shared and noisy.
csv="$build/core_bench.csv"
if [ -z "$before" ]; then
  "$build/tests/bench/core_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$csv" --benchmark_out_format=csv "$@"
else
  before_tree="$root/build/bench-before/$before"
  if [ ! -x "$before_tree/build/bench/tests/bench/core_bench" ]; then
    rm -rf "$before_tree"
    mkdir -p "$before_tree"
    git -C "$root" archive "$before" | tar -x -C "$before_tree"
    (
      cd "$before_tree"
      cmake --preset bench >/dev/null
      cmake --build --preset bench -j "${JOBS:-$(nproc)}" >/dev/null
    )
  fi
  # In turn, five rounds of three repetitions each, so that both see the same
  # spells of a busy machine. Another program on the machine only ever slows
  # a benchmark down, so the fastest repetition is the steadiest figure.
  rm -f "$build"/core_bench_before_*.csv "$build"/core_bench_after_*.csv
  for round in 1 2 3 4 5; do
    echo "Round $round of 5: $before, then this build" >&2
    "$before_tree/build/bench/tests/bench/core_bench" --benchmark_repetitions=3 \
      --benchmark_out="$build/core_bench_before_$round.csv" --benchmark_out_format=csv \
      "$@" >/dev/null 2>&1
    "$build/tests/bench/core_bench" --benchmark_repetitions=3 \
      --benchmark_out="$build/core_bench_after_$round.csv" --benchmark_out_format=csv \
      "$@" >/dev/null 2>&1
  done
  echo
  echo "CPU times (ms) of 15 repetitions each, $before and this build:"
  awk -F, '
    FNR == 1 { side = FILENAME ~ /_before_/ ? "before" : "after" }
    /^"BM_/ && $1 !~ /_(mean|median|stddev|cv)"$/ {
      name = $1; gsub(/"/, "", name)
      unit = $5; t = $4
      if (unit == "ns") t /= 1e6; else if (unit == "us") t /= 1e3; else if (unit == "s") t *= 1e3
      if (!(name in seen)) { seen[name] = 1; order[++count] = name }
      k = ++n[side, name]; v[side, name, k] = t
    }
    function sorted(side, name,    i, j, m, x) {
      m = n[side, name]
      for (i = 1; i <= m; ++i) s[i] = v[side, name, i]
      for (i = 2; i <= m; ++i) { x = s[i]; for (j = i - 1; j >= 1 && s[j] > x; --j) s[j + 1] = s[j]; s[j + 1] = x }
      return m
    }
    END {
      printf "  %-40s %8s %8s %6s   %8s %8s %6s\n", "", "fastest", "", "", "median", "", ""
      printf "  %-40s %8s %8s %6s   %8s %8s %6s\n", "", "before", "after", "ratio", "before", "after", "ratio"
      for (i = 1; i <= count; ++i) {
        name = order[i]
        m = sorted("before", name); bmin = s[1]; bmed = s[int((m + 1) / 2)]
        m = sorted("after", name); amin = s[1]; amed = s[int((m + 1) / 2)]
        printf "  %-40s %8.3f %8.3f %6.3f   %8.3f %8.3f %6.3f\n", name, bmin, amin, amin / bmin, bmed, amed, amed / bmed
      }
    }' "$build"/core_bench_before_*.csv "$build"/core_bench_after_*.csv
  # The usual figures below: the medians of this build's last round.
  cp "$build/core_bench_after_5.csv" "$csv"
fi

figures() { # CSV, the build's name
  echo
  echo "== $2 =="
  awk -F, '
  # CPU time of each median, in milliseconds.
  /_median"?,/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    unit = $5; t = $4
    if (unit == "ns") t /= 1e6; else if (unit == "us") t /= 1e3; else if (unit == "s") t *= 1e3
    if (!(name in ms)) order[++count] = name
    ms[name] = t
  }
  function ratio(a, b) { return (a in ms && b in ms && ms[b] > 0) ? sprintf("%.2f", ms[a] / ms[b]) : "n/a" }
  function linear(bench, read) {
    big = bench "/lines:1000000/read:" read; small = bench "/lines:100000/read:" read
    if (!(big in ms) || !(small in ms)) return "n/a"
    return sprintf("%.2f", ms[big] / (10 * ms[small]))
  }
  function against(floor, title,    b, bench) {
    printf "\nAgainst %s:\n", title
    for (b = 0; b < 2; ++b) {
      bench = b == 0 ? "BM_Frame" : "BM_FrameAndParse"
      printf "  %-18s 4 KiB reads %s   one read %s\n", bench,
        ratio(bench "/lines:1000000/read:4096", floor), ratio(bench "/lines:1000000/read:0", floor)
    }
  }
  END {
    printf "Median CPU times (ms):\n"
    for (i = 1; i <= count; ++i) printf "  %-42s %10.3f\n", order[i], ms[order[i]]
    printf "\nLinearity, 1M lines / (10 x 100k lines), goal <= 1.3:\n"
    for (b = 0; b < 2; ++b) {
      bench = b == 0 ? "BM_Frame" : "BM_FrameAndParse"
      printf "  %-18s 4 KiB reads %s   one read %s\n", bench, linear(bench, 4096), linear(bench, 0)
    }
    # The bare scans do the same work per line at both sizes: what they show
    # above 1.0 is the larger text coming from memory instead of the cache.
    for (b = 0; b < 2; ++b) {
      bench = b == 0 ? "BM_MemchrScan" : "BM_WmemchrScan"
      big = bench "/lines:1000000"; small = bench "/lines:100000"
      printf "  %-18s %s\n", bench, (big in ms && small in ms) ? sprintf("%.2f", ms[big] / (10 * ms[small])) : "n/a"
    }
    scan = "BM_MemchrScan/lines:1000000"
    wide = "BM_WmemchrScan/lines:1000000"
    sse2 = "BM_Sse2Scan/lines:1000000"
    against(scan, "the memchr scan of the same bytes, 1M lines")
    if (sse2 in ms) {
      printf "  %-18s %s\n", "SSE2 scan / memchr", ratio(sse2, scan)
      fastest = ms[sse2] < ms[scan] ? sse2 : scan
      against(fastest, "the faster scan of the same bytes, " (fastest == sse2 ? "16 bytes at a time with SSE2" : "memchr") ", 1M lines, goal <= 3 under Wine")
    }
    against(wide, "a wmemchr scan of the same text in wide characters, as the framer gets it, 1M lines")
    printf "  %-18s %s\n", "wmemchr / memchr", ratio(wide, scan)
    burst = "BM_RunBurstInOnePoll/lines:100000"
    if (burst in ms) printf "\nA burst of 100,000 PROGRESS lines handled in one poll: %.1f ms, goal < 20\n", ms[burst]
    texts = "BM_StatusTextPerLine/lines:100000"
    if (texts in ms) printf "The status texts of those lines, one each, as a run that wrote every line'"'"'s would: %.1f ms\n", ms[texts]
    decode = "BM_DecodeReceived/lines:100000"
    if (decode in ms) printf "The bytes of those lines widened as the link does, in reads of 64 KiB: %.1f ms\n", ms[decode]
  }' "$1"
}
figures "$csv" "natively, $(uname -m), clang, Google Benchmark"

# The Windows build under Wine ("bench-win32" or "bench-win64" preset), five
# repetitions: the 32-bit build where 32-bit Wine runs (the figures of
# docs/performance.md), otherwise the x64 build in a 64-bit prefix;
# TOLVANE_BENCH_ARCH=win64 picks the x64 build anywhere.
source "$root/scripts/wine-loaders.sh"
arch=${TOLVANE_BENCH_ARCH:-$(wine32_runs && echo win32 || echo win64)}
wine_build="$root/build/bench-$arch"
(
  cd "$root"
  cmake --preset "bench-$arch" >/dev/null
  cmake --build "$wine_build" -j "${JOBS:-$(nproc)}" --target core_bench >/dev/null
)
wine_csv="$wine_build/core_bench.csv"
(
  export TOLVANE_WINE_ARCH=$arch
  source "$root/scripts/wine-env.sh" "$wine_build/wineprefix"
  wine_run "$wine_build/tests/bench/core_bench.exe" --benchmark_repetitions=5 \
    --benchmark_out="Z:$(echo "$wine_csv" | tr / '\\')" \
    --benchmark_out_format=csv "$@" </dev/null 2>/dev/null | tr -d '\r' >/dev/null
  wineserver -k >/dev/null 2>&1 || true
)
if [ "$arch" = win32 ]; then
  figures "$wine_csv" "under Wine, i686, MinGW-w64 GCC, the timing harness (steady clock)"
else
  figures "$wine_csv" "under Wine, x86-64, MinGW-w64 GCC, the timing harness (steady clock)"
fi
