#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs them over their
# seed corpus (fuzz/corpus/<target>/, which is only read).
#   scripts/fuzz.sh                   every target for a bounded number of
#                                     inputs (CTPS_FUZZ_RUNS, 20000 each): CI
#   scripts/fuzz.sh --long SECONDS    every target for SECONDS each, keeping
#                                     what it learns in the build folder
#   scripts/fuzz.sh [...] TARGET...   only the targets named
# Build folder: build-fuzz/ (override with CTPS_FUZZ_BUILD_DIR). A finding
# stops the run; its input is left as <build>/artifacts/<target>-crash-*.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CTPS_FUZZ_BUILD_DIR:-$root/build-fuzz}
runs=${CTPS_FUZZ_RUNS:-20000}
seconds=""
if [ "${1:-}" = "--long" ]; then
  seconds=${2:?"--long needs a number of seconds"}
  shift 2
fi

all=$(cd "$root/fuzz/corpus" && ls)
targets=${*:-$all}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCTPS_FUZZ=ON -DCTPS_BUILD_TESTS=OFF -DCTPS_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target ctps_fuzzers

mkdir -p "$build/artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The report definition's target measures text, so it meets fontconfig's
# cache, which the test suite's suppressions already cover.
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
for target in $targets; do
  # New inputs go to a working corpus of the build folder: the one given first.
  work="$build/corpus/$target"
  mkdir -p "$work"
  if [ -n "$seconds" ]; then
    limit=(-max_total_time="$seconds")
    echo "== $target ($seconds s)"
  else
    limit=(-runs="$runs")
    echo "== $target ($runs inputs)"
  fi
  # A whole report definition is some 20 KB; the other inputs are short texts.
  max_len=4096
  [ "$target" = fuzz_report_definition ] && max_len=32768
  "$build/fuzz/$target" "${limit[@]}" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "$work" "$root/fuzz/corpus/$target" 2>"$build/artifacts/$target.log" ||
    { tail -n 40 "$build/artifacts/$target.log" >&2; exit 1; }
  grep -E '^stat::number_of_executed_units' "$build/artifacts/$target.log" || true
done
