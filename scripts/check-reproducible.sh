#!/usr/bin/env bash
# Builds the release packages (32-bit and x64) twice, from two copies of the
# tree in folders of different names and depths, and fails unless each
# TolvaneDrop.exe and each ZIP come out the same, byte for byte. Each further
# executable named on the command line must be the package's TolvaneDrop.exe
# of its machine too (test.sh names the ones the Windows tests drive).
#   bash scripts/check-reproducible.sh [EXE...]
# The copies hold the working tree as it is (tracked files, and new ones git
# does not ignore), so that a change is checked before it is committed; on a
# clean clone that is the commit. JOBS sets the build's parallelism.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
start=$SECONDS

# The ZIP's file times: the last commit's, as package.sh gives them in the
# tree (the copies are no git checkouts). SOURCE_DATE_EPOCH stays out of the
# builds: given it, the linker writes it into the PE header, and that would
# hide a build that writes its own time there.
TOLVANE_ZIP_TIME=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
export TOLVANE_ZIP_TIME
unset SOURCE_DATE_EPOCH

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-repro.XXXXXX")
first=$work/a
second=$work/second-build/with-a-longer-name
keep=false
cleanup() { $keep || rm -rf "$work"; }
trap cleanup EXIT

copy_tree() {
  mkdir -p "$1"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -c -o --exclude-standard |
      while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
      tar -c --null -T - -f - | tar -x -C "$1" -f -
  else
    tar -c --exclude='./build*' --exclude=./dist --exclude=./.git -f - . | tar -x -C "$1" -f -
  fi
}

# The objdump that reads the executable's machine.
objdump_for() {
  local exe=$1
  shift
  case $(machine "$exe") in
    8664) x86_64-w64-mingw32-objdump "$@" ;;
    *) i686-w64-mingw32-objdump "$@" ;;
  esac
}

# The two copies build side by side.
builders=()
for dir in "$first" "$second"; do
  copy_tree "$dir"
  (cd "$dir" && bash scripts/package.sh >"$dir.log" 2>&1) &
  builders+=($!)
done
failed=false
for i in 0 1; do
  dir=$first
  [ "$i" = 1 ] && dir=$second
  if ! wait "${builders[$i]}"; then
    failed=true
    echo "check-reproducible.sh: the build in $dir failed:" >&2
    tail -n 30 "$dir.log" >&2
  fi
done
if $failed; then
  keep=true
  exit 1
fi

status=0
# The machine of a PE file, from its header: 14c (x86) or 8664 (x64).
machine() {
  local pe
  pe=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  od -An -t x2 -j $((pe + 4)) -N 2 "$1" | tr -d ' '
}
declare -A package_exe
for build in release release64; do
  exe_a=$first/build/$build/app/TolvaneDrop.exe
  exe_b=$second/build/$build/app/TolvaneDrop.exe
  package_exe[$(machine "$exe_a")]=$exe_a
  echo "TolvaneDrop.exe of build/$build, $(stat -c %s "$exe_a") bytes:"
  echo "  $(sha256sum <"$exe_a" | cut -d' ' -f1)  built in $first"
  echo "  $(sha256sum <"$exe_b" | cut -d' ' -f1)  built in $second"
  if ! cmp -s "$exe_a" "$exe_b"; then
    status=1
    echo "check-reproducible.sh: the two builds of build/$build's TolvaneDrop.exe differ; the first bytes that do (offset, octal values):" >&2
    cmp -l "$exe_a" "$exe_b" | head -n 20 >&2 || true
    echo "Their headers and sections, first build against second:" >&2
    diff <(objdump_for "$exe_a" -x "$exe_a" | sed "s|$exe_a||") \
         <(objdump_for "$exe_b" -x "$exe_b" | sed "s|$exe_b||") | head -n 40 >&2 || true
  fi
done
for zip_a in "$first"/dist/*.zip; do
  zip_b=$second/dist/$(basename "$zip_a")
  echo "$(basename "$zip_a"):"
  echo "  $(sha256sum <"$zip_a" | cut -d' ' -f1)  built in $first"
  echo "  $(sha256sum <"$zip_b" | cut -d' ' -f1)  built in $second"
  if ! cmp -s "$zip_a" "$zip_b"; then
    status=1
    echo "check-reproducible.sh: the two builds of $(basename "$zip_a") differ:" >&2
    diff <(zipinfo -v "$zip_a" | sed "s|$zip_a||") <(zipinfo -v "$zip_b" | sed "s|$zip_b||") |
      head -n 40 >&2 || true
  fi
done
if [ "$(ls "$first"/dist/*.zip | wc -l)" -ne 2 ]; then
  status=1
  echo "check-reproducible.sh: expected two ZIPs (win32, win64) in dist/, found: $(ls "$first"/dist)" >&2
fi
for exe in "$@"; do
  if [ ! -f "$exe" ]; then
    status=1
    echo "check-reproducible.sh: $exe does not exist" >&2
    continue
  fi
  own=${package_exe[$(machine "$exe")]:-}
  if [ -z "$own" ]; then
    status=1
    echo "check-reproducible.sh: $exe is for machine $(machine "$exe"), which no package is for" >&2
  elif ! cmp -s "$exe" "$own"; then
    status=1
    echo "check-reproducible.sh: $exe ($(sha256sum <"$exe" | cut -d' ' -f1)) is not the package's" \
         "TolvaneDrop.exe; if its build folder was configured with settings of its own, delete it" \
         "and build again" >&2
  else
    echo "  the same as $exe"
  fi
done

if [ "$status" -ne 0 ]; then
  keep=true
  echo "check-reproducible.sh: FAILED; the builds are kept in $work" >&2
  exit 1
fi
echo "check-reproducible.sh: both builds agree, byte for byte ($((SECONDS - start)) s)"
