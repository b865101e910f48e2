#!/usr/bin/env bash
# The demo report in one command: installs what is missing, builds, makes the
# demo payroll database and prints the work cards of all its contracts.
#   scripts/demo.sh
# Build folder: build/ (override with CTPS_BUILD_DIR). The demo data is made
# for the year 2024 and the report is emitted on 31/12/2024.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
ctps_install_packages

build=${CTPS_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

out="$build/demo"
# The report's format follows the file's extension. ctps-report does not
# write PDF yet, so the demo prints text until it does; CTPS_DEMO_FORMAT=pdf
# asks for the PDF.
ext=${CTPS_DEMO_FORMAT:-txt}
mkdir -p "$out"
# The generator is deterministic, so making the database again costs a
# second and never leaves a stale one behind.
"$build/bin/ctps-report" demo --db "$out/demo.db" --force
"$build/bin/ctps-report" run --db "$out/demo.db" \
  --param pDataInicial=01/01/2024 --param pDataFinal=31/12/2024 --param pDataEmissao=31/12/2024 \
  --param pTipoCons=";1;2;3;4;5;6;7;8;9;11;" \
  --quiet --out "$out/atualizacao_ctps.$ext"
echo "Demo report: $out/atualizacao_ctps.$ext"
