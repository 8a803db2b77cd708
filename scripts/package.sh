#!/usr/bin/env bash
# Builds the release executable and packs it with the README into dist/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
# The "package" preset of CMakePresets.json: build/release, without tests.
cmake --preset package >/dev/null
cmake --build --preset package
mkdir -p dist
(cd build/release && cpack -G ZIP -B "$root/dist" >/dev/null)
rm -rf dist/_CPack_Packages
exe=build/release/app/TolvaneDrop.exe
echo "TolvaneDrop.exe: $(stat -c %s "$exe") bytes"
ls -l dist/*.zip
