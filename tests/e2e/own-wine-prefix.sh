#!/usr/bin/env bash
# Runs one Windows test program under Wine in a prefix of its own, prepared
# as scripts/wine-env.sh prepares the suite's (Tahoma, a warm wineserver), and
# ends that prefix's wineserver afterwards: for a test that ends the Wine
# session, which would end the other tests' programs in a shared prefix. Of
# the run's kind: with TOLVANE_WINE_ARCH=win64, a 64-bit prefix, PREFIX_DIR
# with 64 added. Passes as the suite's entries do (tests/support/wine-gtest.sh).
# Usage: own-wine-prefix.sh PREFIX_DIR PROGRAM [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=${1:?own-wine-prefix.sh: prefix folder}
shift
if [ "${TOLVANE_WINE_ARCH:-win32}" = win64 ]; then prefix="${prefix}64"; fi
source "$here/../../scripts/wine-env.sh" "$prefix"
status=0
bash "$here/../support/wine-gtest.sh" "$WINELOADER" "$@" || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status
