#!/usr/bin/env bash
# Validates the shipped examples and generated submissions of every kind, at
# fault rates 0, 0.01, 0.05, 0.5 and 1, with the programs of a checking build
# (QVD_PLAN_CHECK): there every record the rule plan judges is judged again by
# the general checks, and the first difference stops qvd-critica. Each
# submission runs without a listing and with one (findings compared too), on
# one thread and on three. Fails on any difference or crash.
# Usage: scripts/plan-check-runs.sh BIN_DIR [RECORDS]
set -euo pipefail
bin=$(cd "$1" && pwd)
records=${2:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

kinds=(sobrevivencia morte invalidez renda)
declare -A at=([sobrevivencia]=AT_SOB [morte]=AT_MOR [invalidez]=AT_INV [renda]=BE_REN)
declare -A sa=([sobrevivencia]=SA_SOB [morte]=SA_MOR [invalidez]=SA_INV [renda]=SB_REN)

runs=0
check() {  # label folder kind
  local label=$1 dir=$2 k=$3
  for threads in 1 3; do
    for listed in no yes; do
      local args=(--tipo "$k" --ativos "$dir/${at[$k]}.DBF" --saidas "$dir/${sa[$k]}.DBF" --threads "$threads")
      [ "$listed" = yes ] && args+=(--detalhes "$work/detalhes.jsonl")
      local status=0
      "$bin/qvd-critica" "${args[@]}" >"$work/out" 2>"$work/err" || status=$?
      runs=$((runs + 1))
      # 0 and 1 are a run's own answers (1: it found faults or an error).
      if [ "$status" -gt 1 ] || grep -q 'divergem' "$work/err"; then
        echo "plan-check-runs: $label, $threads thread(s), listing $listed: exit $status" >&2
        cat "$work/err" >&2
        exit 1
      fi
    done
  done
}

for k in "${kinds[@]}"; do check "example $k" "$bin/examples" "$k"; done
for k in "${kinds[@]}"; do
  for rate in 0 0.01 0.05 0.5 1; do
    d=$work/$k-$rate
    mkdir -p "$d"
    "$bin/qvd-gera" --tipo "$k" --registros "$records" --semente 11 --taxa-falhas "$rate" --saida "$d" >/dev/null
    check "generated $k, fault rate $rate" "$d" "$k"
  done
done
echo "plan-check-runs: $runs runs, the plan and the general checks alike on every record"
