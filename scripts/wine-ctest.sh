#!/usr/bin/env bash
# Runs the Windows build's tests under Wine on the current X display, with a
# private Wine prefix in the build folder that is warmed up first. The 32-bit
# build runs in the 32-bit prefix (wineprefix), or with TOLVANE_WINE_ARCH=win64
# in the 64-bit one (wineprefix64), where the 32-bit tool and tests run under
# WoW64 and start the 64-bit stand-in encoder. The x64 build runs in its own
# 64-bit prefix only, under the 64-bit loader.
# Usage: [TOLVANE_WINE_ARCH=win32|win64] wine-ctest.sh BUILD_DIR [ctest args]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: wine-ctest.sh BUILD_DIR [ctest args]}" && pwd)
shift
# The kinds of prefix the build's tests run in, the first its default.
read -r -a arches <"$build/wine-arches.txt"
TOLVANE_WINE_ARCH=${TOLVANE_WINE_ARCH:-${arches[0]}}
if [[ " ${arches[*]} " != *" $TOLVANE_WINE_ARCH "* ]]; then
  echo "wine-ctest.sh: the build in $build runs in ${arches[*]} prefixes, not $TOLVANE_WINE_ARCH" >&2
  exit 2
fi
export TOLVANE_WINE_ARCH
prefix="$build/wineprefix"
if [ "$TOLVANE_WINE_ARCH" = win64 ]; then prefix="$build/wineprefix64"; fi
source "$here/wine-env.sh" "$prefix"
status=0
ctest --test-dir "$build" --output-on-failure "$@" || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status
