#!/usr/bin/env bash
# The service from outside, on the loopback only: qvd-servidor started on
# 127.0.0.1 port 0 and driven by tests/server/servidor_api.py (every kind,
# clean and faulty files, the bad requests, 413, 503, the receipt's check,
# 200 uploads from 50 clients beside 50 slow ones, the server's peak memory,
# the results' expiry, the stop on SIGTERM). Reuses the native build in
# ${BUILD_DIR:-build}, building it only when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# python3 comes with the browser group.
scripts/setup.sh base browser
build=${BUILD_DIR:-build}
[ -f "$build/CMakeCache.txt" ] || BUILD_DIR=$build scripts/build.sh
cmake --build "$build" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" \
  --target qvd-servidor qvd-critica qvd-gera qvd_catalog_files qvd_example_files >/dev/null
python3 tests/server/servidor_api.py "$build/bin"
