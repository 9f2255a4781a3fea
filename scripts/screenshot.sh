#!/usr/bin/env bash
# Review aid: builds if needed, starts the window under a virtual X server,
# validates a shipped example from it and saves a picture of the window with
# its report in build/screenshot.png (or the file given as $1).
# Usage: scripts/screenshot.sh [out.png] [kind 0..3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=${1:-$build/screenshot.png}
kind=${2:-0}
tables=(SOB MOR INV REN)
active=(AT_SOB AT_MOR AT_INV BE_REN)
exits=(SA_SOB SA_MOR SA_INV SB_REN)

if [ ! -x "$build/bin/qvd" ] || [ ! -f "$build/bin/examples/${active[$kind]}.DBF" ]; then
  scripts/setup.sh base qt
  scripts/build.sh
fi
command -v xvfb-run >/dev/null || scripts/setup.sh qt

bin=$(cd "$build/bin" && pwd)
mkdir -p "$(dirname "$out")"
out_abs=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
rm -f "$out_abs"
# The hidden --demo-run switch fills the window, presses "Criticar" and, with
# --grab, saves the window once the run has ended and quits.
unset QT_QPA_PLATFORM
timeout 60 xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  "$bin/qvd" --demo-run "$kind" "$bin/examples/${active[$kind]}.DBF" \
  "$bin/examples/${exits[$kind]}.DBF" --grab "$out_abs"
[ -s "$out_abs" ] || { echo "screenshot.sh: no picture was taken" >&2; exit 1; }
echo "$out_abs (${tables[$kind]})"
