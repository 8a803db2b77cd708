#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted as .clang-format says,
# with the pinned formatter (Debian's clang-format 14: other versions format
# some constructs differently). With --fix, formats the files in place.
#   bash scripts/check-format.sh [--fix]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fix=false
case "${1:-}" in
  --fix) fix=true ;;
  "") ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "check-format.sh: $formatter not found; bash scripts/install-deps.sh installs it" >&2
  exit 2
fi

# The tracked files in a git checkout (deleted ones left out); otherwise the
# C++ files of the source folders, without build and package folders.
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [ -f "$f" ] && files+=("$f")
  done < <(git ls-files -z -- '*.cpp' '*.h')
else
  while IFS= read -r -d '' f; do
    files+=("${f#./}")
  done < <(find . \( -path './build*' -o -path './dist' -o -path './.git' \) -prune \
             -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
fi

if $fix; then
  [ "${#files[@]}" -eq 0 ] || "$formatter" -i -- "${files[@]}"
  echo "check-format.sh: formatted ${#files[@]} files with $formatter"
  exit 0
fi

# One run over all files answers the usual case quickly; only when it
# fails is each file asked on its own, to name the ones at fault.
if [ "${#files[@]}" -eq 0 ] || "$formatter" --dry-run --Werror -- "${files[@]}" >/dev/null 2>&1; then
  echo "check-format.sh: ${#files[@]} files formatted as .clang-format says ($formatter)"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  "$formatter" --dry-run --Werror -- "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ "${#bad[@]}" -eq 0 ]; then
  echo "check-format.sh: $formatter failed on the files:" >&2
  "$formatter" --dry-run --Werror -- "${files[@]}" >&2 || true
  exit 1
fi

echo "check-format.sh: ${#bad[@]} of ${#files[@]} files are not formatted as .clang-format says:" >&2
for f in "${bad[@]}"; do
  echo "  $f" >&2
  # The first lines of the change the formatter would make.
  diff -u --label "$f" --label "$f (formatted)" "$f" <("$formatter" -- "$f") | sed -n '3,14s/^/    /p' >&2 || true
done
echo "Fix them with:" >&2
printf '  %s -i' "$formatter" >&2
printf ' %q' "${bad[@]}" >&2
printf '\n' >&2
echo "or format every file: bash scripts/check-format.sh --fix" >&2
exit 1
