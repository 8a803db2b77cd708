#!/usr/bin/env bash
# Runs the Windows build's tests under Wine on the current X display, with a
# private Wine prefix in the build folder that is warmed up first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: wine-ctest.sh BUILD_DIR [ctest args]}" && pwd)
shift
source "$here/wine-env.sh" "$build/wineprefix"
status=0
ctest --test-dir "$build" --output-on-failure "$@" || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status
