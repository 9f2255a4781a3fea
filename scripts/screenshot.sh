#!/usr/bin/env bash
# Review aid: builds if needed, starts the window under a virtual X server,
# validates a shipped example from it and saves pictures of the window: at
# rest, after the run and at its minimum size (repouso.png, resultado.png,
# minimo.png in build/screenshots/, or the folder given as $1). test.sh runs
# it, so every test run leaves the pictures of the window it tested.
# Usage: scripts/screenshot.sh [folder] [kind 0..3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=${1:-$build/screenshots}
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
mkdir -p "$out"
out_abs=$(cd "$out" && pwd)
rm -f "$out_abs"/{repouso,resultado,minimo}.png
# The hidden --demo-run switch fills the window, presses "Criticar" and, with
# --grab-dir, saves the pictures and quits.
unset QT_QPA_PLATFORM
timeout 60 xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  "$bin/qvd" --demo-run "$kind" "$bin/examples/${active[$kind]}.DBF" \
  "$bin/examples/${exits[$kind]}.DBF" --grab-dir "$out_abs"
for p in repouso resultado minimo; do
  [ -s "$out_abs/$p.png" ] || { echo "screenshot.sh: no picture $p.png was taken" >&2; exit 1; }
done
echo "$out_abs/{repouso,resultado,minimo}.png (${tables[$kind]})"
