#!/usr/bin/env bash
# Installs what is missing, builds the native core and the Windows program,
# and runs every test: the core under ASan and UBSan with a bounded fuzz run,
# the Windows programs under 32-bit Wine on a virtual X display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

werror=OFF
if [ "${CI:-}" = true ]; then werror=ON; fi
jobs=$(nproc)

cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTOLVANE_SANITIZE=ON -DTOLVANE_WERROR=$werror >/dev/null
cmake --build build/native -j "$jobs"

cmake -S . -B build/win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DTOLVANE_WERROR=$werror >/dev/null
cmake --build build/win32 -j "$jobs"

status=0
echo "== native core (ASan, UBSan, fuzzing) =="
ctest --test-dir build/native --output-on-failure -j "$jobs" || status=1

echo "== Windows program under Wine =="
xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/wine-ctest.sh build/win32 || status=1
exit $status
