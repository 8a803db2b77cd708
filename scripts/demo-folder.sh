# Sourced by run.sh: the demo folder build/demo, where the
# Windows program runs beside the stand-in encoder (as tolvane.exe) with a
# sample file to drop onto it, under a Wine prefix of its own.
# Usage: source scripts/demo-folder.sh
#   sets demo (the folder) and sample (the file);
#   fill_demo_folder    builds the program, the stand-in (both put there) and
#                       the status watcher of run.sh;
#   start_demo_wine     sets up (or reuses) the prefix and a warm wineserver.
demo_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
demo="$demo_source/build/demo"
sample="$demo/sample clip.avs"

fill_demo_folder() {
  echo "Building the Windows program (build/win32, Release)..."
  (
    cd "$demo_source" # cmake reads the presets from the current folder
    cmake --preset win32-release >/dev/null
    cmake --build --preset demo
  )
  mkdir -p "$demo"
  cp "$demo_source/build/win32/program/app/TolvaneDrop.exe" "$demo/TolvaneDrop.exe"
  cp "$demo_source/build/win32/tests/stand_in_encoder/tolvane_stand_in.exe" "$demo/tolvane.exe"
  # The stand-in only simulates an encode: any text will do.
  echo "# A sample source file for the TolvaneDrop demo." >"$sample"
}

start_demo_wine() {
  source "$demo_source/scripts/wine-env.sh" "$demo/wineprefix"
}
