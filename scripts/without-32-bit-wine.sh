#!/usr/bin/env bash
# Runs a command as on a host whose kernel runs no 32-bit code: in a private
# mount namespace, a script bound over Wine's 32-bit loader (and its 32-bit
# wineserver) fails as they fail there, with "Exec format error" and exit
# code 126. Nothing outside the command sees the change. Needs root.
#   bash scripts/without-32-bit-wine.sh bash scripts/test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-loaders.sh"
if [ "$#" -eq 0 ]; then
  echo "usage: without-32-bit-wine.sh COMMAND [ARGS...]" >&2
  exit 2
fi
if [ "${1:-}" = --inside ]; then
  shift
  fake=$(mktemp "${TMPDIR:-/tmp}/no-32-bit.XXXXXX")
  printf '#!/bin/sh\necho "$0: cannot execute binary file: Exec format error" >&2\nexit 126\n' >"$fake"
  chmod 755 "$fake"
  for loader in "$WINE32_LOADER" "$wine_lib/wineserver32"; do
    if [ -e "$loader" ]; then mount --bind "$fake" "$loader"; fi
  done
  exec "$@"
fi
exec unshare -m --propagation private bash "$0" --inside "$@"
