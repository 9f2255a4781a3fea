#!/usr/bin/env bash
# End-to-end benchmark: qvd-critica validating generated submissions, side by
# side with the machine's limit (a byte scan of the same files in 1 MiB blocks)
# and a peer (shapelib reading every field of every record).
#
# Usage: scripts/bench.sh [--kind KIND|all] [--sizes "N1 N2 ..."] [--threads "T1 T2 ..."]
#                         [--pairs N] [--rounds N] [--sequential-rounds] [--peer-runs N] [--cpus LIST]
#                         [--callgrind] [--micro]
#   --kind       sobrevivencia, morte, invalidez, renda, or all (default all)
#   --threads    qvd-critica --threads values to time, beside one thread (default "1 8")
#   --pairs      validator/byte-scan pairs per round and configuration (default 15)
#   --rounds     rounds, each a median of its own pairs (default 3); the rounds take
#                turns pair by pair, each sampling the whole run
#   --sequential-rounds  run each round whole after the other instead
#   --peer-runs  runs of the shapelib peer per configuration (default 3; 0 none)
#   --cpus       pin every timed program to these CPUs with taskset (e.g. 3)
#   --callgrind  also count instructions per record with callgrind (100,000 records)
#   --micro      also run the Google Benchmark micro-benchmarks (qvd-micro)
#   --receipt-runs N  timed runs per line of the receipt's table (default 5; 0 none):
#                a run with --comprovante against the plain run and against hashing
#                the larger input alone with the same library (openssl dgst), on one
#                thread and with each --threads value; sha256sum's time for reference
#   --batch "N1 N2 ..."  also time qvd-lote on batches of N generated submissions
#                (kinds in turn, each its own seed) against the sum of the single runs
#                (qvd-critica writing the same four outputs, one process each, with the
#                same threads) divided by the workers, and give its peak memory
#   --batch-records N  records in each file of a batch's submission (default 20000)
#   --batch-workers N  qvd-lote --trabalhos (default 4); threads per run as qvd-lote
#                gives them: max(1, processors / workers)
#   --batch-only  the batch's table alone
#   --service-runs N  timed uploads per line of the service's table (default 5; 0 none):
#                qvd-servidor on the loopback with 10,000 and 1,000,000 records of
#                survival: requests per second, the upload's rate, the time from the
#                upload's last byte to the answer's last byte against qvd-critica
#                --json --comprovante --detalhes on the same files on disk
# Environment: BUILD_DIR (default build-bench), DATA_DIR (default bench/data).
#
# Data are made once per kind and size with qvd-gera and kept under bench/data
# (ignored by git); they are made again when the shipped catalogue changes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

pairs=15
rounds=3
peer_runs=3
kinds=all
sizes="1000000 5000000"
cpus=
threads_list="1 8"
callgrind=0
micro=0
sequential=0
receipt_runs=5
batch_sizes=
batch_records=20000
batch_workers=4
batch_only=0
service_runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --micro) micro=1 ;;
    --sequential-rounds) sequential=1 ;;
    --callgrind) callgrind=1 ;;
    --pairs) pairs=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --peer-runs) peer_runs=$2; shift ;;
    --receipt-runs) receipt_runs=$2; shift ;;
    --batch) batch_sizes=$2; shift ;;
    --batch-records) batch_records=$2; shift ;;
    --batch-workers) batch_workers=$2; shift ;;
    --batch-only) batch_only=1 ;;
    --service-runs) service_runs=$2; shift ;;
    --kind) kinds=$2; shift ;;
    --sizes) sizes=$2; shift ;;
    --cpus) cpus=$2; shift ;;
    --threads) threads_list=$2; shift ;;
    -h|--help) sed -n '2,35p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
  shift
done
for v in "$pairs" "$rounds"; do
  case "$v" in ''|*[!0-9]*|0) echo "bench.sh: --pairs and --rounds want a positive number" >&2; exit 2 ;; esac
done
case "$peer_runs" in ''|*[!0-9]*) echo "bench.sh: --peer-runs wants a number" >&2; exit 2 ;; esac
case "$receipt_runs" in ''|*[!0-9]*) echo "bench.sh: --receipt-runs wants a number" >&2; exit 2 ;; esac
case "$service_runs" in ''|*[!0-9]*) echo "bench.sh: --service-runs wants a number" >&2; exit 2 ;; esac
[ "$kinds" = all ] && kinds="sobrevivencia morte invalidez renda"
# The validator's variants: one thread always (the one-thread targets), and
# each other thread count asked for.
variants=(qvd-critica)
for t in $threads_list; do
  case "$t" in ''|*[!0-9]*|0) echo "bench.sh: --threads wants positive numbers" >&2; exit 2 ;; esac
  [ "$t" -gt 1 ] && variants+=("critica-${t}t")
done
threads_of() { case "$1" in qvd-critica) echo 1 ;; *) t=${1#critica-}; echo "${t%t}" ;; esac; }

groups=(base bench)
[ "$callgrind" -eq 1 ] && groups+=(profile)
scripts/setup.sh "${groups[@]}"
build=${BUILD_DIR:-build-bench}
data=${DATA_DIR:-bench/data}
case "$data" in /*) ;; *) data=$root/$data ;; esac
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVD_BUILD_BENCH=ON \
  -DQVD_BUILD_TESTS=OFF -DQVD_BUILD_APP=OFF >/dev/null
# The catalogue files are what qvd-critica validates against and what the
# data are stamped with; a fresh build folder has none until they are built.
targets=(qvd_catalog_files qvd-critica qvd-gera qvd-bytescan qvd-runmeasure)
[ -n "$batch_sizes" ] && targets+=(qvd-lote)
peer=0
if [ "$peer_runs" -gt 0 ]; then targets+=(qvd-shp-peer); peer=1; fi
[ "$micro" -eq 1 ] && targets+=(qvd-micro)
[ "$service_runs" -gt 0 ] && targets+=(qvd-servidor)
cmake --build "$build" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target "${targets[@]}" >/dev/null
bin=$root/$build/bin
for f in tabelas.dbf anexos.dbf DadosOrn.DBF; do
  [ -f "$bin/$f" ] || { echo "bench.sh: the build made no $bin/$f" >&2; exit 1; }
done

pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

# Table names of each kind, as the generator writes them.
tables_of() {
  "$bin/qvd-gera" --tipo "$1" --tabelas 2>/dev/null || { echo "bench.sh: unknown kind '$1'" >&2; exit 2; }
}
for k in $kinds; do tables_of "$k" >/dev/null; done

# The data must match the catalogue they are validated against.
catalog_sum=$(cat "$bin/tabelas.dbf" "$bin/anexos.dbf" "$bin/DadosOrn.DBF" | sha256sum | cut -c1-16)

make_data() {  # kind records -> folder
  local d=$data/$1-$2
  if [ ! -f "$d/stamp" ] || [ "$(cat "$d/stamp")" != "$catalog_sum" ]; then
    echo "Making $2 records of $1 in $d ..." >&2
    rm -rf "$d"
    mkdir -p "$d"
    "$bin/qvd-gera" --tipo "$1" --registros "$2" --semente 1 --taxa-falhas 0.01 \
      --saida "$d" >/dev/null
    echo "$catalog_sum" >"$d/stamp"
  fi
  echo "$d"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
header_records() { od -An -t u4 -j4 -N4 "$1" | tr -d ' '; }

# The batch: qvd-lote on N submissions against N single runs of qvd-critica
# writing the same four outputs, one after the other; the bound is the sum
# of the single runs divided by the workers, times 1.25. The peak memory is
# qvd-lote's whole process (its workers are threads), which must not grow
# with N.
if [ -n "$batch_sizes" ]; then
  # The processors this process may use (nproc honours the affinity mask,
  # as qvd-lote does); --cpus pins both sides to its list.
  procs=$(nproc)
  [ -n "$cpus" ] && procs=$(taskset -c "$cpus" nproc)
  batch_threads=$(( procs / batch_workers )); [ "$batch_threads" -ge 1 ] || batch_threads=1
  all_kinds=(sobrevivencia morte invalidez renda)
  echo
  echo "Batch: $batch_records records in each file, --trabalhos $batch_workers, --threads $batch_threads ($procs processors)"
  printf '| %12s | %9s | %12s | %12s | %10s | %10s | %9s | %-6s |\n' submissions records "single s" "single/W s" \
    "qvd-lote s" "ratio" "peak MiB" "within"
  printf '|%s|%s|%s|%s|%s|%s|%s|%s|\n' -------------- ----------- -------------- -------------- ------------ \
    ------------ ----------- --------
  for n in $batch_sizes; do
    # The submissions are made once, in a pool of their own; a batch of N is
    # the pool's first N, hard-linked into a root of its own.
    pool=$data/lote-$batch_records/pool
    if [ "$(cat "$pool/stamp" 2>/dev/null || true)" != "$catalog_sum" ]; then
      rm -rf "$pool"
      mkdir -p "$pool"
      echo "$catalog_sum" >"$pool/stamp"
    fi
    i=0
    while [ "$i" -lt "$n" ]; do
      f=$(printf '%s/e%04d' "$pool" "$i")
      if [ ! -f "$f/done" ]; then
        [ "$i" -eq 0 ] || [ -f "$(printf '%s/e%04d' "$pool" $((i - 1)))/done" ] ||
          echo "Making submissions $i to $((n - 1)) of $batch_records records in $pool ..." >&2
        rm -rf "$f"
        "$bin/qvd-gera" --tipo "${all_kinds[$((i % 4))]}" --registros "$batch_records" --semente $((i + 1)) \
          --taxa-falhas 0.01 --quieto --saida "$f"
        : >"$f/done"
      fi
      i=$((i + 1))
    done
    d=$data/lote-$batch_records/n$n/envios
    rm -rf "$data/lote-$batch_records/n$n"
    mkdir -p "$d"
    i=0
    while [ "$i" -lt "$n" ]; do
      f=$(printf 'e%04d' "$i")
      mkdir "$d/$f"
      ln "$pool/$f"/*.DBF "$d/$f/"
      i=$((i + 1))
    done
    records_total=0
    # The single runs, warmed by a first pass over the files.
    cat "$d"/*/*.DBF >/dev/null
    single=0
    for f in "$d"/e*; do
      set -- "$f"/*.DBF
      case "$(basename "$1")" in AT_SOB.DBF) k=0 ;; AT_MOR.DBF) k=1 ;; AT_INV.DBF) k=2 ;; BE_REN.DBF) k=3 ;; *) k=x ;; esac
      [ "$k" != x ] || { echo "bench.sh: $f holds no known pair" >&2; exit 1; }
      o=$tmp/single
      mkdir -p "$o"
      status=0
      "${pin[@]}" "$bin/qvd-runmeasure" -- "$bin/qvd-critica" --tipo "$k" --threads "$batch_threads" --ativos "$1" \
        --saidas "$2" --catalogo "$bin" --relatorio "$o/relatorio.txt" --json "$o/resumo.json" \
        --detalhes "$o/ocorrencias.csv" --comprovante "$o/comprovante.json" >/dev/null 2>"$tmp/err" || status=$?
      [ "$status" -le 1 ] || { echo "bench.sh: qvd-critica failed on $f" >&2; cat "$tmp/err" >&2; exit 1; }
      line=$(grep '^wall_s=' "$tmp/err" | tail -1); w=${line#wall_s=}; w=${w%% *}
      single=$(awk -v a="$single" -v b="$w" 'BEGIN {printf "%.6f", a + b}')
      records_total=$((records_total + $(header_records "$1") + $(header_records "$2")))
    done
    rm -rf "$tmp/lote"
    status=0
    "${pin[@]}" "$bin/qvd-runmeasure" -- "$bin/qvd-lote" --trabalhos "$batch_workers" --threads "$batch_threads" \
      --catalogo "$bin" --saida "$tmp/lote" "$d" >/dev/null 2>"$tmp/err" || status=$?
    [ "$status" -le 1 ] || { echo "bench.sh: qvd-lote failed with status $status" >&2; cat "$tmp/err" >&2; exit 1; }
    line=$(grep '^wall_s=' "$tmp/err" | tail -1)
    w=${line#wall_s=}; w=${w%% *}
    rss=${line#*maxrss_kib=}; rss=${rss%% *}
    awk -v n="$n" -v r="$records_total" -v s="$single" -v wk="$batch_workers" -v b="$w" -v m="$rss" 'BEGIN {
      per = s / wk; printf "| %12d | %9d | %12.2f | %12.2f | %10.2f | %10.3f | %9.1f | %-6s |\n",
        n, r, s, per, b, b / per, m / 1024, (b <= 1.25 * per ? "yes" : "NO") }'
    rm -rf "$tmp/lote" "$tmp/single" "$data/lote-$batch_records/n$n"
  done
  [ "$batch_only" -eq 1 ] && exit 0
fi
results=$tmp/results   # lines: round pair config program wall_s rss_kib cpu_s

# One timed run through qvd-runmeasure (fork and exec by argument vector):
# wall time, user+system CPU time and peak RSS of the child.
measure() {
  local round=$1 pair=$2 config=$3 prog=$4; shift 4
  local err=$tmp/err status=0
  "${pin[@]}" "$bin/qvd-runmeasure" -- "$@" 2>"$err" || status=$?
  local line wall cpu rss
  line=$(grep '^wall_s=' "$err" | tail -1)
  wall=${line#wall_s=}; wall=${wall%% *}
  cpu=${line#*cpu_s=}; cpu=${cpu%% *}
  rss=${line#*maxrss_kib=}; rss=${rss%% *}
  # qvd-critica answers 1 when the run completed with findings, which the
  # generated data are made to have; anything above is a failed run.
  if [ "$status" -gt 1 ]; then
    echo "bench.sh: '$*' failed with status $status:" >&2
    cat "$err" >&2
    exit 1
  fi
  echo "$round $pair $config $prog $wall $rss $cpu" >>"$results"
}

# Configurations, per kind and size: the active file alone and the whole
# submission (active and exits files).
configs=()
declare -A fa fs records bytes kind_of   # active path, exits path (empty: none)
for k in $kinds; do
  read -r at st <<<"$(tables_of "$k")"
  for n in $sizes; do
    d=$(make_data "$k" "$n")
    a=$d/$at.DBF s=$d/$st.DBF
    for f in "$a" "$s"; do
      [ -f "$f" ] || { echo "bench.sh: the generator made no $f" >&2; exit 1; }
    done
    configs+=("$k:active-$n" "$k:both-$n")
    fa[$k:active-$n]=$a fs[$k:active-$n]=
    fa[$k:both-$n]=$a fs[$k:both-$n]=$s
    kind_of[$k:active-$n]=$k kind_of[$k:both-$n]=$k
  done
done
# The files of a configuration into F, and qvd-critica's arguments into C, as
# arrays, so paths are passed whole whatever they hold.
set_files() { F=("${fa[$1]}"); if [ -n "${fs[$1]}" ]; then F+=("${fs[$1]}"); fi; }
set_critica() {  # config [threads]
  C=(--tipo "${kind_of[$1]}" --threads "${2:-1}" --ativos "${fa[$1]}")
  if [ -n "${fs[$1]}" ]; then C+=(--saidas "${fs[$1]}"); fi
}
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
done
: >"$results"
load_before=$(cut -d' ' -f1 /proc/loadavg)
started=$(date +%s)

# Paired and interleaved: each validator run has its own byte scan right
# beside it, their order alternating, so that a slow moment of the machine
# hits both sides of a pair alike; the ratio is taken pair by pair. Every
# thread count of the validator is paired with the same scan.
run_variants() {  # round pair config
  local v
  for v in "${variants[@]}"; do
    set_critica "$3" "$(threads_of "$v")"
    measure "$1" "$2" "$3" "$v" "$bin/qvd-critica" "${C[@]}"
  done
}
# The rounds take turns, pair by pair (round 1, 2, 3, 1, 2, 3, ...), so
# that each samples the whole run and their agreement says whether the pairs
# are enough; with --sequential-rounds each round is run whole after the
# other, so that they also show how the machine drifts over the run.
for ((n = 0; n < rounds * pairs; n++)); do
  if [ "$sequential" -eq 1 ]; then
    round=$((n / pairs + 1)) i=$((n % pairs + 1))
  else
    round=$((n % rounds + 1)) i=$((n / rounds + 1))
  fi
  echo "round $round/$rounds, pair $i/$pairs ..." >&2
  for c in "${configs[@]}"; do
    set_files "$c"
    if ((n % 2 == 0)); then
      run_variants "$round" "$i" "$c"
      measure "$round" "$i" "$c" bytescan "$bin/qvd-bytescan" "${F[@]}"
    else
      measure "$round" "$i" "$c" bytescan "$bin/qvd-bytescan" "${F[@]}"
      run_variants "$round" "$i" "$c"
    fi
  done
done
if [ "$peer" -eq 1 ]; then
  for ((i = 1; i <= peer_runs; i++)); do
    echo "peer run $i/$peer_runs ..." >&2
    for c in "${configs[@]}"; do
      set_files "$c"
      measure 0 "$i" "$c" shapelib "$bin/qvd-shp-peer" "${F[@]}"
    done
  done
fi
minutes=$(( ($(date +%s) - started + 59) / 60 ))

median() { sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else printf "%.6f\n", (v[NR/2]+v[NR/2+1])/2}'; }
# Ratios of the pairs of a configuration and validator variant (column 5
# wall, 7 CPU), optionally of one round only.
pair_ratios() {  # config variant column [round]
  awk -v c="$1" -v p="$2" -v col="$3" -v r="${4:-}" '
    $3==c && (r=="" || $1==r) && $4==p {v[$1" "$2]=$col}
    $3==c && (r=="" || $1==r) && $4=="bytescan" {b[$1" "$2]=$col}
    END {for (k in v) if ((k in b) && b[k] > 0) print v[k] / b[k]}' "$results"
}
column_of() {  # config program column -> values
  awk -v c="$1" -v p="$2" -v col="$3" '$3==c && $4==p {print $col}' "$results"
}

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo
echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, $(uname -sr); $(date -u '+%Y-%m-%d %H:%M UTC');" \
  "load average $load_before before, $(cut -d' ' -f1 /proc/loadavg) after; ${minutes} min"
if [ "$sequential" -eq 1 ]; then order="run one after the other"; else order="taking turns pair by pair"; fi
echo "Warm page cache; $rounds rounds of $pairs interleaved pairs (validator, byte scan) per row, $order${cpus:+, pinned to CPUs $cpus};"
echo "ratio = median over the pairs of validator time / byte-scan time of the same pair; the CPU"
echo "ratio (user+system) is the steadier one on a shared machine; 'rounds' gives each round's CPU"
echo "ratio and their spread (wall for several threads, whose CPU time is the sum of the threads').
Times are medians; shapelib: $peer_runs runs, ratio to the median scan."
echo
printf '| %-28s | %-11s | %9s | %7s | %7s | %10s | %6s | %8s | %6s | %6s | %-26s |\n' \
  files program records "wall s" "CPU s" "records/s" "MB/s" "peak RSS" "wall x" "CPU x" "rounds (CPU x), spread"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' ------------------------------ ------------- ----------- \
  --------- --------- ------------ -------- ---------- -------- -------- ----------------------------
spread_bad=0
for c in "${configs[@]}"; do
  base=$(column_of "$c" bytescan 5 | median)
  for p in "${variants[@]}" bytescan shapelib; do
    [ "$p" = shapelib ] && [ "$peer" -eq 0 ] && continue
    t=$(column_of "$c" "$p" 5 | median)
    u=$(column_of "$c" "$p" 7 | median)
    rss=$(column_of "$c" "$p" 6 | sort -n | tail -1)
    rw=1 rc=1 rounds_text=
    if [ "$p" != bytescan ] && [ "$p" != shapelib ]; then
      rw=$(pair_ratios "$c" "$p" 5 | median)
      rc=$(pair_ratios "$c" "$p" 7 | median)
      col=7
      [ "$p" != qvd-critica ] && col=5
      per=()
      for ((round = 1; round <= rounds; round++)); do per+=("$(pair_ratios "$c" "$p" "$col" "$round" | median)"); done
      rounds_text=$(printf '%s\n' "${per[@]}" | awk '
        {v[NR]=$1; if (NR==1 || $1<lo) lo=$1; if (NR==1 || $1>hi) hi=$1}
        END {s=""; for (i=1;i<=NR;i++) s=s sprintf("%s%.2f", i>1?"/":"", v[i]);
             printf "%s, %.1f %%", s, (lo>0 ? (hi/lo-1)*100 : 0)}')
      awk -v s="${rounds_text##*, }" 'BEGIN {exit !(s+0 > 5)}' && spread_bad=1
    elif [ "$p" = shapelib ]; then
      rw=$(awk -v t="$t" -v b="$base" 'BEGIN {print t / b}')
      rc=$(awk -v u="$u" -v b="$(column_of "$c" bytescan 7 | median)" 'BEGIN {print (b > 0 ? u / b : 0)}')
    fi
    awk -v c="$c" -v p="$p" -v t="$t" -v u="$u" -v r="${records[$c]}" -v by="${bytes[$c]}" \
        -v rss="$rss" -v rw="$rw" -v rc="$rc" -v rt="$rounds_text" 'BEGIN {
      printf "| %-28s | %-11s | %9d | %7.3f | %7.3f | %10.0f | %6.0f | %4.1f MiB | %6.2f | %6.2f | %-26s |\n",
             c, p, r, t, u, r / t, by / t / 1e6, rss / 1024, rw, rc, rt }'
  done
done

# Memory flat: the validator's peak RSS on one thread, smallest against
# largest size, and the largest with threads.
set -- $sizes
if [ $# -ge 2 ]; then
  small=$1; for n in "$@"; do large=$n; done
  echo
  for k in $kinds; do
    for f in active both; do
      a=$(column_of "$k:$f-$small" qvd-critica 6 | sort -n | tail -1)
      b=$(column_of "$k:$f-$large" qvd-critica 6 | sort -n | tail -1)
      awk -v k="$k" -v f="$f" -v a="$a" -v b="$b" -v s="$small" -v l="$large" 'BEGIN {
        printf "Peak RSS %s %s: %.1f MiB at %d records, %.1f MiB at %d (%+.2f MiB)\n",
               k, f, a / 1024, s, b / 1024, l, (b - a) / 1024 }'
    done
  done
fi
for v in "${variants[@]}"; do
  [ "$v" = qvd-critica ] && continue
  awk -v v="$v" '$4==v && $6>m {m=$6} END {printf "Peak RSS with %s: %.1f MiB at most\n", v, m / 1024}' "$results"
done
if [ "$spread_bad" -eq 1 ]; then
  echo
  echo "bench.sh: the rounds of some row disagree by more than 5 %; run again with more --pairs" >&2
fi

# The receipt's cost: a run with --comprovante hashes each input beside its
# walk. Its bound is the larger of 1.3 x the plain run and 1.1 x hashing the
# larger input alone with the same library (libcrypto, through openssl dgst).
if [ "$receipt_runs" -gt 0 ]; then
  wall_of() {  # command... -> median wall seconds over receipt_runs runs
    local i line w=()
    for ((i = 0; i < receipt_runs; i++)); do
      "${pin[@]}" "$bin/qvd-runmeasure" -- "$@" >/dev/null 2>"$tmp/rm.err" || true
      line=$(grep '^wall_s=' "$tmp/rm.err" | tail -1)
      line=${line#wall_s=}
      w+=("${line%% *}")
    done
    printf '%s\n' "${w[@]}" | median
  }
  echo
  echo "Receipt (--comprovante): median wall time of $receipt_runs runs; bound = max(1.3 x plain, 1.1 x hash of the larger input)"
  echo
  printf '| %-28s | %7s | %9s | %9s | %9s | %9s | %9s | %-6s |\n' files threads "plain s" "receipt s" "hash s" \
    "bound s" "sha256sum" within
  printf '|%s|%s|%s|%s|%s|%s|%s|%s|\n' ------------------------------ --------- ----------- ----------- ----------- \
    ----------- ----------- --------
  receipt_over=0
  for c in "${configs[@]}"; do
    set_files "$c"
    larger=${F[0]}
    for f in "${F[@]}"; do [ "$(stat -c %s "$f")" -gt "$(stat -c %s "$larger")" ] && larger=$f; done
    hash=$(wall_of openssl dgst -sha256 "$larger")
    sum=$(wall_of sha256sum "$larger")
    for t in $(printf '%s\n' 1 $threads_list | sort -nu); do
      set_critica "$c" "$t"
      plain=$(wall_of "$bin/qvd-critica" "${C[@]}")
      receipt=$(wall_of "$bin/qvd-critica" "${C[@]}" --comprovante "$tmp/comprovante.json")
      awk -v c="$c" -v t="$t" -v p="$plain" -v r="$receipt" -v h="$hash" -v s="$sum" 'BEGIN {
        b = 1.3 * p; if (1.1 * h > b) b = 1.1 * h
        printf "| %-28s | %7d | %9.3f | %9.3f | %9.3f | %9.3f | %9.3f | %-6s |\n", c, t, p, r, h, b, s, (r <= b ? "yes" : "NO") }'
      awk -v p="$plain" -v r="$receipt" -v h="$hash" 'BEGIN {b = 1.3 * p; if (1.1 * h > b) b = 1.1 * h; exit !(r > b)}' \
        && receipt_over=1
    done
  done
  [ "$receipt_over" -eq 1 ] && echo "bench.sh: a run with --comprovante is over its bound on some line" >&2
fi

# The service: an upload's answer against the command line's run on the same
# files on disk, at most 1.2 x that plus 20 ms.
if [ "$service_runs" -gt 0 ]; then
  echo
  echo "Service (qvd-servidor on the loopback): median of $service_runs uploads; requests/s with 4 clients at once;"
  echo "answer = upload's last byte to answer's last byte; bound = 1.2 x qvd-critica --json --comprovante --detalhes + 20 ms"
  echo
  "${pin[@]}" python3 scripts/bench-servidor.py "$bin" --runs "$service_runs" \
    "$(make_data sobrevivencia 10000)" "$(make_data sobrevivencia 1000000)"
fi

if [ "$callgrind" -eq 1 ]; then
  echo
  for k in $kinds; do
    read -r at st <<<"$(tables_of "$k")"
    d=$(make_data "$k" 100000)
    for f in active both; do
      args=(--tipo "$k" --threads 1 --ativos "$d/$at.DBF")
      n=$(header_records "$d/$at.DBF")
      if [ "$f" = both ]; then args+=(--saidas "$d/$st.DBF"); n=$((n + $(header_records "$d/$st.DBF"))); fi
      valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$bin/qvd-critica" "${args[@]}" \
        >/dev/null 2>"$tmp/cg.err" || [ $? -le 1 ] || { cat "$tmp/cg.err" >&2; exit 1; }
      ir=$(awk '/^summary:/ {print $2}' "$tmp/cg.out")
      awk -v k="$k" -v f="$f" -v ir="$ir" -v n="$n" 'BEGIN {
        printf "Instructions (callgrind) %s %s, %d records: %.0f in all, %.0f per record\n", k, f, n, ir, ir / n }'
    done
  done
fi

if [ "$micro" -eq 1 ]; then
  echo
  "$bin/qvd-micro" --benchmark_min_time=0.2
fi
