#!/usr/bin/env bash
# The Windows build: mingw-w64 programs, tested under wine.
#   scripts/windows.sh             dependencies (once), build, the release
#                                  zip, tests (the zip's too)
#   scripts/windows.sh --build     dependencies and build only
#   scripts/windows.sh --release   dependencies, build and the release zip
# Folder: build-windows/ (override with CTPS_WINDOWS_BUILD_DIR). The
# dependencies are built from Debian's packages and source packages into
# build-windows/sysroot once; a build that finds them there skips them. The
# source packages come through a private apt list made from the machine's own
# apt sources, so the system's apt setup stays as it is.
# The PostgreSQL half of the tests runs when CTPS_PG_CONNINFO names a server
# (scripts/test.sh starts one); wine reaches it on loopback.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-test}
# The build and windows lists of scripts/packages.sh; the tests add theirs
# (poppler's tools compare the PDF made under wine with the Linux one).
. "$root/scripts/packages.sh"
if [ "$mode" = test ]; then
  ctps_install_packages build test windows
else
  ctps_install_packages build windows
fi

build=${CTPS_WINDOWS_BUILD_DIR:-$root/build-windows}
sysroot=$build/sysroot
deps=$build/deps
jobs=${CTPS_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64.cmake
mkdir -p "$sysroot/include" "$sysroot/lib/cmake" "$sysroot/bin" "$sysroot/stamps" "$deps"

# --- source packages through a private apt list --------------------------
apt_dir=$deps/apt
apt_opts=()
apt_private() {
  if [ ${#apt_opts[@]} -eq 0 ]; then
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
    rm -f "$apt_dir/parts/"*
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/parts/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -e "$f" ] && sed -nE 's/^deb[[:space:]]+/deb-src /p' "$f" > "$apt_dir/parts/$(basename "$f")"
    done
    apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
      -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
    # A source without source indexes (a vendor's binary repository) only
    # warns; a package it cannot find fails below, by name.
    apt-get "${apt_opts[@]}" update -qq || echo "windows.sh: some apt sources have no source index" >&2
  fi
}

# fetch_source PACKAGE: unpacks a source package as Debian builds it, its
# patches applied (dpkg-source -x: Debian's security fixes are patches on
# the upstream tarball), in deps/src/PACKAGE/tree and prints that folder.
# apt-get has checked the files against the signed source index. The newest
# version the registry serves is taken: an index may list a version whose
# files are gone.
fetch_source() {
  local package=$1 into=$deps/src/$1
  if [ ! -f "$into/.unpacked-with-patches" ]; then
    apt_private
    rm -rf "$into" && mkdir -p "$into"
    local version fetched=
    for version in $(apt-cache "${apt_opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -rV | uniq); do
      if (cd "$into" && apt-get "${apt_opts[@]}" source -qq --download-only "$package=$version" >/dev/null 2>&1); then
        fetched=$version
        break
      fi
      rm -f "$into"/*
    done
    if [ -z "$fetched" ]; then
      echo "windows.sh: the registry serves no source of $package" >&2
      return 1
    fi
    # Without Debian's keyring it cannot check the .dsc's own signature and
    # says so; its checksums of the tarballs it does check.
    dpkg-source -x "$(ls "$into"/*.dsc | head -n 1)" "$into/tree" >"$into/unpack.log" 2>&1 ||
      { cat "$into/unpack.log" >&2; return 1; }
    # Every patch of the series applied, or the build stops here.
    local series=$into/tree/debian/patches/series
    if [ -s "$series" ]; then
      if ! diff <(sed -E 's/#.*//; s/[[:space:]].*//; /^$/d' "$series") "$into/tree/.pc/applied-patches" >/dev/null; then
        echo "windows.sh: $package $fetched was unpacked without all of its Debian patches" >&2
        return 1
      fi
    fi
    touch "$into/.unpacked-with-patches"
  fi
  echo "$into/tree"
}

stamp() { [ -f "$sysroot/stamps/$1" ]; }
done_stamp() { touch "$sysroot/stamps/$1"; }

# --- SQLite: the amalgamation, as a static library -----------------------
if ! stamp sqlite-debian; then
  src=$(fetch_source sqlite3)
  (cd "$src" && { [ -f Makefile ] || ./configure --disable-tcl >/dev/null; } && make -s sqlite3.c >/dev/null)
  # The options Debian's libsqlite3 is built with that queries may rely on.
  $host-gcc-posix -O2 -c "$src/sqlite3.c" -o "$deps/sqlite3.o" \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_MATH_FUNCTIONS \
    -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_MAX_VARIABLE_NUMBER=250000
  rm -f "$sysroot/lib/libsqlite3.a"
  $host-ar rcs "$sysroot/lib/libsqlite3.a" "$deps/sqlite3.o"
  cp "$src/sqlite3.h" "$src/sqlite3ext.h" "$sysroot/include/"
  done_stamp sqlite-debian
fi

# --- libpq: the client library of Debian's PostgreSQL, as a DLL ----------
if ! stamp libpq-debian; then
  src=$(fetch_source postgresql-15)
  (cd "$src" &&
    ./configure -q --host=$host --prefix="$sysroot" CC=$host-gcc-posix \
      --without-readline --without-zlib --without-icu --without-openssl --without-llvm >/dev/null &&
    make -s -j "$jobs" -C src/interfaces/libpq >/dev/null &&
    make -s -C src/include install >/dev/null &&
    make -s -C src/interfaces/libpq install >/dev/null)
  done_stamp libpq-debian
fi

# --- harfbuzz with hb-subset, as static libraries -------------------------
# harfbuzz's own OpenType code alone: no FreeType, GLib, ICU nor the Windows
# shapers, as on Linux where the project calls only harfbuzz's own functions.
if ! stamp harfbuzz-debian; then
  src=$(fetch_source harfbuzz)
  # A build folder of other sources (an earlier unpacking) is made afresh.
  rm -rf "$deps/harfbuzz"
  cmake -S "$src" -B "$deps/harfbuzz" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot" -DBUILD_SHARED_LIBS=OFF \
    -DHB_BUILD_SUBSET=ON -DHB_HAVE_FREETYPE=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF \
    -DHB_BUILD_UTILS=OFF -DHB_HAVE_UNISCRIBE=OFF -DHB_HAVE_GDI=OFF -DHB_HAVE_DIRECTWRITE=OFF >/dev/null
  cmake --build "$deps/harfbuzz" -j "$jobs" >/dev/null
  cmake --install "$deps/harfbuzz" >/dev/null
  # libharfbuzz.a is one object made of harfbuzz.cc, which includes some of
  # the sources libharfbuzz-subset.a has objects of too (numbers, CFF tables,
  # the static data): linked together they are defined twice. The subset
  # keeps the copies of libharfbuzz.a alone.
  for source in $(grep -o '#include "hb[^"]*\.cc"' "$src/src/harfbuzz.cc" | sed 's/#include "//; s/"$//'); do
    if $host-ar t "$sysroot/lib/libharfbuzz-subset.a" | grep -qx "$source.obj"; then
      $host-ar d "$sysroot/lib/libharfbuzz-subset.a" "$source.obj"
    fi
  done
  done_stamp harfbuzz-debian
fi

# --- FriBiDi: the order of right-to-left text, as a DLL ------------------
# Under the LGPL: linked dynamically, shipped beside the program. The library
# alone (lib/), its headers and its pkg-config file; the Unicode tables come
# made in the tarball, so nothing runs on the build machine.
if ! stamp fribidi; then
  src=$(fetch_source fribidi)
  (cd "$src" &&
    ./configure -q --host=$host --prefix="$sysroot" CC=$host-gcc-posix \
      --enable-shared --disable-static --disable-docs >/dev/null &&
    make -s -j "$jobs" -C lib install >/dev/null &&
    make -s install-pkgconfigDATA >/dev/null)
  done_stamp fribidi
fi

# --- GoogleTest from Debian's sources ------------------------------------
if ! stamp gtest; then
  cmake -S /usr/src/googletest -B "$deps/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot" >/dev/null
  cmake --build "$deps/googletest" -j "$jobs" >/dev/null
  cmake --install "$deps/googletest" >/dev/null
  done_stamp gtest
fi

# --- header-only libraries -----------------------------------------------
# A CMake config of the sysroot's own for a library of headers there.
header_config() {  # NAME TARGET [DEFINITION [LIBRARIES]]
  mkdir -p "$sysroot/lib/cmake/$1"
  {
    echo "if(NOT TARGET $2)"
    echo "  add_library($2 INTERFACE IMPORTED)"
    echo "  set_target_properties($2 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"$sysroot/include\""
    [ -n "${3:-}" ] && echo "    INTERFACE_COMPILE_DEFINITIONS $3"
    [ -n "${4:-}" ] && echo "    INTERFACE_LINK_LIBRARIES \"$4\""
    echo "  )"
    echo "endif()"
  } > "$sysroot/lib/cmake/$1/$1Config.cmake"
}
# From Debian's packages: their own CMake configs name /usr/include, which
# must not reach a Windows compile; the sysroot gets copies of the headers
# and configs of its own.
if ! stamp headers; then
  for dir in nlohmann CLI; do
    rm -rf "$sysroot/include/$dir" && cp -r "/usr/include/$dir" "$sysroot/include/"
  done
  header_config nlohmann_json nlohmann_json::nlohmann_json
  header_config CLI11 CLI11::CLI11
  for name in nlohmann_json CLI11; do
    version=$(dpkg-query -W -f='${Version}' "$(case $name in nlohmann_json) echo nlohmann-json3-dev;;
      CLI11) echo libcli11-dev;; esac)" | sed -E 's/^[0-9]+://; s/[+~-].*//')
    printf 'set(PACKAGE_VERSION %s)\nif(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)\n  set(PACKAGE_VERSION_COMPATIBLE FALSE)\nelse()\n  set(PACKAGE_VERSION_COMPATIBLE TRUE)\nendif()\n' \
      "$version" > "$sysroot/lib/cmake/$name/${name}ConfigVersion.cmake"
  done
  done_stamp headers
fi
# cpp-httplib, the HTTP server of `ctps-report serve`: Linux links Debian's
# compiled split form (libcpp-httplib-dev), which has no Windows build; the
# source package's httplib.h is the whole library in one header, and builds
# with mingw-w64 on Winsock (ws2_32), without OpenSSL (serve speaks plain
# HTTP on loopback). Named as its upstream CMake package names it.
if ! stamp cpp-httplib; then
  src=$(fetch_source cpp-httplib)
  cp "$src/httplib.h" "$sysroot/include/httplib.h"
  header_config httplib httplib::httplib "" ws2_32
  done_stamp cpp-httplib
fi

# --- the project ----------------------------------------------------------
cmake -S "$root" -B "$build/project" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCTPS_WINDOWS_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCTPS_WERROR=ON >/dev/null
cmake --build "$build/project" -j "$jobs"
project=$build/project

if [ "$mode" != --build ]; then
  # The release: the programs, the DLLs beside them, the data and the fonts,
  # in the layout of an installed tree, stripped of their debug information
  # (the build folder's keep it), with the licence notices at the top,
  # zipped. The tests check the zip last.
  release=$build/ctps-report-windows
  rm -rf "$release" && mkdir -p "$release/bin" "$release/lib/ctps-report" "$release/share/ctps-report"
  cp "$project/bin/ctps-report.exe" "$project/bin/"*.dll "$release/bin/"
  cp "$project/lib/ctps-report/xeloORAtualizacaoCTPS.dll" "$release/lib/ctps-report/"
  cp -rL "$project/share/ctps-report/." "$release/share/ctps-report/"
  cp -r "$project/notices/." "$release/"
  $host-strip --strip-unneeded "$release/bin/"*.exe "$release/bin/"*.dll "$release/lib/ctps-report/"*.dll
  rm -f "$build/ctps-report-windows.zip"
  (cd "$build" && zip -qr ctps-report-windows.zip ctps-report-windows)
  echo "$build/ctps-report-windows.zip"
fi
[ "$mode" = test ] || exit 0

# --- the tests under wine -------------------------------------------------
# A prefix of its own in the build folder, no display, no messages of wine's.
# A new prefix is made first by a server of its own, waited for to end: a
# server started before the prefix was made ended under the first tests
# ("recvmsg: Connection reset by peer"). Then one server is
# started and kept for every test (a pipe from a program whose server starts
# with it stays open until that server ends); one already running for the
# prefix, from an earlier run cut short, serves as well.
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1
fi
wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
wine wineboot -i </dev/null >/dev/null 2>&1
# With as many tests at once as there are cores, wine now and then fails to
# start a test's program at all (no line of output, 0.00 s, seen about once
# in six runs of the list): a test that fails runs once more, and fails the
# list only if it fails again.
ctest --test-dir "$project" --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2
"$root/tests/windows/demo_equals_linux.sh" "$project" "${CTPS_BUILD_DIR:-$root/build}"
"$root/tests/windows/release_zip_test.sh" "$build/ctps-report-windows.zip" "${CTPS_BUILD_DIR:-$root/build}"
