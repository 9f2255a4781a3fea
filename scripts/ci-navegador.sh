#!/usr/bin/env bash
# The service's pages in a real browser (tests/browser/test_pagina.py):
# headless Chromium driven by Selenium against a qvd-servidor started on a
# free loopback port, the shipped examples of every kind sent through the
# form with JavaScript and without it, each result checked against
# qvd-critica on the same files. Screenshots of the pages at 1280x900 and
# 390x844 go to $BUILD_DIR/screenshots/servidor-*.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh base browser

BUILD_DIR=${BUILD_DIR:-build}
if [ ! -x "$BUILD_DIR/bin/qvd-servidor" ] || [ ! -x "$BUILD_DIR/bin/qvd-critica" ]; then
  BUILD_DIR="$BUILD_DIR" scripts/build.sh
fi
# Debian's Python, whose python3-selenium the setup installed (a python3
# earlier on the PATH may lack it).
/usr/bin/python3 tests/browser/test_pagina.py --bin "$BUILD_DIR/bin" --saida "$BUILD_DIR/screenshots"
