#!/usr/bin/env bash
# Runs a GoogleTest program under Wine for ctest: passes its output on, and
# fails unless the program exited with 0 and GoogleTest's own summary says that
# the tests it ran passed. A program that Wine cannot run, such as a 32-bit
# one where no 32-bit Wine runs, may print nothing and exit with 0.
# Usage: wine-gtest.sh LOADER PROGRAM [ARGS...]
set -uo pipefail
log=$(mktemp "${TMPDIR:-/tmp}/wine-gtest.XXXXXX")
trap 'rm -f "$log"' EXIT
"$@" >"$log" 2>&1 </dev/null
status=$?
cat "$log"
if [ "$status" -ne 0 ]; then
  exit "$status"
fi
if ! grep -qE '^\[  PASSED  \] [0-9]+ tests?\.' "$log"; then
  echo "wine-gtest.sh: $2 exited with 0 but GoogleTest did not say that its tests passed" >&2
  exit 1
fi
if grep -q '^\[  FAILED  \]' "$log"; then
  echo "wine-gtest.sh: $2 exited with 0 but GoogleTest reports failed tests" >&2
  exit 1
fi
