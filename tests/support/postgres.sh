#!/usr/bin/env bash
# A PostgreSQL server of its own for one test: a new cluster in a temporary
# folder, listening on 127.0.0.1 only (on a free port) and on a unix socket in
# that folder, with one database "voru" that the user "voru" may use without
# a password. PostgreSQL refuses to run as root, so under root the cluster
# belongs to the unprivileged user nobody.
#
#   postgres.sh start [OWNER_PID]
#     prints three lines, "url postgresql://...", "dir FOLDER" and "bin
#     FOLDER" (of PostgreSQL's programs, psql among them), once the server
#     takes connections. The server is stopped and its folder removed
#     when OWNER_PID (default: the caller) ends, whatever way it ends.
#   postgres.sh stop FOLDER
#     stops that server at once and removes its folder.
#
# Exit code 77 (a test's skip) when PostgreSQL is not installed; scripts/setup
# installs it. VORU_PG_BIN names the folder of initdb and pg_ctl elsewhere.
set -euo pipefail

find_bin() {
  if [ -n "${VORU_PG_BIN:-}" ]; then
    echo "$VORU_PG_BIN"
    return
  fi
  local found
  found="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  [ -n "$found" ] && { echo "$found"; return; }
  command -v pg_ctl >/dev/null 2>&1 && dirname "$(command -v pg_ctl)"
}

# Runs a command as the owner of the cluster.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

stop_server() {
  local dir=$1
  local bin
  bin="$(cat "$dir/bin" 2>/dev/null || true)"
  if [ -n "$bin" ] && [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" stop -D "$dir/data" -m immediate -w -t 20 >/dev/null 2>&1 || true
  fi
  # A server that would not stop is ended by its process id.
  if [ -f "$dir/data/postmaster.pid" ]; then
    local pid
    pid="$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null || true)"
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}

start_server() {
  local owner=${1:-$PPID}
  local bin
  bin="$(find_bin || true)"
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "SKIP: PostgreSQL is not installed (scripts/setup installs it)" >&2
    exit 77
  fi
  # Under root the folder is nobody's, so it lies where nobody can reach it
  # (a root's own TMPDIR may not be).
  local dir parent="${TMPDIR:-/tmp}"
  [ "$(id -u)" -ne 0 ] || parent=/tmp
  dir="$(mktemp -d "$parent/voru-pg.XXXXXX")"
  echo "$bin" >"$dir/bin"
  mkdir "$dir/data"
  [ "$(id -u)" -ne 0 ] || chown -R nobody "$dir"
  chmod 700 "$dir/data"
  # From here on the folder goes when the owner does, even if this script is
  # cut short: a watcher of its own, detached from the caller's output.
  (
    trap '' HUP INT
    while kill -0 "$owner" 2>/dev/null && [ -d "$dir" ]; do sleep 0.5; done
    stop_server "$dir"
  ) </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/watcher"

  if ! as_owner "$bin/initdb" -D "$dir/data" -U voru --auth=trust --encoding=UTF8 \
    --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    stop_server "$dir"
    exit 1
  fi
  # A port is tried, and another if that one is taken.
  local port
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 40000))
    if as_owner "$bin/pg_ctl" start -D "$dir/data" -w -t 30 -l "$dir/server.log" \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir \
          -c max_connections=100 -c shared_buffers=32MB" >/dev/null 2>&1; then
      if as_owner "$bin/psql" -h "$dir" -p "$port" -U voru -d postgres -q -v ON_ERROR_STOP=1 \
        -c "CREATE DATABASE voru" >/dev/null 2>&1; then
        echo "url postgresql://voru@127.0.0.1:$port/voru"
        echo "dir $dir"
        echo "bin $bin"
        return
      fi
      as_owner "$bin/pg_ctl" stop -D "$dir/data" -m immediate -w >/dev/null 2>&1 || true
    fi
  done
  echo "PostgreSQL did not start:" >&2
  cat "$dir/server.log" >&2 2>/dev/null || true
  stop_server "$dir"
  exit 1
}

case "${1:-}" in
start) start_server "${2:-}" ;;
stop)
  [ -n "${2:-}" ] || { echo "usage: postgres.sh stop FOLDER" >&2; exit 64; }
  watcher="$(cat "$2/watcher" 2>/dev/null || true)"
  stop_server "$2"
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
  ;;
*)
  echo "usage: postgres.sh start [OWNER_PID] | stop FOLDER" >&2
  exit 64
  ;;
esac
