#!/usr/bin/env bash
# Sets up, builds and validates a shipped example submission, printing its report.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh base qt
# Keep the build's chatter out of the way of the report; show it if the build fails.
log=$(mktemp)
if ! scripts/build.sh >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
bin=${BUILD_DIR:-build}/bin
set +e
"$bin/qvd-critica" --tipo sobrevivencia \
  --ativos "$bin/examples/AT_SOB.DBF" --saidas "$bin/examples/SA_SOB.DBF"
status=$?
set -e
# 1 means the run completed with findings, which the examples are built to have.
[ "$status" -le 1 ] || exit "$status"
