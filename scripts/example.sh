#!/usr/bin/env bash
# Sets up, builds and validates a shipped example submission, printing its report.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh base qt
scripts/build.sh
bin=${BUILD_DIR:-build}/bin
set +e
"$bin/qvd-critica" --tipo sobrevivencia \
  --ativos "$bin/examples/AT_SOB.DBF" --saidas "$bin/examples/SA_SOB.DBF"
status=$?
set -e
# 1 means the run completed with findings, which the examples are built to have.
[ "$status" -le 1 ] || exit "$status"
