#!/usr/bin/env bash
# Builds the benchmark (Release, in its own folder) and prints its table.
#   bench/run.sh [ctps-bench options]   e.g. --sizes 1000,10000
# Build folder: build-bench/ (override with CTPS_BENCH_BUILD_DIR); the demo
# databases are generated there once, under data/, and reused.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CTPS_BENCH_BUILD_DIR:-$root/build-bench}
# -O2, not CMake's -O3: GCC 12 at -O3 raises false -Wrestrict alarms inside
# std::string (GCC bug 105329), and warnings are errors. -g lets perf name
# the functions.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
  -DCTPS_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target ctps-bench -j "$(nproc)" >/dev/null
exec "$build/bin/ctps-bench" --dir "$build/data" "$@"
