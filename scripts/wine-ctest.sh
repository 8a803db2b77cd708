#!/usr/bin/env bash
# Runs the Windows build's tests under Wine on the current X display, with a
# private Wine prefix in the build folder that is warmed up first.
set -euo pipefail
build=$(cd "${1:?usage: wine-ctest.sh BUILD_DIR [ctest args]}" && pwd)
shift
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEARCH=win32
# Wine's background services inherit the first program's output; keep them
# off ctest's pipes, or ctest waits for them after every test.
wineserver -p >/dev/null 2>&1 </dev/null
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
status=0
ctest --test-dir "$build" --output-on-failure "$@" || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status
