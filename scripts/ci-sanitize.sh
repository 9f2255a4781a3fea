#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan (QVD_SANITIZE) into
# build-asan (or BUILD_DIR) and runs every test suite; any sanitizer report
# fails its test. It is the checking build too (QVD_PLAN_CHECK): every record
# the rule plan judges, in the suites and in the runs over the examples and
# generated submissions that follow them, is judged again by the general
# checks, and a difference stops the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh base qt

BUILD_DIR=${BUILD_DIR:-build-asan}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVD_SANITIZE=ON -DQVD_PLAN_CHECK=ON >/dev/null
cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}"

# fontconfig, loaded by Qt for the window's tests, keeps a cache it never
# frees; that is its own business, not a leak of ours.
supp=$(cd "$BUILD_DIR" && pwd)/lsan.supp
printf 'leak:libfontconfig.so\n' >"$supp"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$supp:print_suppressions=0}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"${JOBS:-$(nproc)}"
scripts/plan-check-runs.sh "$BUILD_DIR/bin"
