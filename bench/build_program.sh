# Sourced by bench/jobs.sh and bench/serve.sh once they have read their
# options: builds ctps-report and the plug-in in $build at -O2, as
# bench/run.sh builds, for the reason it gives, and sets $program.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
  -DCTPS_BUILD_BENCH=ON -DCTPS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target ctps-report xeloORAtualizacaoCTPS -j "$(nproc)" >/dev/null
program=$build/bin/ctps-report
