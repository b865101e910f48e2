#!/usr/bin/env bash
# The demo report in one command: installs what is missing of what builds and
# runs the program (the build list of scripts/packages.sh), builds the program
# and the plug-in, makes the demo payroll database and prints the work cards
# of all its contracts as a PDF.
#   scripts/demo.sh
# Build folder: build/ (override with CTPS_BUILD_DIR). The report lands in
# build/demo/atualizacao_ctps.pdf; CTPS_DEMO_FORMAT=html, txt or jsonl prints
# it in another format. The demo data is made for the year 2024 and the
# report is emitted on 31/12/2024, so the output is the same on any day.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
ctps_install_packages build

build=${CTPS_BUILD_DIR:-$root/build}
# Only what the demo runs: the test suites, and the packages they need, are
# scripts/test.sh's business.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCTPS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ctps-report xeloORAtualizacaoCTPS

out="$build/demo"
ext=${CTPS_DEMO_FORMAT:-pdf}
mkdir -p "$out"
# The generator is deterministic, so making the database again costs a
# second and never leaves a stale one behind.
"$build/bin/ctps-report" demo --db "$out/demo.db" --force
"$build/bin/ctps-report" run --db "$out/demo.db" \
  --param pDataInicial=01/01/2024 --param pDataFinal=31/12/2024 --param pDataEmissao=31/12/2024 \
  --param pTipoCons=";1;2;3;4;5;6;7;8;9;11;" \
  --quiet --out "$out/atualizacao_ctps.$ext"
echo "Relatório de demonstração: $out/atualizacao_ctps.$ext"
