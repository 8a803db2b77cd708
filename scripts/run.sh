#!/usr/bin/env bash
# Builds TolvaneDrop for Windows and starts it under Wine beside a stand-in
# encoder that plays a realistic encode (two passes when "2-Pass encoding" is
# ticked), so that a file dragged onto the window runs to "Encode completed
# successfully!". Installs what is missing first (as root on a fresh Debian).
#
# usage: scripts/run.sh              show the window on $DISPLAY
#        scripts/run.sh --headless   on a virtual X server: drop the sample file
#                                    with a real drag and save screenshots of the
#                                    idle, busy and done window
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$root/build/demo"
sample="$demo/sample clip.avs"

usage() { sed -n '2,10s/^# \{0,1\}//p' "$0"; }

mode=display
case "${1:-}" in
  "") ;;
  --headless) mode=headless ;;
  --in-virtual-display) mode=session ;; # the second half of --headless, under xvfb-run
  -h|--help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac

no_display() {
  cat >&2 <<EOF
run.sh: no X display to show the window on ($1).
  Run it from a terminal of a desktop session, log in with "ssh -X" so that
  DISPLAY is set, or use "scripts/run.sh --headless" for screenshots of a run
  on a virtual display.
EOF
  exit 1
}

# Sets up (or reuses) the demo's own Wine prefix and a warm wineserver.
start_wine() {
  source "$root/scripts/wine-env.sh" "$demo/wineprefix"
}

# The headless half: runs under xvfb-run with everything built and in place.
session() {
  # Globals: the trap runs after this function has returned.
  work=$(mktemp -d)
  jwm_pid=""
  cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$jwm_pid" ]; then kill "$jwm_pid" 2>/dev/null || true; fi
    rm -rf "$work"
  }
  trap cleanup EXIT

  # A small window manager, where installed, gives the window its caption.
  if command -v jwm >/dev/null; then
    cat >"$work/jwmrc" <<'EOF'
<?xml version="1.0"?>
<JWM>
    <WindowStyle>
        <Font>Sans-9:bold</Font>
        <Width>4</Width>
        <Height>22</Height>
        <Corner>0</Corner>
        <Foreground>#E0E0E0</Foreground>
        <Background>#6D7B8D</Background>
        <Outline>#404040</Outline>
        <Active>
            <Foreground>#FFFFFF</Foreground>
            <Background>#2A6FB0:#1C4F82</Background>
            <Outline>#103050</Outline>
        </Active>
    </WindowStyle>
    <Desktops width="1" height="1">
        <Background type="solid">#3B6E8F</Background>
    </Desktops>
    <FocusModel>click</FocusModel>
</JWM>
EOF
    jwm -f "$work/jwmrc" >/dev/null 2>&1 </dev/null &
    jwm_pid=$!
  fi

  start_wine
  (cd "$demo" && wine TolvaneDrop.exe >/dev/null 2>&1 </dev/null &)
  local window
  window=$(timeout 120 xdotool search --sync --onlyvisible --name '^TolvaneDrop v' | head -n 1) ||
    { echo "run.sh: the TolvaneDrop window did not appear" >&2; exit 1; }
  sleep 1 # let it paint

  # The client area from xwininfo (xdotool counts a frame twice), and the
  # frame around it from its offset inside the frame.
  geometry() { xwininfo -id "$1" | awk -v key="$2" '$0 ~ key {print $NF}'; }
  local x y w h
  x=$(geometry "$window" 'Absolute upper-left X')
  y=$(geometry "$window" 'Absolute upper-left Y')
  w=$(geometry "$window" 'Width')
  h=$(geometry "$window" 'Height')

  # Saves the screen around the given windows, frames included, as a PNG.
  shoot() {
    local out=$1 left=100000 top=100000 right=0 bottom=0 id
    shift
    for id in "$@"; do
      local ax ay rx ry iw ih
      ax=$(geometry "$id" 'Absolute upper-left X'); ay=$(geometry "$id" 'Absolute upper-left Y')
      rx=$(geometry "$id" 'Relative upper-left X'); ry=$(geometry "$id" 'Relative upper-left Y')
      iw=$(geometry "$id" 'Width'); ih=$(geometry "$id" 'Height')
      left=$((ax - rx < left ? ax - rx : left)); top=$((ay - ry < top ? ay - ry : top))
      right=$((ax + iw + rx > right ? ax + iw + rx : right))
      bottom=$((ay + ih + rx > bottom ? ay + ih + rx : bottom))
    done
    local margin=16
    left=$((left - margin)); top=$((top - margin))
    import -window root -crop "$((right - left + margin))x$((bottom - top + margin))+$left+$top" +repage "$out"
    shots+=("$out")
  }
  local shots=()

  shoot "$demo/screenshot-idle.png" "$window"

  # Two passes: tick "2-Pass encoding" (at 60, 16 of the client area at 96 DPI).
  xdotool mousemove $((x + 60)) $((y + 16)) click 1
  sleep 0.5
  # The drop frame fills the middle of the window.
  local result
  /usr/bin/python3 "$root/tests/support/drag_files.py" --result "$work/drag.result" --log "$work/drag.log" \
    --to $((x + w / 2)) $((y + h / 2)) "$sample"
  result=$(cat "$work/drag.result")
  if [ "${result%% *}" != accepted ]; then
    echo "run.sh: the window did not take the drop ($result)" >&2
    exit 1
  fi
  # The stand-in asks 1.5 s for a compressor, then takes 5.5 s for each pass:
  # a little into the second pass the bar is half full.
  sleep 8
  shoot "$demo/screenshot-busy.png" "$window"

  local box
  box=$(timeout 60 xdotool search --sync --onlyvisible --name '^Done$' | head -n 1) ||
    { echo "run.sh: no Done box appeared" >&2; exit 1; }
  sleep 1
  shoot "$demo/screenshot-done.png" "$window" "$box"

  echo "The sample was dropped and encoded to the end. Screenshots:"
  printf '  %s\n' "${shots[@]}"
}

if [ "$mode" = session ]; then
  session
  exit 0
fi

if [ "$mode" = display ] && [ -z "${DISPLAY:-}" ]; then
  no_display "DISPLAY is not set"
fi

bash "$root/scripts/install-deps.sh"

if [ "$mode" = display ] && ! xdpyinfo >/dev/null 2>&1; then
  no_display "cannot open $DISPLAY"
fi

echo "Building the Windows program (build/win32, Release)..."
cmake -S "$root" -B "$root/build/win32" -G Ninja -DCMAKE_BUILD_TYPE=Release --no-warn-unused-cli \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$root/build/win32" --target TolvaneDrop tolvane_stand_in

mkdir -p "$demo"
cp "$root/build/win32/app/TolvaneDrop.exe" "$demo/TolvaneDrop.exe"
cp "$root/build/win32/tests/stand_in_encoder/tolvane_stand_in.exe" "$demo/tolvane.exe"
# The stand-in only simulates an encode: any text will do.
echo "# A sample source file for the TolvaneDrop demo." >"$sample"

if [ "$mode" = headless ]; then
  echo "Setting up Wine and running the demo on a virtual display..."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --in-virtual-display </dev/null
fi

echo "Setting up Wine (the first start of a new prefix takes a while)..."
start_wine
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
cat <<EOF

TolvaneDrop is starting on display $DISPLAY, with the stand-in encoder beside it:
  $demo
Drag a file onto the window's frame "Drop .avs source file here:", for example
  $sample
from a file manager. Tick "2-Pass encoding" first for two passes. The encode
takes about 13 seconds and ends with "Encode completed successfully!".
Close the window to end.
EOF
cd "$demo"
wine TolvaneDrop.exe >/dev/null 2>&1 </dev/null || true
