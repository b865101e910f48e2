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

# A port nothing answers on. Another server may take it before ours does,
# so start tries again with a new one.
free_port() {
  local port _
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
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
  local dir port attempt
  dir=$(mktemp -d "${TMPDIR:-/tmp}/ctps-pg.XXXXXX")
  chmod 755 "$dir"
  chown postgres: "$dir" 2>/dev/null || true
  # Recorded before anything can fail, so stop always finds what to clean.
  printf 'pg_dir=%q\npg_port=\n' "$dir" >"$state"

  as_postgres "$pg_bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; return 1; }
  cat >"$dir/data/pg_hba.conf" <<'EOF'
local all all              trust
host  all all 127.0.0.1/32 trust
EOF
  chown postgres: "$dir/data/pg_hba.conf" 2>/dev/null || true
  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    # fsync off: the data lives as long as one test run.
    if as_postgres "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
      start >/dev/null; then
      printf 'pg_dir=%q\npg_port=%q\n' "$dir" "$port" >"$state"
      as_postgres "$pg_bin/createdb" -h 127.0.0.1 -p "$port" -U postgres "$database"
      return 0
    fi
    echo "pg_test_server: no start on port $port (attempt $attempt)" >&2
  done
  cat "$dir/server.log" >&2
  return 1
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
