#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan into
# build-fuzz (or BUILD_DIR) and runs all four at once, each for FUZZ_SECONDS
# (default 60) from its seed corpus. Fails when any target reports a finding;
# the input that caused it is kept under <build>/fuzz-run/findings/<target>/
# and can be replayed by the target itself or by its g++ replay program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh base fuzz

BUILD_DIR=${BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
targets=(table company_list run_input run_catalog)

# The checking build: the whole-run targets compare the rule plan with the
# general checks on every record they walk.
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQVD_BUILD_FUZZ=ON -DQVD_SANITIZE=ON -DQVD_PLAN_CHECK=ON -DQVD_BUILD_TESTS=OFF -DQVD_BUILD_APP=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" --target qvd_make_corpus "${targets[@]/#/fuzz_}"

bin=$BUILD_DIR/bin
work=$BUILD_DIR/fuzz-run
"$bin/qvd_make_corpus" "$work/seeds" >/dev/null
# The files each input turns into; every process makes its own folder here.
export QVD_FUZZ_SCRATCH=$work/scratch
rm -rf "$QVD_FUZZ_SCRATCH"
mkdir -p "$QVD_FUZZ_SCRATCH"

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/corpus/$t" "$work/findings/$t"
  # The first folder collects what the run finds; the seeds are only read.
  "$bin/fuzz_$t" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings/$t/" -dict="$work/seeds/$t.dict" \
    "$work/corpus/$t" "$work/seeds/$t" >"$work/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$' || true)
    echo "fuzz_$t: no finding in ${runs:-?} executions ($(( ${runs:-0} / FUZZ_SECONDS )) a second)"
  else
    status=1
    echo "fuzz_$t: FINDING (log $work/$t.log, input under $work/findings/$t/)"
    grep -E 'ERROR|SUMMARY|finding:|Test unit written' "$work/$t.log" | head -20 || true
  fi
done
rm -rf "$QVD_FUZZ_SCRATCH"
exit "$status"
