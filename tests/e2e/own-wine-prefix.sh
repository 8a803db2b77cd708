#!/usr/bin/env bash
# Runs one Windows test program under Wine in a prefix of its own, prepared
# as scripts/wine-env.sh prepares the suite's (Tahoma, a warm wineserver), and
# ends that prefix's wineserver afterwards: for a test that ends the Wine
# session, which would end the other tests' programs in a shared prefix. Of
# the run's kind: with TOLVANE_WINE_ARCH=win64, a 64-bit prefix, PREFIX_DIR
# with 64 added. LOADER is the build's own (its CMake emulator): the 32-bit
# build's tests need the wine command, which starts a 32-bit program in either
# kind of prefix, the x64 build's the 64-bit loader. Passes as the suite's
# entries do (tests/support/wine-gtest.sh).
# Usage: own-wine-prefix.sh PREFIX_DIR LOADER PROGRAM [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=${1:?own-wine-prefix.sh: prefix folder}
loader=${2:?own-wine-prefix.sh: the loader}
shift 2
if [ "${TOLVANE_WINE_ARCH:-win32}" = win64 ]; then prefix="${prefix}64"; fi
source "$here/../../scripts/wine-env.sh" "$prefix"
status=0
bash "$here/../support/wine-gtest.sh" "$loader" "$@" || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status
