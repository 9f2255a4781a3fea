#!/usr/bin/env bash
# Line and branch coverage of the whole native suite. With a build folder
# built with QVD_COVERAGE (gcc's --coverage) whose suite has run, prints the
# totals and a line per source folder; with no such folder given, builds one
# into build-cov (or BUILD_DIR) and runs the suite first. Sets no threshold:
# the numbers are for reading. An HTML page per file is left in
# <build>/coverage/ for the lines themselves.
# Usage: scripts/coverage.sh [--summary-only BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh base qt coverage

if [ "${1:-}" = "--summary-only" ]; then
  BUILD_DIR=$2
else
  BUILD_DIR=${BUILD_DIR:-build-cov}
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVD_COVERAGE=ON >/dev/null
  cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}"
  find "$BUILD_DIR" -name '*.gcda' -delete
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} ctest --test-dir "$BUILD_DIR" -j"${JOBS:-$(nproc)}" \
    --output-on-failure >/dev/null
fi

# The shipped code: the tests, the fuzz harness and the benchmarks measure
# it, they are not measured.
filters=()
for d in base platform dbf validation listing catalog cli app examples; do filters+=(--filter "$PWD/$d/"); done
mkdir -p "$BUILD_DIR/coverage"
# Branches the compiler adds for exceptions' clean-up, and those it proves
# never taken, are no branches of the source.
gcovr --root . --object-directory "$BUILD_DIR" "${filters[@]}" --exclude-directories "$BUILD_DIR/CMakeFiles" \
  --exclude-throw-branches --exclude-unreachable-branches -j"${JOBS:-$(nproc)}" \
  --json "$BUILD_DIR/coverage/coverage.json" --html-details "$BUILD_DIR/coverage/index.html" \
  --print-summary >"$BUILD_DIR/coverage/summary.txt" 2>"$BUILD_DIR/coverage/gcovr.log"
echo "== coverage of the shipped code by the whole suite"
grep -E '^(lines|branches):' "$BUILD_DIR/coverage/summary.txt"
echo "== by folder (lines, branches)"
python3 - "$BUILD_DIR/coverage/coverage.json" <<'EOF'
import json, sys
data = json.load(open(sys.argv[1]))
folders = {}
for f in data["files"]:
    folder = f["file"].split("/")[0]
    t = folders.setdefault(folder, [0, 0, 0, 0])
    for line in f["lines"]:
        if line.get("gcovr/noncode"):
            continue
        t[0] += 1
        t[1] += line["count"] > 0
        for b in line["branches"]:
            t[2] += 1
            t[3] += b["count"] > 0
def pct(a, b):
    return f"{100.0 * a / b:5.1f}%" if b else "    -"
for folder in sorted(folders):
    lines, hit, branches, taken = folders[folder]
    print(f"  {folder:12} {pct(hit, lines)} of {lines:6} lines   {pct(taken, branches)} of {branches:6} branches")
EOF
