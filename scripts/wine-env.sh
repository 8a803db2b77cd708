# Sourced by the scripts that run Windows programs: a private 32-bit Wine
# prefix, Wine's own Tahoma (the window's font) and Marlett (the caption
# buttons' symbols) installed into it, and a warm
# wineserver so that each program starts in tens of milliseconds.
# Usage: source scripts/wine-env.sh PREFIX_DIR
export WINEPREFIX="${1:?wine-env.sh: prefix folder}"
export WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# Wine's background services inherit the first program's output; keep them
# away from the caller's pipes (ctest would wait for them after every test).
wineserver -p >/dev/null 2>&1 </dev/null || true # already running is fine
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
fonts="$WINEPREFIX/drive_c/windows/Fonts"
for font in tahoma.ttf tahomabd.ttf marlett.ttf; do
  if [ ! -f "$fonts/$font" ] && [ -f "/usr/share/wine/fonts/$font" ]; then
    mkdir -p "$fonts"
    cp "/usr/share/wine/fonts/$font" "$fonts/"
  fi
done
