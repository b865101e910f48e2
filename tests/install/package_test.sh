#!/usr/bin/env bash
# tests/install/package_test.sh BUILD_DIR: makes the Debian package with
# cpack and checks it as Debian would: lintian finds no error; its name, its
# maintainer (the CMake setting CTPS_PACKAGE_MAINTAINER) and its dependencies,
# read from the binaries; the binaries stripped, the copyright, the changelog
# of this version and the gzipped man page there. Then unpacks it (dpkg-deb
# -x) into a scratch folder and prints the demo with the program from there.
set -euo pipefail
. "$(dirname "$0")/common.sh" "$1"

setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(setting CMAKE_PROJECT_VERSION)
package=ctps-report_${version}_$(dpkg --print-architecture).deb
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
deb=$scratch/out/$package
test -f "$deb" || { echo "cpack made no $package" >&2; exit 1; }

# Errors fail the test; the warnings it prints are the ones cmake/package.cmake
# leaves, and why.
if ! lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1; then
  cat "$scratch/lintian.log" >&2
  echo "lintian finds errors in $package" >&2
  exit 1
fi
grep -v 'running with root privileges' "$scratch/lintian.log" || true

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Maintainer)" = "$(setting CTPS_PACKAGE_MAINTAINER)" ] || { echo "$package is kept by $(field Maintainer)" >&2; exit 1; }
field Depends | grep -q 'libpq5' || { echo "$package depends on no libpq5" >&2; exit 1; }
dpkg-deb -x "$deb" "$scratch/root"
usr=$scratch/root/usr
for binary in "$usr/bin/ctps-report" "$usr"/lib/libnrwhost.so.*.*.* "$usr"/lib/ctps-report/*.so; do
  if objdump -h "$binary" | grep -q ' \.debug_'; then
    echo "$binary keeps debug sections" >&2
    exit 1
  fi
done
grep -qx 'License: Expat' "$usr/share/doc/ctps-report/copyright"
zcat "$usr/share/doc/ctps-report/changelog.gz" | head -n 1 | grep -qF "ctps-report ($version)" ||
  { echo "the changelog's last entry is not of $version" >&2; exit 1; }
zcat "$usr/share/man/man1/ctps-report.1.gz" | grep -q '^\.TH'

mkdir "$scratch/work"
run_demo "$usr" "$scratch/work"
echo "package test: ok"
