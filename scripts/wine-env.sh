# Sourced by the scripts that run Windows programs: a private Wine prefix,
# 32-bit, or 64-bit with TOLVANE_WINE_ARCH=win64 (where 32-bit programs run
# under WoW64, as on 64-bit Windows, and the x64 build runs), the loader of
# that kind (WINELOADER, which wine_run starts: the 64-bit one named directly
# for a 64-bit prefix, so that it also serves on a host that runs no 32-bit
# code), Wine's own Tahoma (the window's font) and Marlett (the caption
# buttons' symbols) installed into it, its crash dialog off (a program that
# crashes ends at once instead of waiting in the dialog), and a warm
# wineserver so that each program starts in tens of milliseconds.
# Usage: source scripts/wine-env.sh PREFIX_DIR
source "$(dirname "${BASH_SOURCE[0]}")/wine-loaders.sh"
export WINEPREFIX="${1:?wine-env.sh: prefix folder}"
case "${TOLVANE_WINE_ARCH:=win32}" in
  win32 | win64) ;;
  *)
    echo "wine-env.sh: TOLVANE_WINE_ARCH is win32 or win64, not $TOLVANE_WINE_ARCH" >&2
    return 1
    ;;
esac
export TOLVANE_WINE_ARCH
export WINEDEBUG=-all WINEARCH=$TOLVANE_WINE_ARCH WINEDLLOVERRIDES="mscoree,mshtml="
if [ "$TOLVANE_WINE_ARCH" = win64 ]; then
  export WINELOADER=$WINE64_LOADER
else
  export WINELOADER=$WINE32_LOADER
fi
wine_run() { "$WINELOADER" "$@"; }
mkdir -p "$WINEPREFIX"
# Wine's background services inherit the first program's output; keep them
# away from the caller's pipes (ctest would wait for them after every test).
wineserver -p >/dev/null 2>&1 </dev/null || true # already running is fine
wine_run cmd /c exit >/dev/null 2>&1 </dev/null || true
# A prefix made for the other kind cannot serve this one.
if [ -f "$WINEPREFIX/system.reg" ] && ! grep -qx "#arch=$WINEARCH" "$WINEPREFIX/system.reg"; then
  echo "wine-env.sh: $WINEPREFIX is not a $WINEARCH prefix" >&2
  return 1
fi
fonts="$WINEPREFIX/drive_c/windows/Fonts"
for font in tahoma.ttf tahomabd.ttf marlett.ttf; do
  if [ ! -f "$fonts/$font" ] && [ -f "/usr/share/wine/fonts/$font" ]; then
    mkdir -p "$fonts"
    cp "/usr/share/wine/fonts/$font" "$fonts/"
  fi
done
# A crash ends the program at once (winedbg reports it on the terminal) rather
# than waiting in the crash dialog for a test's time-out. Set once a prefix.
if [ ! -f "$WINEPREFIX/.crash-dialog-off" ]; then
  if wine_run reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 </dev/null; then
    touch "$WINEPREFIX/.crash-dialog-off"
  fi
fi
