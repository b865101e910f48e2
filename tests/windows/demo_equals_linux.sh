#!/usr/bin/env bash
# tests/windows/demo_equals_linux.sh WINDOWS_BUILD LINUX_BUILD
# The demo printed by the Windows program under wine equals the Linux
# program's, byte for byte, in every format both builds have: JSON lines,
# text and HTML, to a file and to standard output. The demo database is made
# by each program and must be equal in content too: the Windows run reads
# its own.
set -euo pipefail
win=$1
linux=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
params=(--param pDataInicial=01/01/2024 --param pDataFinal=31/12/2024 --param pDataEmissao=31/12/2024
  --param "pTipoCons=;1;2;3;4;5;6;7;8;9;11;" --quiet)
"$linux/bin/ctps-report" demo --db "$work/linux.db" >/dev/null
wine "$win/bin/ctps-report.exe" demo --db "$work/windows.db" >/dev/null </dev/null
status=0
for ext in jsonl txt html; do
  "$linux/bin/ctps-report" run --db "$work/linux.db" "${params[@]}" --out "$work/linux.$ext"
  wine "$win/bin/ctps-report.exe" run --db "$work/windows.db" "${params[@]}" --out "$work/windows.$ext" </dev/null
  if ! cmp "$work/linux.$ext" "$work/windows.$ext"; then
    echo "demo_equals_linux: the .$ext files differ" >&2
    status=1
  fi
done
# Standard output: binary mode, so "\n" and not "\r\n".
"$linux/bin/ctps-report" run --db "$work/linux.db" "${params[@]}" --format text > "$work/linux.stdout"
wine "$win/bin/ctps-report.exe" run --db "$work/windows.db" "${params[@]}" --format text </dev/null > "$work/windows.stdout"
if ! cmp "$work/linux.stdout" "$work/windows.stdout"; then
  echo "demo_equals_linux: the text on standard output differs" >&2
  status=1
fi
# PDF: a build without the PDF writer says so and writes no file.
if wine "$win/bin/ctps-report.exe" run --db "$work/windows.db" "${params[@]}" --out "$work/windows.pdf" \
     </dev/null 2>"$work/pdf.err"; then
  [ -s "$work/windows.pdf" ] || { echo "demo_equals_linux: PDF run succeeded without a file" >&2; status=1; }
else
  grep -q "A saída em PDF não está disponível" "$work/pdf.err" || { cat "$work/pdf.err" >&2; status=1; }
  [ ! -e "$work/windows.pdf" ] || { echo "demo_equals_linux: a failed PDF run left a file" >&2; status=1; }
fi
[ "$status" -eq 0 ] && echo "demo_equals_linux: jsonl, txt, html and standard output equal the Linux build's"
exit "$status"
