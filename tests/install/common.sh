# What the install and package tests share; sourced with the build folder as
# its argument. Sets root (the sources), build and scratch, a folder removed
# when the test ends.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run_demo PREFIX FOLDER: the program of PREFIX, run from FOLDER, makes the
# demo database and prints its PDF; fails unless the PDF has pages.
run_demo() {
  local program=$1/bin/ctps-report
  (cd "$2" && "$program" demo --db demo.db >/dev/null &&
    "$program" run --db demo.db --quiet --param pDataInicial=01/01/2024 --param pDataFinal=31/12/2024 \
      --param pDataEmissao=31/12/2024 --out demo.pdf)
  local pages
  pages=$(pdfinfo "$2/demo.pdf" | sed -n 's/^Pages: *//p')
  [ "${pages:-0}" -gt 0 ] || { echo "the demo PDF of $1 has no pages" >&2; return 1; }
}
