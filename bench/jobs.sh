#!/usr/bin/env bash
# Measures run --jobs against --jobs 1, side by side in one run: the elapsed
# time and the peak resident memory of the program printing JSON lines (or,
# with --pdf, a PDF: then the count is of pages, and pages/s are shown).
# Beside them, the same N slices as N separate processes started at once
# (run --slice K/N, each its own output): the elapsed time until the last
# ends, and the processor time of the in-process run and of all of them.
#   bench/jobs.sh [--postgres] [--pdf] [--jobs N] [--sizes 100000] [--pg-sizes 10000]
# SQLite at each of --sizes; with --postgres a throw-away server
# (scripts/pg_test_server.sh) at each of --pg-sizes, stopped whatever the
# outcome. Build folder and demo databases as bench/run.sh keeps them
# (build-bench/, override with CTPS_BENCH_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/prepare.sh"
postgres=0
pdf=0
jobs=8
sizes=100000
pgSizes=10000
while [ $# -gt 0 ]; do
  case "$1" in
    --postgres) postgres=1 ;;
    --pdf) pdf=1 ;;
    --jobs) jobs=$2; shift ;;
    --sizes) sizes=$2; shift ;;
    --pg-sizes) pgSizes=$2; shift ;;
    *) echo "bench/jobs.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
. "$root/bench/build_program.sh"
params=(--quiet --param pDataInicial=01/01/2024 --param pDataFinal=31/12/2024 --param pDataEmissao=31/12/2024
  --param "pTipoCons=;1;2;3;4;5;6;7;8;9;11;")

# One run: "elapsed-seconds peak-MB count" of the program's JSON lines (the
# count of bands) or PDF (of pages), which go to a file that is then removed.
measure() {
  local out=$build/jobs-bench.jsonl
  [ "$pdf" = 1 ] && out=$build/jobs-bench.pdf
  local figures
  figures=$( { /usr/bin/time -f "%e %M %U %S" "$program" run "$@" "${params[@]}" --out "$out"; } 2>&1 | tail -1)
  local count
  if [ "$pdf" = 1 ]; then
    count=$(pdfinfo "$out" | awk '/^Pages:/ { print $2 }')
  else
    count=$(grep -c '^{"band"' "$out")
  fi
  rm -f "$out"
  read -r elapsed peak user system <<<"$figures"
  echo "$elapsed $peak $count $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')"
}

# The N slices as N processes at once: "elapsed-seconds processor-seconds
# count", the count summed over their outputs, which are then removed.
separate() {
  local start end k pids=() count=0 cpu=0 c ext=jsonl
  [ "$pdf" = 1 ] && ext=pdf
  start=$(date +%s.%N)
  for k in $(seq 1 "$jobs"); do
    /usr/bin/time -o "$build/jobs-bench-$k.time" -f "%U %S" \
      "$program" run "$@" "${params[@]}" --slice "$k/$jobs" --out "$build/jobs-bench-$k.$ext" &
    pids+=($!)
  done
  for k in "${pids[@]}"; do wait "$k"; done
  end=$(date +%s.%N)
  for k in $(seq 1 "$jobs"); do
    if [ "$pdf" = 1 ]; then
      c=$(pdfinfo "$build/jobs-bench-$k.$ext" | awk '/^Pages:/ { print $2 }')
    else
      c=$(grep -c '^{"band"' "$build/jobs-bench-$k.$ext")
    fi
    count=$((count + c))
    cpu=$(awk -v a="$cpu" -v f="$(tail -1 "$build/jobs-bench-$k.time")" 'BEGIN { split(f, t, " "); print a + t[1] + t[2] }')
    rm -f "$build/jobs-bench-$k.$ext" "$build/jobs-bench-$k.time"
  done
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }') $cpu $count"
}

row() {
  local db=$1 n=$2
  shift 2
  local one many apart
  one=$(measure "$@" --jobs 1)
  many=$(measure "$@" --jobs "$jobs")
  apart=$(separate "$@")
  read -r t1 m1 b1 c1 <<<"$one"
  read -r tn mn bn cn <<<"$many"
  read -r ts cs bs <<<"$apart"
  [ "$b1" = "$bn" ] || { echo "bench/jobs.sh: --jobs $jobs printed $bn, --jobs 1 $b1" >&2; exit 1; }
  # A slice's PDF has its own first and last pages, so only JSON lines add up.
  [ "$pdf" = 1 ] || [ "$b1" = "$bs" ] ||
    { echo "bench/jobs.sh: $jobs slice processes printed $bs, --jobs 1 $b1" >&2; exit 1; }
  awk -v db="$db" -v n="$n" -v t1="$t1" -v tn="$tn" -v m1="$m1" -v mn="$mn" -v b="$b1" -v pdf="$pdf" \
    -v ts="$ts" -v c1="$c1" -v cn="$cn" -v cs="$cs" 'BEGIN {
    printf "%7s %10d %10d %9.2f %9.2f %8.2fx %10.1f %10.1f", db, n, b, t1, tn, t1 / tn, m1 / 1024, mn / 1024
    if (pdf == 1) printf " %10.0f %10.0f", b / t1, b / tn
    printf " %9.2f %8.2fx %7.1f %7.1f %7.1f\n", ts, t1 / ts, c1, cn, cs }'
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
if [ "$pdf" = 1 ]; then
  printf "%7s %10s %10s %9s %9s %9s %10s %10s %10s %10s" db contracts pages "1 job s" "$jobs jobs s" speed-up \
    "1 job MB" "$jobs jobs MB" "1 job p/s" "$jobs jobs p/s"
else
  printf "%7s %10s %10s %9s %9s %9s %10s %10s" db contracts bands "1 job s" "$jobs jobs s" speed-up "1 job MB" \
    "$jobs jobs MB"
fi
# "apart": the slices as separate processes; "cpu": processor seconds of
# one job, of the --jobs run, and of all the separate processes.
printf " %9s %9s %7s %7s %7s\n" "apart s" speed-up "cpu 1" "cpu $jobs" "cpu apt"
mkdir -p "$build/data"
for n in ${sizes//,/ }; do
  db=$build/data/demo-$n.sqlite
  [ -f "$db" ] || "$program" demo --db "$db" --contracts "$n" >/dev/null
  cat "$db" >/dev/null  # read once, so that the first run does not pay for the disk
  row sqlite "$n" --db "$db"
done
if [ "$postgres" = 1 ]; then
  export CTPS_PG_STATE=$build/pg_jobs_server.state
  "$root/scripts/pg_test_server.sh" start >/dev/null
  trap '"$root/scripts/pg_test_server.sh" stop >/dev/null 2>&1 || true' EXIT
  eval "$("$root/scripts/pg_test_server.sh" env)"
  for n in ${pgSizes//,/ }; do
    # A schema of its own for each size, filled by the demo command.
    server="$CTPS_PG_CONNINFO options=-csearch_path=demo$n"
    psql "$CTPS_PG_CONNINFO" -qc "DROP SCHEMA IF EXISTS demo$n CASCADE; CREATE SCHEMA demo$n" >/dev/null
    "$program" demo --pg "$server" --contracts "$n" >/dev/null
    row pg "$n" --pg "$server"
  done
fi
