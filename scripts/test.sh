#!/usr/bin/env bash
# Installs what is missing (the build, test and windows lists of
# scripts/packages.sh), builds and runs every test.
#   scripts/test.sh            the whole suite
# Build folders: build/ with the default compiler, GCC on Debian (override with
# CTPS_BUILD_DIR) and build-asan/, the same suite built with clang under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer (override
# with CTPS_ASAN_BUILD_DIR); any report fails the run. Both compilers build
# the project with warnings as errors.
# The database tests run on SQLite and on a PostgreSQL server that this
# script starts and stops (scripts/pg_test_server.sh). Last, the Windows
# build in build-windows/, tested under wine, and its release zip, checked
# (scripts/windows.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
ctps_install_packages build test windows

build=${CTPS_BUILD_DIR:-$root/build}
jobs=$(nproc)
asan=${CTPS_ASAN_BUILD_DIR:-$root/build-asan}
# The tests are asked for by name: scripts/demo.sh configures the same folder
# without them.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCTPS_BUILD_TESTS=ON -DCTPS_WERROR=ON >/dev/null
# A folder configured earlier with another compiler is made afresh: CMake
# keeps the compiler a folder was first configured with.
if [ -f "$asan/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$asan/CMakeCache.txt"; then
  rm -rf "$asan"
fi
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCTPS_SANITIZE=ON -DCTPS_WERROR=ON >/dev/null
# Both folders build side by side; either failing fails the run.
cmake --build "$build" -j "$jobs" & plain_pid=$!
cmake --build "$asan" -j "$jobs" & asan_pid=$!
build_status=0
wait "$plain_pid" || build_status=1
wait "$asan_pid" || build_status=1
[ "$build_status" -eq 0 ]
# The PostgreSQL half of the database tests runs on a server of its own,
# stopped whatever the outcome; a server already named in CTPS_PG_CONNINFO is
# used as it is.
if [ -z "${CTPS_PG_CONNINFO:-}" ]; then
  export CTPS_PG_STATE="$build/pg_test_server.state"
  "$root/scripts/pg_test_server.sh" stop  # one left behind by a run that was killed
  trap '"$root/scripts/pg_test_server.sh" stop' EXIT
  "$root/scripts/pg_test_server.sh" start
  eval "export $("$root/scripts/pg_test_server.sh" env)"
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0 \
  ctest --test-dir "$asan" --output-on-failure -j "$jobs"
# The plain build installed into a moved prefix, a plug-in built against it,
# and the Debian package unpacked and run.
"$root/tests/install/install_test.sh" "$build"
"$root/tests/install/package_test.sh" "$build"
# The fuzz targets, a bounded number of inputs each (scripts/fuzz.sh).
"$root/scripts/fuzz.sh"
# The Windows build under wine, on the same PostgreSQL server, its demo
# compared with the plain build's (scripts/windows.sh).
CTPS_BUILD_DIR=$build "$root/scripts/windows.sh"
