#!/usr/bin/env bash
# Builds the release executable and packs it with the README into dist/, and
# prints the SHA-256 of both. The same commit gives the same bytes wherever
# and whenever it is built (scripts/check-reproducible.sh checks it): the
# executable carries no time and no folder, and every file in the ZIP the
# time TOLVANE_ZIP_TIME, or SOURCE_DATE_EPOCH, or else the last commit's
# (seconds since 1970).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh --without-npm-tools
jobs=${JOBS:-$(nproc)}

# The "package" preset of CMakePresets.json: build/release, without tests.
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs"

zip_time=${TOLVANE_ZIP_TIME:-${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}}

# The files the install rules name (the same as CPack's ZIP: the executable
# and the README), packed by a script that writes no owner and no time of
# its own. CPack's ZIP would carry each file's time and owner.
stage=build/release/package-files
rm -rf "$stage"
cmake --install build/release --prefix "$stage" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
zip=dist/TolvaneDrop-$version-win32.zip
mkdir -p dist
rm -f "$zip"
SOURCE_DATE_EPOCH=$zip_time python3 scripts/make-zip.py "$zip" "$stage"

exe=build/release/app/TolvaneDrop.exe
echo "TolvaneDrop.exe: $(stat -c %s "$exe") bytes"
echo "$(basename "$zip"): $(stat -c %s "$zip") bytes"
echo "SHA-256:"
(cd build/release/app && sha256sum TolvaneDrop.exe)
(cd dist && sha256sum "$(basename "$zip")")
