#!/usr/bin/env bash
# Measures `ctps-report serve` through its JSON API as the page drives it
# (bench/serve.py): the click on Run to the preview of the 40-card demo,
# Cancelar to the run's end on 20,000 cards, 10,000 cards to PDF through the
# API against `ctps-report run`, and resident memory and files left over 100
# runs one after another.
#   bench/serve.sh [--postgres] [--runs N]   (N: the runs of the memory count, 100)
# --postgres also measures the preview and the cancel on a throw-away
# PostgreSQL server (scripts/pg_test_server.sh), stopped whatever the
# outcome. Build folder and demo databases as bench/run.sh keeps them
# (build-bench/, override with CTPS_BENCH_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/prepare.sh"
postgres=0
many=100
while [ $# -gt 0 ]; do
  case "$1" in
    --postgres) postgres=1 ;;
    --runs) many=$2; shift ;;
    *) echo "bench/serve.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
. "$root/bench/build_program.sh"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
mkdir -p "$build/data"
for n in 40 10000 20000; do
  db=$build/data/demo-$n.sqlite
  [ -f "$db" ] || "$program" demo --db "$db" --contracts "$n" >/dev/null
  cat "$db" >/dev/null  # read once, so that the first run does not pay for the disk
done
/usr/bin/python3 "$root/bench/serve.py" --program "$program" --folder "$build" \
  --demo "db:$build/data/demo-40.sqlite" --large "db:$build/data/demo-20000.sqlite" \
  --medium "db:$build/data/demo-10000.sqlite" --many "$many"
if [ "$postgres" = 1 ]; then
  export CTPS_PG_STATE=$build/pg_serve_server.state
  "$root/scripts/pg_test_server.sh" start >/dev/null
  trap '"$root/scripts/pg_test_server.sh" stop >/dev/null 2>&1 || true' EXIT
  eval "$("$root/scripts/pg_test_server.sh" env)"
  for n in 40 20000; do
    # A schema of its own for each size, filled by the demo command.
    PGOPTIONS="-c client_min_messages=warning" psql "$CTPS_PG_CONNINFO" -qc \
      "DROP SCHEMA IF EXISTS demo$n CASCADE; CREATE SCHEMA demo$n" >/dev/null
    "$program" demo --pg "$CTPS_PG_CONNINFO options=-csearch_path=demo$n" --contracts "$n" >/dev/null
  done
  /usr/bin/python3 "$root/bench/serve.py" --program "$program" --label pg --many 0 \
    --demo "pg:$CTPS_PG_CONNINFO options=-csearch_path=demo40" \
    --large "pg:$CTPS_PG_CONNINFO options=-csearch_path=demo20000"
fi
