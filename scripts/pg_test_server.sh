#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests, on the loopback interface.
#   scripts/pg_test_server.sh start   fresh data folder, free port, database ctps_test
#   scripts/pg_test_server.sh env     prints CTPS_PG_CONNINFO=... for the running server
#   scripts/pg_test_server.sh stop    stops the server and removes its folder
# The server's folder is remembered in CTPS_PG_STATE (default: a file in the
# temporary folder), so several builds can each run their own server.
# Only 127.0.0.1 is listened on and trusted; nothing else can reach it.
set -euo pipefail

pg_bin=${CTPS_PG_BIN:-/usr/lib/postgresql/15/bin}
state=${CTPS_PG_STATE:-${TMPDIR:-/tmp}/ctps_pg_test_server.state}
database=ctps_test

# Runs a command as the postgres user: the server refuses to run as root.
as_postgres() {
  if [ "$(id -un)" = postgres ]; then
    "$@"
  elif [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$@"
  else
    sudo -n -u postgres -- "$@"
  fi
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

read_state() {
  [ -f "$state" ] || { echo "pg_test_server: no server recorded in $state" >&2; return 1; }
  # shellcheck disable=SC1090
  . "$state"
}

start() {
  if [ -f "$state" ]; then
    echo "pg_test_server: a server is already recorded in $state (stop it first)" >&2
    return 1
  fi
  local dir port
  dir=$(mktemp -d "${TMPDIR:-/tmp}/ctps-pg.XXXXXX")
  chmod 755 "$dir"
  chown postgres: "$dir" 2>/dev/null || as_postgres true
  port=$(free_port)
  # Recorded before anything can fail, so stop always finds what to clean.
  printf 'pg_dir=%q\npg_port=%q\n' "$dir" "$port" >"$state"

  as_postgres "$pg_bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; return 1; }
  cat >"$dir/data/pg_hba.conf" <<'EOF'
local all all            trust
host  all all 127.0.0.1/32 trust
EOF
  chown postgres: "$dir/data/pg_hba.conf"
  # fsync off: the data lives as long as one test run.
  as_postgres "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    start >/dev/null || { cat "$dir/server.log" >&2; return 1; }
  as_postgres "$pg_bin/createdb" -h 127.0.0.1 -p "$port" -U postgres "$database"
}

print_env() {
  read_state
  # Quoted for the shell: eval "$($0 env)" sets it.
  echo "CTPS_PG_CONNINFO='host=127.0.0.1 port=$pg_port dbname=$database user=postgres'"
}

stop() {
  [ -f "$state" ] || return 0
  read_state
  if [ -d "$pg_dir/data" ]; then
    as_postgres "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  # Only ever a folder this script made.
  case "$(basename -- "$pg_dir")" in
    ctps-pg.*) rm -rf -- "$pg_dir" ;;
  esac
  rm -f -- "$state"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  env) print_env ;;
  *)
    echo "usage: $0 start|stop|env" >&2
    exit 2
    ;;
esac
