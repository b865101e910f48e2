# The Debian packages the project needs, by what needs them. Sourced by the
# scripts; `ctps_install_packages LIST...` installs what is missing of the
# lists named (as root), or says what to install.

# build: builds the program and the plug-in and prints the demo
# (scripts/demo.sh). The libraries the top CMakeLists.txt and app/ find, the
# tools that configure and build, the font the reports print with, the
# sRGB profile the PDF files embed (built into the program from
# icc-profiles-free's file), and cpp-httplib, the HTTP server of
# ctps-report serve.
CTPS_PACKAGES_build=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev libpq-dev
  nlohmann-json3-dev libcli11-dev
  zlib1g-dev libharfbuzz-dev libfontconfig-dev libunibreak-dev libfribidi-dev
  libqpdf-dev libcpp-httplib-dev
  fonts-dejavu-core icc-profiles-free
)
# test: what scripts/test.sh adds. The suites (GoogleTest, GMock), the
# PostgreSQL server they run on (scripts/pg_test_server.sh), clang and its
# sanitizer and fuzzer runtime (build-asan/, scripts/fuzz.sh), the tools the
# tests read PDF files back with (poppler's pdfinfo, pdftotext, pdftoppm,
# pdffonts; qpdf --check), PDFBox Preflight, which checks every PDF is
# PDF/A-1b, on a headless Java (with the activation and JAXB APIs, which
# Java 11 and later no longer carry and Preflight's classes need), the fonts
# the PDF's font tests print with (a large CJK face, and .otf faces with CFF
# outlines), the Debian package's makers and checker (dpkg-shlibdeps,
# lintian), Chromium, which prints the HTML to PDF headless (with
# fontconfig's fc-list to see a setup without DejaVu) and runs the page of
# ctps-report serve (its driver, its pt-BR locale for date fields as
# dd/mm/aaaa, and Debian's Selenium for /usr/bin/python3: tests/browser/),
# and HTML tidy, which checks the HTML.
CTPS_PACKAGES_test=(
  libgtest-dev libgmock-dev
  postgresql
  clang libclang-rt-14-dev
  poppler-utils qpdf
  libpdfbox2-java default-jre-headless libactivation-java libjaxb-api-java
  fonts-droid-fallback fonts-texgyre
  dpkg-dev lintian
  chromium chromium-driver chromium-l10n python3-selenium fontconfig tidy
)
# windows: what scripts/windows.sh adds. The cross compiler, its zlib, tcl
# (SQLite's sources make their one-file build with tclsh), dpkg-source (the
# source packages unpacked with their Debian patches), GoogleTest's sources
# (/usr/src/googletest), wine to run the programs, zip for the release and
# unzip for its test, and the fallback font the release ships.
CTPS_PACKAGES_windows=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev fonts-droid-fallback
  tcl dpkg-dev googletest
  wine wine64 zip unzip
)
# bench: what bench/run.sh, bench/jobs.sh and bench/serve.sh add (they
# build without the tests). Google Benchmark, the sqlite3 shell (the version
# the table prints), GNU time (the peak memory of a run), pdfinfo (the pages
# of --pdf), a PostgreSQL server for --postgres, and Debian's Python 3 for
# bench/serve.py (its standard library only).
CTPS_PACKAGES_bench=(
  libbenchmark-dev sqlite3 time poppler-utils postgresql python3
)

ctps_install_packages() {
  local missing=() list p
  for list in "$@"; do
    local -n wanted="CTPS_PACKAGES_$list"
    for p in "${wanted[@]}"; do
      dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    unset -n wanted
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || return 1
  apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}
