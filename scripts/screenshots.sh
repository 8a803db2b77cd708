#!/usr/bin/env bash
# Runs the demo of scripts/run.sh on a virtual X display (Xvfb, with the small
# window manager jwm for the caption, configured by scripts/jwmrc.xml): ticks
# "2-Pass encoding", drops the sample file onto the window with a real X drag
# and drop, lets the stand-in encoder run to the end and saves screenshots of
# the idle, busy and done window in build/demo, and of the idle window once
# more at 144 DPI, printing their paths. Works
# without a display. Installs what is missing first (as root on a fresh
# Debian).
#
# usage: scripts/screenshots.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/demo-folder.sh"

usage() { sed -n '2,10s/^# \{0,1\}//p' "$0"; }

mode=prepare
case "${1:-}" in
  "") ;;
  --in-virtual-display) mode=session ;; # the second half, under xvfb-run
  -h|--help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac

# The second half: runs under xvfb-run with everything built and in place.
session() {
  # Globals: the trap runs after this function has returned.
  work=$(mktemp -d)
  jwm_pid=""
  cleanup() {
    # The demo's prefix back at its own DPI for run.sh.
    wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 </dev/null || true
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$jwm_pid" ]; then kill "$jwm_pid" 2>/dev/null || true; fi
    rm -rf "$work"
  }
  trap cleanup EXIT

  # A small window manager, where installed, gives the window its caption.
  if command -v jwm >/dev/null; then
    jwm -f "$root/scripts/jwmrc.xml" >/dev/null 2>&1 </dev/null &
    jwm_pid=$!
  fi

  start_demo_wine
  (cd "$demo" && wine TolvaneDrop.exe >/dev/null 2>&1 </dev/null &)
  local window
  window=$(timeout 120 xdotool search --sync --onlyvisible --name '^TolvaneDrop v' | head -n 1) ||
    { echo "screenshots.sh: the TolvaneDrop window did not appear" >&2; exit 1; }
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
    echo "screenshots.sh: the window did not take the drop ($result)" >&2
    exit 1
  fi
  # The stand-in asks 1.5 s for a compressor, then takes 5.5 s for each pass:
  # a little into the second pass the bar is half full.
  sleep 8
  shoot "$demo/screenshot-busy.png" "$window"

  local box
  box=$(timeout 60 xdotool search --sync --onlyvisible --name '^Done$' | head -n 1) ||
    { echo "screenshots.sh: no Done box appeared" >&2; exit 1; }
  sleep 1
  shoot "$demo/screenshot-done.png" "$window" "$box"

  # The idle window at 144 DPI, in a new process (Wine reads the DPI at a
  # program's start) once the first one has gone.
  wineserver -k >/dev/null 2>&1 || true
  start_demo_wine
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 </dev/null
  (cd "$demo" && wine TolvaneDrop.exe >/dev/null 2>&1 </dev/null &)
  window=$(timeout 120 xdotool search --sync --onlyvisible --name '^TolvaneDrop v' | head -n 1) ||
    { echo "screenshots.sh: the TolvaneDrop window did not appear at 144 DPI" >&2; exit 1; }
  sleep 1
  shoot "$demo/screenshot-idle-144dpi.png" "$window"

  echo "The sample was dropped and encoded to the end. Screenshots:"
  printf '  %s\n' "${shots[@]}"
}

if [ "$mode" = session ]; then
  session
  exit 0
fi

bash "$root/scripts/install-deps.sh"
fill_demo_folder
echo "Setting up Wine and running the demo on a virtual display..."
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --in-virtual-display </dev/null
