#!/usr/bin/env bash
# Runs the Windows build's tests under Wine on the current X display, with a
# private Wine prefix in the build folder that is warmed up first: the 32-bit
# prefix (wineprefix), or with TOLVANE_WINE_ARCH=win64 the 64-bit one
# (wineprefix64), where the 32-bit tool and tests run under WoW64 and start
# the 64-bit stand-in encoder.
# Usage: [TOLVANE_WINE_ARCH=win64] wine-ctest.sh BUILD_DIR [ctest args]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: wine-ctest.sh BUILD_DIR [ctest args]}" && pwd)
shift
prefix="$build/wineprefix"
if [ "${TOLVANE_WINE_ARCH:-win32}" = win64 ]; then prefix="$build/wineprefix64"; fi
source "$here/wine-env.sh" "$prefix"
status=0
ctest --test-dir "$build" --output-on-failure "$@" || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status
