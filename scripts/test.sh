#!/usr/bin/env bash
# Sets up, builds and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh base qt
scripts/build.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The regional-format tests want a few real locales; build them into the
# build folder rather than touching the system's locale set.
locdir="${BUILD_DIR:-build}/locales"
mkdir -p "$locdir"
for loc in pt_BR en_US de_DE fr_FR; do
  [ -d "$locdir/$loc.UTF-8" ] || localedef -i "$loc" -f UTF-8 "$locdir/$loc.UTF-8" >/dev/null 2>&1 || true
done
export LOCPATH="$PWD/$locdir"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
