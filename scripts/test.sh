#!/usr/bin/env bash
# Installs what is missing, checks the format of the C++ files, that the
# committed icon is what its script draws and that the workflows of
# .github/workflows are valid, builds the native core, the 32-bit
# and the x64 Windows builds, and runs every test: the core under ASan and
# UBSan with a bounded fuzz run; the Windows programs under Wine, each run in
# a prefix and on a virtual X display of its own, side by side: the x64 build
# in a 64-bit prefix, and where 32-bit Wine runs the 32-bit build in a 32-bit
# prefix and in a 64-bit one (WoW64, with the 64-bit stand-in encoder); and
# two release builds of each package that must agree byte for byte. On a host
# that runs no 32-bit code the 32-bit build is still built and its executable
# checked, and one line says what was left out. A failed check or test fails
# the whole, after the rest has run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

# Warnings are errors with TOLVANE_WERROR=ON (as .ci/run sets it) or where
# CI=true is set, as CI services set it.
werror=${TOLVANE_WERROR:-OFF}
if [ "${CI:-}" = true ]; then werror=ON; fi
case $werror in
  ON | OFF) ;;
  *) echo "test.sh: TOLVANE_WERROR must be ON or OFF, not '$werror'" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}  # JOBS=8 on a shared machine
start=$SECONDS
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

source scripts/wine-loaders.sh
x86_runs=true
if ! wine32_runs; then
  x86_runs=false
  echo "test.sh: left out: the 32-bit build's Wine runs (32-bit prefix and WoW64), because" \
       "Wine's 32-bit loader $WINE32_LOADER does not start on this host (no 32-bit code runs" \
       "here); the 32-bit build is still built and its executable checked"
fi

status=0
echo "== format (clang-format 14) =="
bash scripts/check-format.sh || status=1

echo "== icon (app/TolvaneDrop.ico drawn by scripts/make-icon.py) =="
python3 scripts/make-icon.py --check || status=1

echo "== workflows (action-validator) =="
bash scripts/check-workflows.sh || status=1

# The builds are the presets of CMakePresets.json: build/native, build/win32,
# build/win64; side by side, each with all the jobs (they wait on each other's
# links more than on the processors).
echo "== builds (native, win32, win64) =="
build() {
  local preset=$1
  cmake --preset "$preset" -DTOLVANE_WERROR=$werror >/dev/null &&
    cmake --build --preset "$preset" -j "$jobs"
}
declare -A built
for preset in native win32-release win64-release; do
  build "$preset" >"$logs/build-$preset.log" 2>&1 &
  built[$preset]=$!
done
for preset in native win32-release win64-release; do
  if wait "${built[$preset]}"; then
    built[$preset]=ok
    echo "built $preset ($((SECONDS - start)) s)"
  else
    built[$preset]=failed
    status=1
    echo "test.sh: the build $preset failed:" >&2
    tail -n 40 "$logs/build-$preset.log" >&2
  fi
done

# A virtual display of its own for each Wine run, its number chosen here,
# before the run starts: xvfb-run -a would pick the same free number for runs
# that start together.
next_display=$((100 + RANDOM % 400))
take_display() {
  while [ -e "/tmp/.X$next_display-lock" ] || [ -e "/tmp/.X11-unix/X$next_display" ]; do
    next_display=$((next_display + 1))
  done
  display=$next_display
  next_display=$((next_display + 10))
}
on_display() {
  local n=$1
  shift
  xvfb-run -n "$n" -s "-screen 0 1280x1024x24" "$@"
}

# The runs, side by side: each Wine run in its own prefix and on its own
# display (within a run the tests go one at a time: they share its windows
# and broadcasts), beside the native tests and the reproducibility check.
names=()
pids=()
launch() {
  local name=$1
  shift
  names+=("$name")
  echo "started: $name"
  "$@" >"$logs/${#names[@]}.log" 2>&1 &
  pids+=($!)
}
if [ "${built[native]}" = ok ]; then
  launch "native core (ASan, UBSan, fuzzing)" ctest --preset native -j "$jobs"
fi
if [ "${built[win64-release]}" = ok ]; then
  take_display
  launch "x64 build under Wine, 64-bit prefix" \
    on_display "$display" env TOLVANE_WINE_ARCH=win64 bash scripts/wine-ctest.sh build/win64
fi
if [ "${built[win32-release]}" = ok ]; then
  if $x86_runs; then
    take_display
    launch "32-bit build under Wine, 32-bit prefix" \
      on_display "$display" env TOLVANE_WINE_ARCH=win32 bash scripts/wine-ctest.sh build/win32
    take_display
    launch "32-bit build under Wine, 64-bit prefix (WoW64, 64-bit stand-in encoder)" \
      on_display "$display" env TOLVANE_WINE_ARCH=win64 bash scripts/wine-ctest.sh build/win32
  else
    # What needs no Wine: the executable's imports, header flags and manifest.
    launch "32-bit build's executable (no Wine here)" \
      ctest --test-dir build/win32 --output-on-failure --no-tests=error -R '^executable_'
  fi
fi
# Also the programs the Windows tests drive must be the packages' executables.
launch "reproducible release builds (win32, win64)" \
  env JOBS="$jobs" bash scripts/check-reproducible.sh \
  build/win32/program/app/TolvaneDrop.exe build/win64/program/app/TolvaneDrop.exe

for i in "${!names[@]}"; do
  result=passed
  if ! wait "${pids[$i]}"; then
    result=FAILED
    status=1
  fi
  echo
  echo "== ${names[$i]}: $result ($((SECONDS - start)) s since the start) =="
  cat "$logs/$((i + 1)).log"
done
if ! $x86_runs; then
  echo
  echo "test.sh: left out: the 32-bit build's Wine runs; 32-bit Wine does not start on this host"
fi
echo "test.sh: $((SECONDS - start)) s"
exit $status
