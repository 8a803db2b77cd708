#!/usr/bin/env bash
# Builds the release executable and packs it with the README into dist/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DTOLVANE_TESTS=OFF >/dev/null
cmake --build build/release --target TolvaneDrop
mkdir -p dist
(cd build/release && cpack -G ZIP -B "$root/dist" >/dev/null)
rm -rf dist/_CPack_Packages
exe=build/release/app/TolvaneDrop.exe
echo "TolvaneDrop.exe: $(stat -c %s "$exe") bytes"
ls -l dist/*.zip
