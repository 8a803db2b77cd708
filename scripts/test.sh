#!/usr/bin/env bash
# Installs what is missing, checks the format of the C++ files, builds the
# native core and the Windows program, and runs every test: the core under
# ASan and UBSan with a bounded fuzz run, the Windows programs under Wine on
# a virtual X display, in a 32-bit prefix and then in a 64-bit one (WoW64,
# with the 64-bit stand-in encoder), and two release builds that must agree
# byte for byte. A failed check or test fails the whole, after the rest has run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

werror=OFF
if [ "${CI:-}" = true ]; then werror=ON; fi
jobs=${JOBS:-$(nproc)}  # JOBS=8 on a shared machine

status=0
echo "== format (clang-format 14) =="
bash scripts/check-format.sh || status=1

# The builds are the presets of CMakePresets.json: build/native, build/win32.
cmake --preset native -DTOLVANE_WERROR=$werror >/dev/null
cmake --build --preset native -j "$jobs"

cmake --preset win32-release -DTOLVANE_WERROR=$werror >/dev/null
cmake --build --preset win32-release -j "$jobs"

echo "== native core (ASan, UBSan, fuzzing) =="
ctest --preset native -j "$jobs" || status=1

# One prefix after the other: the tests of one prefix share its windows and
# its broadcasts, and each run has the machine to itself.
echo "== Windows program under Wine, 32-bit prefix =="
TOLVANE_WINE_ARCH=win32 xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash scripts/wine-ctest.sh build/win32 || status=1

echo "== Windows program under Wine, 64-bit prefix (WoW64, 64-bit stand-in encoder) =="
TOLVANE_WINE_ARCH=win64 xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash scripts/wine-ctest.sh build/win32 || status=1

echo "== reproducible release build =="
# Also the program the Windows tests drive must be the package's executable.
JOBS=$jobs bash scripts/check-reproducible.sh build/win32/program/app/TolvaneDrop.exe || status=1
exit $status
