#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a fresh Debian
# machine: Debian's packages (run as root), and the checks that come from the
# npm registry, at the exact versions of tools/node/package-lock.json, into
# tools/node/node_modules (nothing global). Quick when everything is already
# there. --without-npm-tools: Debian's packages only (the builds need no more).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
npm_tools=true
if [ "${1:-}" = --without-npm-tools ]; then npm_tools=false; fi

packages=(
  cmake make ninja-build git
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix g++-mingw-w64-i686-win32 gcc-mingw-w64-i686-win32 mingw-w64-i686-dev binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-win32 gcc-mingw-w64-x86-64-win32 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64  # the x64 build
  wine wine32:i386 wine64 fonts-wine  # wine64: the tests' 64-bit prefix
  googletest libbenchmark-dev
  clang libclang-rt-14-dev
  clang-format-14  # pinned: the tree is formatted with version 14
  xvfb xauth xdotool x11-utils imagemagick jwm
  python3 python3-gi gir1.2-gtk-3.0
  locales  # glibc's locale sources: the Windows tests build their ja_JP.UTF-8 and hi_IN.UTF-8 from them
  zip
  nodejs  # the workflow validator (tools/node)
)

missing=()
for p in "${packages[@]}"; do
  name=${p%%:*}
  arch=${p#*:}
  [ "$arch" = "$p" ] && arch=""
  query=$name
  [ -n "$arch" ] && query="$name:$arch"
  if ! dpkg-query -W -f='${Status}' "$query" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Debian's npm, unless the Node.js installed brings its own.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ "${#missing[@]}" -ne 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: missing ${missing[*]}; run this script as root to install them" >&2
    exit 1
  fi

  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi

  echo "install-deps.sh: installing ${missing[*]}"
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The npm tools, again whenever the lock file has changed since they were
# installed.
if $npm_tools; then
  tools=$root/tools/node
  if ! cmp -s "$tools/package-lock.json" "$tools/node_modules/.installed-lock.json"; then
    echo "install-deps.sh: installing the npm tools of tools/node"
    (cd "$tools" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$tools/package-lock.json" "$tools/node_modules/.installed-lock.json"
  fi
fi
