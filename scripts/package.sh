#!/usr/bin/env bash
# Builds the release executables, 32-bit and x64, and packs each with the
# users' README.txt into a ZIP of its own in dist/ (TolvaneDrop-VERSION-win32.zip
# and -win64.zip), checks that each holds those two files and nothing else, and
# prints the SHA-256 of each. The same commit gives the same
# bytes wherever and whenever it is built (scripts/check-reproducible.sh checks
# it): the executables carry no time and no folder, and every file in a ZIP
# the time TOLVANE_ZIP_TIME, or SOURCE_DATE_EPOCH, or else the last commit's
# (seconds since 1970).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh --without-npm-tools
jobs=${JOBS:-$(nproc)}
zip_time=${TOLVANE_ZIP_TIME:-${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}}
mkdir -p dist

# What a user unpacks: the executable and the users' text, nothing else, the
# text with Windows' line ends (Notepad before Windows 10 shows LF as nothing).
check_zip() {
  python3 - "$1" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    names = sorted(archive.namelist())
    if names != ["README.txt", "TolvaneDrop.exe"]:
        sys.exit(f"package.sh: {sys.argv[1]} holds {names}, not README.txt and TolvaneDrop.exe alone")
    text = archive.read("README.txt")
    if text.count(b"\n") != text.count(b"\r\n") or not text.endswith(b"\r\n"):
        sys.exit(f"package.sh: README.txt in {sys.argv[1]} has line ends other than CR LF")
EOF
}

# One preset of CMakePresets.json, without tests: "package" (build/release)
# and "package-win64" (build/release64).
package() {
  local preset=$1 build=$2 kind=$3
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"

  # The files the install rules name (the same as CPack's ZIP: the executable
  # and README.txt), packed by a script that writes no owner and no time of
  # its own. CPack's ZIP would carry each file's time and owner.
  local stage=$build/package-files
  rm -rf "$stage"
  cmake --install "$build" --prefix "$stage" >/dev/null
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  local zip=dist/TolvaneDrop-$version-$kind.zip
  rm -f "$zip"
  SOURCE_DATE_EPOCH=$zip_time python3 scripts/make-zip.py "$zip" "$stage"
  check_zip "$zip"

  local exe=$build/app/TolvaneDrop.exe
  echo "$kind: TolvaneDrop.exe $(stat -c %s "$exe") bytes, $(basename "$zip") $(stat -c %s "$zip") bytes"
  echo "  $(sha256sum <"$exe" | cut -d' ' -f1)  $exe"
  echo "  $(sha256sum <"$zip" | cut -d' ' -f1)  $zip"
}
package package build/release win32
package package-win64 build/release64 win64
