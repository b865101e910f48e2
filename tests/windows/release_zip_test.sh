#!/usr/bin/env bash
# tests/windows/release_zip_test.sh ZIP LINUX_BUILD: the release zip of
# scripts/windows.sh, unzipped into a scratch folder, keeps no debug section
# in any program or DLL (objdump -h); carries the project's licence and a
# notice for every program and DLL it holds, whose licence texts are there;
# and, unzipped as it is, prints the same demo as the Linux build under wine
# (tests/windows/demo_equals_linux.sh). It is unzipped into a folder named
# with Portuguese letters and beyond the ANSI code page, as a user's folder
# may be: the program finds its data, its plug-in and its fonts by their
# UTF-8 names.
set -euo pipefail
zip=$1
linux=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
work="$top/João Ω 日本"
mkdir "$work"
unzip -q "$zip" -d "$work"
release=$work/$(basename "$zip" .zip)
status=0
fail() { echo "release_zip_test: $*" >&2; status=1; }

binaries=$(cd "$release" && find . -iname '*.exe' -o -iname '*.dll' | sed 's|^\./||' | sort)
[ -n "$binaries" ] || fail "the zip holds no program"
for binary in $binaries; do
  if x86_64-w64-mingw32-objdump -h "$release/$binary" | grep -q ' \.debug_'; then
    fail "$binary keeps debug sections"
  fi
  # Each is named in the notices, by its path or, in a list, by its name.
  grep -qF "$(basename "$binary")" "$release/THIRD-PARTY-NOTICES.txt" || fail "no notice names $binary"
done
grep -q '^MIT License' "$release/LICENSE.txt" || fail "LICENSE.txt is not the project's licence"
for text in $(grep -o 'licenses/[A-Za-z0-9.-]*\.txt' "$release/THIRD-PARTY-NOTICES.txt" | sort -u); do
  [ -s "$release/$text" ] || fail "the notices name $text, which the zip has not"
done

"$(dirname "$0")/demo_equals_linux.sh" "$release" "$linux" || fail "the unzipped program prints another demo"
[ "$status" -eq 0 ] && echo "release zip test: ok"
exit "$status"
