# Sourced by the scripts that run Windows programs: a private 32-bit Wine
# prefix, Wine's own Tahoma (the window's font) installed into it, and a warm
# wineserver so that each program starts in tens of milliseconds.
# Usage: source scripts/wine-env.sh PREFIX_DIR
export WINEPREFIX="${1:?wine-env.sh: prefix folder}"
export WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# Wine's background services inherit the first program's output; keep them
# away from the caller's pipes (ctest would wait for them after every test).
wineserver -p >/dev/null 2>&1 </dev/null
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ ! -f "$fonts/tahoma.ttf" ] && [ -f /usr/share/wine/fonts/tahoma.ttf ]; then
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$fonts/"
fi
