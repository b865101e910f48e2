#!/usr/bin/env bash
# tests/install/package_test.sh BUILD_DIR: makes the Debian package with
# cpack, checks its name and that its dependencies were read from the
# binaries, unpacks it (dpkg-deb -x) into a scratch folder and prints the demo
# with the program from there.
set -euo pipefail
. "$(dirname "$0")/common.sh" "$1"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package=ctps-report_${version}_$(dpkg --print-architecture).deb
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
test -f "$scratch/out/$package" || { echo "cpack made no $package" >&2; exit 1; }
dpkg-deb -f "$scratch/out/$package" Depends | grep -q 'libpq5' || { echo "$package depends on no libpq5" >&2; exit 1; }
dpkg-deb -x "$scratch/out/$package" "$scratch/root"
mkdir "$scratch/work"
run_demo "$scratch/root/usr" "$scratch/work"
echo "package test: ok"
