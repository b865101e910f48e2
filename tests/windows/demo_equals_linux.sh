#!/usr/bin/env bash
# tests/windows/demo_equals_linux.sh WINDOWS_BUILD LINUX_BUILD
# The demo printed by the Windows program under wine equals the Linux
# program's: JSON lines, text and HTML byte for byte, to a file and to
# standard output; the PDF with the same pages and the same text on each
# (pdfinfo, pdftotext: the file's dates and identifiers differ from run to
# run). The demo database is made by each program and must be equal in
# content too: the Windows run reads its own. The databases and outputs lie
# in a folder named with Portuguese letters and beyond the ANSI code page.
set -euo pipefail
win=$1
linux=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
work="$top/João Ω 日本"
mkdir "$work"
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
# PDF: the same pages, the same text on each.
"$linux/bin/ctps-report" run --db "$work/linux.db" "${params[@]}" --out "$work/linux.pdf"
wine "$win/bin/ctps-report.exe" run --db "$work/windows.db" "${params[@]}" --out "$work/windows.pdf" </dev/null
pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
linux_pages=$(pages "$work/linux.pdf")
windows_pages=$(pages "$work/windows.pdf")
if [ -z "$linux_pages" ] || [ "$linux_pages" != "$windows_pages" ]; then
  echo "demo_equals_linux: the PDF has ${windows_pages:-no} pages, the Linux one ${linux_pages:-no}" >&2
  status=1
else
  for ((page = 1; page <= linux_pages; page++)); do
    if ! cmp -s <(pdftotext -enc UTF-8 -layout -f "$page" -l "$page" "$work/linux.pdf" -) \
                <(pdftotext -enc UTF-8 -layout -f "$page" -l "$page" "$work/windows.pdf" -); then
      echo "demo_equals_linux: page $page of the PDF differs in its text" >&2
      status=1
    fi
  done
fi
[ "$status" -eq 0 ] && echo "demo_equals_linux: jsonl, txt, html, standard output and the PDF's $linux_pages pages equal the Linux build's"
exit "$status"
