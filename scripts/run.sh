#!/usr/bin/env bash
# Builds TolvaneDrop for Windows and starts it under Wine on $DISPLAY, in
# build/demo beside a stand-in encoder that plays a realistic encode (two
# passes when "2-Pass encoding" is ticked), so that a file dragged onto the
# window runs to "Encode completed successfully!". Installs what is missing
# first (as root on a fresh Debian). Without a display, scripts/screenshots.sh
# runs the same demo on a virtual one and saves screenshots of it.
#
# usage: scripts/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/demo-folder.sh"

usage() { sed -n '2,9s/^# \{0,1\}//p' "$0"; }

case "${1:-}" in
  "") ;;
  -h|--help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac

no_display() {
  cat >&2 <<EOF
run.sh: no X display to show the window on ($1).
  Run it from a terminal of a desktop session, log in with "ssh -X" so that
  DISPLAY is set, or use "scripts/screenshots.sh" for screenshots of a run
  on a virtual display.
EOF
  exit 1
}

if [ -z "${DISPLAY:-}" ]; then
  no_display "DISPLAY is not set"
fi

bash "$root/scripts/install-deps.sh"

if ! xdpyinfo >/dev/null 2>&1; then
  no_display "cannot open $DISPLAY"
fi

fill_demo_folder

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
cd "$demo"
wine TolvaneDrop.exe >/dev/null 2>&1 </dev/null || true
