#!/usr/bin/env bash
# End-to-end benchmark: qvd-critica validating generated submissions, side by
# side with the machine's limit (a byte scan of the same files in 1 MiB blocks)
# and a peer (shapelib reading every field of every record).
#
# Usage: scripts/bench.sh [--micro] [--runs N] [--kind KIND] [--sizes "N1 N2 ..."]
#   --micro   also run the Google Benchmark micro-benchmarks (qvd-micro)
# Environment: BUILD_DIR (default build-bench), DATA_DIR (default bench/data).
#
# Data are made once per kind and size with qvd-gera and kept under bench/data
# (ignored by git); they are made again when the shipped catalogue changes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=5
kind=sobrevivencia
sizes="1000000 5000000"
micro=0
while [ $# -gt 0 ]; do
  case "$1" in
    --micro) micro=1 ;;
    --runs) runs=$2; shift ;;
    --kind) kind=$2; shift ;;
    --sizes) sizes=$2; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
  shift
done
case "$runs" in ''|*[!0-9]*|0) echo "bench.sh: --runs wants a positive number" >&2; exit 2 ;; esac

scripts/setup.sh base bench
build=${BUILD_DIR:-build-bench}
data=${DATA_DIR:-bench/data}
case "$data" in /*) ;; *) data=$root/$data ;; esac
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVD_BUILD_BENCH=ON \
  -DQVD_BUILD_TESTS=OFF -DQVD_BUILD_APP=OFF >/dev/null
targets=(qvd-critica qvd-gera qvd-bytescan qvd-shp-peer qvd-runmeasure)
[ "$micro" -eq 1 ] && targets+=(qvd-micro)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
bin=$root/$build/bin

# Table names of each kind, as the generator writes them.
case "$kind" in
  sobrevivencia) at=AT_SOB st=SA_SOB ;;
  morte)         at=AT_MOR st=SA_MOR ;;
  invalidez)     at=AT_INV st=SA_INV ;;
  renda)         at=BE_REN st=SB_REN ;;
  *) echo "bench.sh: unknown kind '$kind'" >&2; exit 2 ;;
esac

# The data must match the catalogue they are validated against.
catalog_sum=$(cat "$bin/tabelas.dbf" "$bin/anexos.dbf" "$bin/DadosOrn.DBF" | sha256sum | cut -c1-16)

datadir_for() { echo "$data/$kind-$1"; }
for n in $sizes; do
  d=$(datadir_for "$n")
  if [ ! -f "$d/stamp" ] || [ "$(cat "$d/stamp")" != "$catalog_sum" ]; then
    echo "Making $n records of $kind in $d ..." >&2
    rm -rf "$d"
    mkdir -p "$d"
    "$bin/qvd-gera" --tipo "$kind" --registros "$n" --semente 1 --taxa-falhas 0.01 \
      --saida "$d" >/dev/null
    echo "$catalog_sum" >"$d/stamp"
  fi
done

have_time=0
[ -x /usr/bin/time ] && /usr/bin/time -v true >/dev/null 2>&1 && have_time=1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
results=$tmp/results   # lines: config program wall_s rss_kib cpu_s

# One timed run: wall time from qvd-runmeasure; peak RSS from /usr/bin/time -v
# when the machine has it, from the wrapper's getrusage otherwise.
measure() {
  local config=$1 prog=$2; shift 2
  local err=$tmp/err status=0
  if [ "$have_time" -eq 1 ]; then
    /usr/bin/time -v -o "$tmp/time" "$bin/qvd-runmeasure" -- "$@" 2>"$err" || status=$?
  else
    "$bin/qvd-runmeasure" -- "$@" 2>"$err" || status=$?
  fi
  local line wall cpu rss
  line=$(grep '^wall_s=' "$err" | tail -1)
  wall=${line#wall_s=}; wall=${wall%% *}
  cpu=${line#*cpu_s=}; cpu=${cpu%% *}
  rss=${line#*maxrss_kib=}; rss=${rss%% *}
  if [ "$have_time" -eq 1 ]; then
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tmp/time")
  fi
  # qvd-critica answers 1 when the run completed with findings, which the
  # generated data are made to have; anything above is a failed run.
  if [ "$status" -gt 1 ]; then
    echo "bench.sh: '$*' failed with status $status:" >&2
    cat "$err" >&2
    exit 1
  fi
  echo "$config $prog $wall $rss $cpu" >>"$results"
}

# Configurations: the active file alone (the figure the targets speak of)
# and the whole submission (active and exits files).
configs=()
declare -A fa fs records bytes   # active path, exits path (empty: none)
for n in $sizes; do
  d=$(datadir_for "$n")
  a=$d/$at.DBF s=$d/$st.DBF
  for f in "$a" "$s"; do
    [ -f "$f" ] || { echo "bench.sh: the generator made no $f" >&2; exit 1; }
  done
  configs+=("active-$n" "both-$n")
  fa[active-$n]=$a fs[active-$n]=
  fa[both-$n]=$a fs[both-$n]=$s
done
# The files of a configuration into F, and qvd-critica's arguments into C, as
# arrays, so paths are passed whole whatever they hold.
set_files() { F=("${fa[$1]}"); if [ -n "${fs[$1]}" ]; then F+=("${fs[$1]}"); fi; }
set_critica() {
  C=(--tipo "$kind" --ativos "${fa[$1]}")
  if [ -n "${fs[$1]}" ]; then C+=(--saidas "${fs[$1]}"); fi
}
header_records() { od -An -t u4 -j4 -N4 "$1" | tr -d ' '; }
for c in "${configs[@]}"; do
  r=0 b=0
  set_files "$c"
  for f in "${F[@]}"; do
    r=$((r + $(header_records "$f")))
    b=$((b + $(stat -c %s "$f")))
  done
  records[$c]=$r
  bytes[$c]=$b
done

# A first pass warms the page cache and checks that every program runs.
for c in "${configs[@]}"; do
  set_files "$c"
  set_critica "$c"
  "$bin/qvd-critica" "${C[@]}" >"$tmp/report.txt" || [ $? -le 1 ] || {
    echo "bench.sh: qvd-critica failed on $c" >&2; exit 1; }
  if grep -q 'Arquivo de Ativos vazio' "$tmp/report.txt"; then
    echo "bench.sh: the active file of $c was not validated (stale data? rm -rf $data)" >&2
    exit 1
  fi
  "$bin/qvd-bytescan" "${F[@]}" >/dev/null
  "$bin/qvd-shp-peer" "${F[@]}" >/dev/null
done
: >"$results"
load_before=$(cut -d' ' -f1 /proc/loadavg)

# Interleaved, so that a slow moment of the machine hits every program alike.
for ((i = 1; i <= runs; i++)); do
  echo "run $i/$runs ..." >&2
  for c in "${configs[@]}"; do
    set_files "$c"
    set_critica "$c"
    measure "$c" qvd-critica "$bin/qvd-critica" "${C[@]}"
    measure "$c" bytescan "$bin/qvd-bytescan" "${F[@]}"
    measure "$c" shapelib "$bin/qvd-shp-peer" "${F[@]}"
  done
done

median() { sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else printf "%.6f\n", (v[NR/2]+v[NR/2+1])/2}'; }

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo
echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, $(uname -sr); $(date -u '+%Y-%m-%d %H:%M UTC');" \
  "load average $load_before before, $(cut -d' ' -f1 /proc/loadavg) after"
echo "Kind $kind, median of $runs interleaved runs, warm page cache; ratio = time / byte-scan time"
echo "(wall clock, and user+system CPU, which a busy machine disturbs less)."
echo
printf '| %-14s | %-11s | %9s | %7s | %7s | %10s | %6s | %8s | %10s | %9s |\n' \
  files program records "wall s" "CPU s" "records/s" "MB/s" "peak RSS" "ratio wall" "ratio CPU"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' ---------------- ------------- ----------- \
  --------- --------- ------------ -------- ---------- ------------ -----------
for c in "${configs[@]}"; do
  base=$(awk -v c="$c" '$1==c && $2=="bytescan" {print $3}' "$results" | median)
  basecpu=$(awk -v c="$c" '$1==c && $2=="bytescan" {print $5}' "$results" | median)
  for p in qvd-critica bytescan shapelib; do
    t=$(awk -v c="$c" -v p="$p" '$1==c && $2==p {print $3}' "$results" | median)
    u=$(awk -v c="$c" -v p="$p" '$1==c && $2==p {print $5}' "$results" | median)
    rss=$(awk -v c="$c" -v p="$p" '$1==c && $2==p {print $4}' "$results" | sort -n | tail -1)
    awk -v c="$c" -v p="$p" -v t="$t" -v u="$u" -v b="$base" -v bu="$basecpu" -v r="${records[$c]}" \
        -v by="${bytes[$c]}" -v rss="$rss" 'BEGIN {
      printf "| %-14s | %-11s | %9d | %7.3f | %7.3f | %10.0f | %6.0f | %4.1f MiB | %10.2f | %9.2f |\n",
             c, p, r, t, u, r / t, by / t / 1e6, rss / 1024, t / b, (bu > 0 ? u / bu : 0) }'
  done
done

if [ "$micro" -eq 1 ]; then
  echo
  "$bin/qvd-micro" --benchmark_min_time=0.2
fi
