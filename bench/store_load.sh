#!/usr/bin/env bash
# The server's store under load, side by side in one run: the same load at a
# person's pace (a move every 2 s at each table) without a store, with the
# SQLite store and with PostgreSQL, at 2,000 and 6,000 tables, and then a
# restart (SIGTERM) of the server with 6,000 live tables on SQLite: the time
# until every table is served again. On loopback only; every run is bounded
# and the PostgreSQL server it starts is stopped at the end.
#
#   bench/store_load.sh BUILD_DIR [SECONDS]      (default 20 s measured per run)
#
# VORU_SERVER=PATH runs another voru-server program (an older build, for a
# comparison in the same conditions).
#
# For each run it prints the load bench's lines, and at the end one line per
# run: server CPU, p50/p99 of a move to the others, commits per second, the
# database's size, and the tables, deals and finished games it holds.
set -uo pipefail

build=${1:?usage: store_load.sh BUILD_DIR [SECONDS]}
seconds=${2:-20}
here="$(cd "$(dirname "$0")" && pwd)"
load="$build/bench/voru-server-load"
work="$(mktemp -d)"
pg_dir=""
cleanup() {
  [ -n "$pg_dir" ] && bash "$here/../tests/support/postgres.sh" stop "$pg_dir"
  rm -rf "$work"
}
trap cleanup EXIT

# The soft limit of open files up to the hard one: 6,000 tables are 18,000
# connections in the server and as many in the generators.
ulimit -n "$(ulimit -Hn)"

summary=()
run() { # NAME STORE(none|sqlite|pg) TABLES [extra options]
  local name=$1 store=$2 tables=$3
  shift 3
  local args=(--tables "$tables" --seconds "$seconds" --move-ms 2000 "$@")
  [ -n "${VORU_SERVER:-}" ] && args+=(--server-program "$VORU_SERVER")
  local state="$work/$name"
  case $store in
  sqlite) mkdir -p "$state" && args+=(--state "$state") ;;
  pg) args+=(--store "$pg_url" --store-pid "$(head -n 1 "$pg_dir/data/postmaster.pid")") ;;
  esac
  echo "== $name: $tables tables, store $store"
  "$load" "${args[@]}" | tee "$work/$name.out"
  local out="$work/$name.out"
  local cpu p50 p99 commits bytes counts
  cpu=$(grep -o 'core_share=[0-9.]*%' "$out" | head -n 1 | cut -d= -f2)
  # With PostgreSQL its own processes' CPU counts as well.
  local with_db
  with_db=$(grep -o 'with_server core_share=[0-9.]*%' "$out" | cut -d= -f2)
  [ -n "$with_db" ] && cpu="$cpu+db=$with_db"
  p50=$(grep -o 'seen_by_others_ms p50=[0-9.]*' "$out" | cut -d= -f2)
  p99=$(grep -o ' p99=[0-9.]*' "$out" | tail -n 1 | cut -d= -f2)
  commits=$(grep -o 'commits_per_s=[0-9.]*' "$out" | cut -d= -f2)
  bytes="-" counts="- - -"
  local q="SELECT count(*) FROM tables; SELECT count(*) FROM score_rows;
           SELECT count(*) FROM tables WHERE finished"
  if [ "$store" = sqlite ]; then
    bytes=$(du -cb "$state"/voru-server.db* | tail -n 1 | cut -f1)
    counts=$(sqlite3 "$state/voru-server.db" "$q" | tr '\n' ' ')
  elif [ "$store" = pg ]; then
    bytes=$("$pg_bin/psql" "$pg_url" -Atq -c "SELECT pg_database_size(current_database())")
    counts=$("$pg_bin/psql" "$pg_url" -Atq -c "SET search_path = voru; $q" | tr '\n' ' ')
    # The next run with PostgreSQL starts from an empty database.
    "$pg_bin/psql" "$pg_url" -q -c "DROP SCHEMA voru CASCADE" >/dev/null 2>&1
  fi
  summary+=("$(printf '%-14s %-6s %6s %8s %9s %9s %10s %12s %s' "$name" "$store" "$tables" \
    "${cpu:--}" "${p50:--}" "${p99:--}" "${commits:--}" "$bytes" "$counts")")
  grep -h '^restart ' "$out" >>"$work/restart.txt" 2>/dev/null
}

run none-2000 none 2000
run sqlite-2000 sqlite 2000
if pg_lines="$(bash "$here/../tests/support/postgres.sh" start $$)"; then
  pg_url=$(sed -n 's/^url //p' <<<"$pg_lines")
  pg_dir=$(sed -n 's/^dir //p' <<<"$pg_lines")
  pg_bin=$(sed -n 's/^bin //p' <<<"$pg_lines")
  run pg-2000 pg 2000
  bash "$here/../tests/support/postgres.sh" stop "$pg_dir"
  pg_dir=""
else
  echo "PostgreSQL did not start: no run with it"
fi
run none-6000 none 6000
# The restarted server gets three cores: its event loop's, and two for the
# threads that accept the returning connections and answer their upgrades.
run sqlite-6000 sqlite 6000 --restart --restart-cores 3

echo
printf '%-14s %-6s %6s %8s %9s %9s %10s %12s %s\n' run store tables cpu p50_ms p99_ms \
  commits/s db_bytes "tables deals finished"
printf '%s\n' "${summary[@]}"
cat "$work/restart.txt" 2>/dev/null
