#!/bin/sh
# The page of `ctps-report serve` in headless Chromium: makes the demo
# database, starts the server on a free loopback port, reads the address
# it prints, runs page_test.py against it and stops the server.
#
#   tests/browser/browser_test.sh BUILD_DIR [--screenshots DIR] [--stub]
#
# --screenshots DIR: where the form and preview screenshots go (docs/ to
# renew the README's); default the scratch folder. --stub: serve the page
# with tests/browser/stub_api.py, a stand-in of the API, instead.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: browser_test.sh BUILD_DIR [--screenshots DIR] [--stub]}" && pwd)
shift
shots=""
stub=0
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshots) shots=$(mkdir -p "$2" && cd "$2" && pwd); shift 2 ;;
    --stub) stub=1; shift ;;
    *) echo "browser_test.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

for tool in /usr/bin/python3 /usr/bin/chromium /usr/bin/chromedriver pdfinfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "browser_test.sh: $tool is missing (scripts/packages.sh test)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import selenium' 2>/dev/null ||
  { echo "browser_test.sh: Debian's python3-selenium is missing (scripts/packages.sh test)" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ctps-browser.XXXXXX")
server=""
stop() {
  if [ -n "$server" ]; then
    kill -TERM "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP

"$build/bin/ctps-report" demo --db "$scratch/demo.db" >/dev/null

# Each card slow enough that a run of every contract is still going when
# the test presses Cancelar.
export CTPS_SERVE_SLOW_MS=150
if [ "$stub" = 1 ]; then
  /usr/bin/python3 "$here/stub_api.py" --db "$scratch/demo.db" --program "$build/bin/ctps-report" \
    >"$scratch/server.out" 2>"$scratch/server.err" &
else
  "$build/bin/ctps-report" serve --db "$scratch/demo.db" --listen 127.0.0.1:0 \
    >"$scratch/server.out" 2>"$scratch/server.err" &
fi
server=$!

url=""
tries=0
while [ -z "$url" ]; do
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*/?token=[0-9A-Za-z_-]*' "$scratch/server.out" | head -n 1 || true)
  [ -n "$url" ] && break
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "browser_test.sh: the server printed no address:" >&2
    head -c 4000 "$scratch/server.out" "$scratch/server.err" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done

status=0
/usr/bin/python3 "$here/page_test.py" "$url" "$scratch/browser" ${shots:+--screenshots "$shots"} || status=$?
if [ "$status" -ne 0 ]; then
  # What the page looked like and what the server said, kept for a look.
  keep="$build/browser_test_failure"
  rm -rf "$keep" && mkdir -p "$keep"
  cp "$scratch"/browser/*.png "$keep"/ 2>/dev/null || true
  head -c 20000 "$scratch/server.err" >"$keep/server.err" || true
  echo "browser_test.sh: kept in $keep" >&2
fi
exit "$status"
