#!/usr/bin/env bash
# Builds TolvaneDrop for Windows and runs it under Wine in build/demo, beside a
# stand-in encoder that plays a realistic encode (two passes when "2-Pass
# encoding" is ticked) to "Encode completed successfully!": the 32-bit build
# where 32-bit Wine runs, otherwise the x64 build in a 64-bit prefix (it says
# which). Installs what is missing first (as root on a fresh Debian).
#
# With a display ($DISPLAY), the window shows there: drag a file onto it and
# the terminal follows the status, the progress and the boxes until the window
# is closed. Without one, or with --headless, the demo runs by itself on a
# virtual display (Xvfb, with the small window manager jwm for the caption):
# it ticks "2-Pass encoding", drops the sample file onto the window with a
# real X drag and drop, prints the status texts, the progress and the final
# box as the window shows them, saves screenshots of the idle, busy and done
# window in build/demo, answers the box with OK and ends; exit code 0 once the
# box said "Done". --screenshots does the same and then also saves the idle
# window at 144 DPI.
#
# usage: scripts/run.sh [--headless | --screenshots]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/demo-folder.sh"

usage() { sed -n '2,19s/^# \{0,1\}//p' "$0"; }

mode=auto
shots_at_144dpi=""
for option in "$@"; do
  case $option in
    --headless) [ "$mode" = session ] || mode=headless ;;
    --screenshots) [ "$mode" = session ] || mode=headless; shots_at_144dpi=yes ;;
    --in-virtual-display) mode=session ;; # the second half of a headless run, under xvfb-run
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

fail() {
  echo "run.sh: $*" >&2
  exit 1
}

# The demo by itself, on the virtual display that xvfb-run made, with
# everything built and in place.
session() {
  # Globals: the trap runs after this function has returned.
  work=$(mktemp -d)
  jwm_pid=""
  watch_pid=""
  cleanup() {
    if [ -n "$shots_at_144dpi" ]; then
      # The demo's prefix back at its own DPI.
      wine_run reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 </dev/null || true
    fi
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$watch_pid" ]; then kill "$watch_pid" 2>/dev/null || true; fi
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
  (cd "$demo" && wine_run TolvaneDrop.exe >/dev/null 2>&1 </dev/null &)
  local window
  window=$(timeout 120 xdotool search --sync --onlyvisible --name '^TolvaneDrop v' | head -n 1) ||
    fail "the TolvaneDrop window did not appear within 120 s"
  sleep 1 # let it paint

  # The client area from xwininfo (xdotool counts a frame twice), and the
  # frame around it from its offset inside the frame.
  geometry() { xwininfo -id "$1" | awk -v key="$2" '$0 ~ key {print $NF}'; }
  local x y w h
  x=$(geometry "$window" 'Absolute upper-left X')
  y=$(geometry "$window" 'Absolute upper-left Y')
  w=$(geometry "$window" 'Width')
  h=$(geometry "$window" 'Height')

  # Saves the screen around the given windows, frames included, as a PNG,
  # and prints its path.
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
    echo "screenshot: $out"
  }

  shoot "$demo/screenshot-idle.png" "$window"

  # The watcher reads the window from the Windows side and prints a line for
  # each change; the busy and done screenshots follow its lines. Its exit
  # code says how the encode ended (0: the Done box).
  (
    busy_shot=""
    set +e
    wine_run "$status_watcher" --timeout 60 </dev/null | while IFS= read -r line; do
      echo "$line"
      case $line in
        "progress: "*)
          # A little into the second pass the bar is half full.
          percent=${line#progress: }
          percent=${percent%\%}
          if [ -z "$busy_shot" ] && [ "$percent" -ge 55 ] 2>/dev/null; then
            shoot "$demo/screenshot-busy.png" "$window"
            busy_shot=1
          fi
          ;;
        "box \""*)
          title=${line#box \"}
          title=${title%%\"*}
          box=$(timeout 10 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
          sleep 1 # Wine shows a box a moment after its window manager maps it
          shoot "$demo/screenshot-done.png" "$window" ${box:+"$box"}
          ;;
      esac
    done
    exit "${PIPESTATUS[0]}"
  ) &
  watch_pid=$!

  # Two passes: tick "2-Pass encoding" (at 60, 16 of the client area at 96 DPI).
  xdotool mousemove $((x + 60)) $((y + 16)) click 1
  sleep 0.5
  # The drop frame fills the middle of the window.
  local result
  /usr/bin/python3 "$root/tests/support/drag_files.py" --result "$work/drag.result" --log "$work/drag.log" \
    --to $((x + w / 2)) $((y + h / 2)) "$sample"
  result=$(cat "$work/drag.result")
  if [ "${result%% *}" != accepted ]; then
    fail "the window did not take the drop of \"$sample\" ($result)"
  fi
  echo "dropped: $sample"

  local ended=0
  wait "$watch_pid" || ended=$?
  watch_pid=""
  case $ended in
    0) ;;
    1) fail "the encode ended with the box above, not with Done" ;;
    3) fail "no Done box within 60 s of the start" ;;
    *) fail "the window could not be watched to the end (status_watcher exit code $ended)" ;;
  esac
  wine_run "$status_watcher" --answer </dev/null || fail "the Done box could not be answered"
  echo "answered: OK"

  if [ -n "$shots_at_144dpi" ]; then
    # The idle window at 144 DPI, in a new process (Wine reads the DPI at a
    # program's start) once the first one has gone.
    wineserver -k >/dev/null 2>&1 || true
    start_demo_wine
    wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 </dev/null
    (cd "$demo" && wine_run TolvaneDrop.exe >/dev/null 2>&1 </dev/null &)
    window=$(timeout 120 xdotool search --sync --onlyvisible --name '^TolvaneDrop v' | head -n 1) ||
      fail "the TolvaneDrop window did not appear at 144 DPI"
    sleep 1
    shoot "$demo/screenshot-idle-144dpi.png" "$window"
  fi
  echo "The sample was dropped and encoded to the end; the demo has ended."
}

# The window on the user's display; the terminal follows what it shows.
interactive() {
  echo "Setting up Wine (the first start of a new prefix takes a while)..."
  start_demo_wine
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
  (wine_run "$status_watcher" --follow </dev/null | cat) &
  cd "$demo"
  wine_run TolvaneDrop.exe >/dev/null 2>&1 </dev/null || true
  wait || true
}

if [ "$mode" = session ]; then
  session
  exit 0
fi

bash "$root/scripts/install-deps.sh"

if [ "$mode" = auto ]; then
  if [ -z "${DISPLAY:-}" ]; then
    echo "No display (DISPLAY is not set): running the demo on a virtual display."
    mode=headless
  elif ! xdpyinfo >/dev/null 2>&1; then
    echo "No display (cannot open $DISPLAY): running the demo on a virtual display."
    mode=headless
  fi
fi

echo "The demo runs $demo_kind."
fill_demo_folder

if [ "$mode" = auto ]; then
  interactive
  exit 0
fi

echo "Setting up Wine and running the demo on a virtual display..."
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash "$0" --in-virtual-display ${shots_at_144dpi:+--screenshots} </dev/null
