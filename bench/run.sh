#!/usr/bin/env bash
# Builds the benchmark (Release, in its own folder) and prints its table.
#   bench/run.sh [--postgres] [ctps-bench options]   e.g. --sizes 1000,10000
# --postgres starts a throw-away PostgreSQL server (scripts/pg_test_server.sh)
# and measures on it too, up to 10,000 contracts; the server is stopped
# whatever the outcome.
# Build folder: build-bench/ (override with CTPS_BENCH_BUILD_DIR); the SQLite
# demo databases are generated there once, under data/, and reused.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/prepare.sh"
postgres=0
if [ "${1:-}" = --postgres ]; then
  postgres=1
  shift
fi
# -O2, not CMake's -O3: GCC 12 at -O3 raises false -Wrestrict alarms inside
# std::string (GCC bug 105329), and warnings are errors. -g lets perf name
# the functions.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
  -DCTPS_BUILD_BENCH=ON -DCTPS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target ctps-bench -j "$(nproc)" >/dev/null

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), SQLite $(sqlite3 --version 2>/dev/null | cut -d' ' -f1)"
if [ "$postgres" = 1 ]; then
  export CTPS_PG_STATE=$build/pg_bench_server.state
  "$root/scripts/pg_test_server.sh" start >/dev/null
  trap '"$root/scripts/pg_test_server.sh" stop >/dev/null 2>&1 || true' EXIT
  eval "$("$root/scripts/pg_test_server.sh" env)"
  "$build/bin/ctps-bench" --dir "$build/data" --pg "$CTPS_PG_CONNINFO" "$@"
else
  exec "$build/bin/ctps-bench" --dir "$build/data" "$@"
fi
