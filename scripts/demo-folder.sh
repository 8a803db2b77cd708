# Sourced by run.sh: the demo folder build/demo, where the
# Windows program runs beside the stand-in encoder (as tolvane.exe) with a
# sample file to drop onto it, under a Wine prefix of its own. The 32-bit
# build where 32-bit Wine runs, as most of the tests; otherwise (a host that
# runs no 32-bit code) the x64 build, in a 64-bit prefix.
# Usage: source scripts/demo-folder.sh
#   sets demo (the folder), sample (the file), demo_build (the build folder),
#   demo_kind (what runs, in words) and status_watcher (its Unix path);
#   fill_demo_folder    builds the program, the stand-in (both put there) and
#                       the status watcher of run.sh;
#   start_demo_wine     sets up (or reuses) the prefix and a warm wineserver.
demo_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$demo_source/scripts/wine-loaders.sh"
demo="$demo_source/build/demo"
sample="$demo/sample clip.avs"
if wine32_runs; then
  demo_configure=win32-release
  demo_preset=demo
  demo_build="$demo_source/build/win32"
  demo_arch=win32
  demo_kind="the 32-bit build (build/win32) in a 32-bit Wine prefix"
else
  demo_configure=win64-release
  demo_preset=demo-win64
  demo_build="$demo_source/build/win64"
  demo_arch=win64
  demo_kind="the x64 build (build/win64) in a 64-bit Wine prefix: 32-bit Wine does not start on this host"
fi
status_watcher="$demo_build/tests/support/status_watcher.exe"

fill_demo_folder() {
  echo "Building the Windows program: $demo_kind (Release)..."
  (
    cd "$demo_source" # cmake reads the presets from the current folder
    cmake --preset "$demo_configure" >/dev/null
    cmake --build --preset "$demo_preset"
  )
  mkdir -p "$demo"
  cp "$demo_build/program/app/TolvaneDrop.exe" "$demo/TolvaneDrop.exe"
  cp "$demo_build/tests/stand_in_encoder/tolvane_stand_in.exe" "$demo/tolvane.exe"
  # The stand-in only simulates an encode: any text will do.
  echo "# A sample source file for the TolvaneDrop demo." >"$sample"
}

start_demo_wine() {
  local prefix="$demo/wineprefix"
  if [ "$demo_arch" = win64 ]; then prefix="$demo/wineprefix64"; fi
  TOLVANE_WINE_ARCH=$demo_arch source "$demo_source/scripts/wine-env.sh" "$prefix"
}
