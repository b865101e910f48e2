#!/usr/bin/env bash
# tests/install/install_test.sh BUILD_DIR: installs the build into a scratch
# prefix, moves the prefix elsewhere and checks that the installed program,
# run from another folder, prints the demo; that no source path of the
# build machine is in the installed binaries (their code and data, debug
# information aside); and that a plug-in built outside the tree against the
# installed SDK (tests/consumer, by CMake and by pkg-config) is loaded and
# prints its band, and that the report plug-in itself, built so from a copy
# of plugin/ alone, prints the demo as the installed one does.
set -euo pipefail
. "$(dirname "$0")/common.sh" "$1"

cmake --install "$build" --prefix "$scratch/staged" >/dev/null
mv "$scratch/staged" "$scratch/moved"
prefix=$scratch/moved
mkdir "$scratch/work"
run_demo "$prefix" "$scratch/work"
test -f "$prefix/share/man/man1/ctps-report.1"
readlink "$prefix/lib/libnrwhost.so" | grep -qx 'libnrwhost\.so\.[0-9]*'

if "$prefix/bin/ctps-report" run --help | grep -F -e "$root" -e "$build"; then
  echo "run --help names a path of the build machine" >&2
  exit 1
fi
for binary in "$prefix/bin/ctps-report" "$prefix"/lib/libnrwhost.so.*.*.* "$prefix"/lib/ctps-report/*.so; do
  objcopy --strip-debug "$binary" "$scratch/stripped"
  if strings "$scratch/stripped" | grep -F -e "$root" -e "$build"; then
    echo "$binary holds a path of the build machine" >&2
    exit 1
  fi
done

cmake -S "$root/tests/consumer" -B "$scratch/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/consumer" >/dev/null
bands=$(cd "$scratch/work" && "$prefix/bin/ctps-report" run --db demo.db --quiet --plugin "$scratch/consumer/libhello_band.so")
[ "$(grep -c '"band": 8' <<<"$bands")" -eq 1 ] || { echo "the consumer plug-in printed: $bands" >&2; exit 1; }

# The same plug-in through nrwhost.pc.
flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs nrwhost)
# shellcheck disable=SC2086
c++ -shared -fPIC -fvisibility=hidden -o "$scratch/by_pc.so" "$root/tests/consumer/hello_band.cpp" $flags
(cd "$scratch/work" && "$prefix/bin/ctps-report" run --db demo.db --quiet --plugin "$scratch/by_pc.so") | grep -q '"band": 8'
# The real plug-in: the installed SDK is all it needs.
mkdir "$scratch/plugin_copy"
cp -r "$root/plugin" "$scratch/plugin_copy/plugin"
cmake -S "$root/tests/install/plugin" -B "$scratch/plugin_build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCTPS_PLUGIN_COPY="$scratch/plugin_copy" >/dev/null
cmake --build "$scratch/plugin_build" >/dev/null
outside=$scratch/plugin_build/lib/ctps-report/libxeloORAtualizacaoCTPS.so
demo_params=(--param pDataInicial=01/01/2024 --param pDataFinal=31/12/2024 --param pDataEmissao=31/12/2024)
(cd "$scratch/work" && "$prefix/bin/ctps-report" run --db demo.db --quiet "${demo_params[@]}" --format text \
  --out installed.txt && "$prefix/bin/ctps-report" run --db demo.db --quiet "${demo_params[@]}" --format text \
  --plugin "$outside" --out outside.txt)
[ -s "$scratch/work/outside.txt" ] && cmp -s "$scratch/work/installed.txt" "$scratch/work/outside.txt" ||
  { echo "the plug-in built against the installed SDK printed otherwise" >&2; exit 1; }
echo "install test: ok"
