#!/usr/bin/env bash
# Several processes on PostgreSQL, as docs/hosting.md runs them: a PostgreSQL
# server of the test's own (tests/support/postgres.sh), two voru-server
# processes sharing its database (--store), with prefixes A and B, and
# HAProxy with the committed configuration in front, which names each
# process as the other's backup. Three headless players at each of four
# tables play several games through the proxy. In mid-game, with moves of
# its tables stored and its games not done, server A goes:
#   kill  it is killed (SIGKILL: no goodbye, no last commit);
#   cut   it loses its database: PostgreSQL ends its connections, as a
#         database restart or a broken network would, and it must stop
#         serving its tables rather than play on unrecorded.
# Its players reconnect through the proxy, which now sends their codes to B;
# B takes prefix A over from the database and the games go on there. Every
# player must finish its games cleanly, the three players of a table must
# agree on the scores, and the score rows in the database must be complete
# and add up to those scores.
#
# Usage: pg_takeover.sh <folder of voru-server and voru-player> <haproxy.cfg>
#          <postgres.sh> [kill|cut]
#   DEADLINE_S=150   how long the whole run may take
#   GAMES=4          games per table
set -euo pipefail
bin="$1"
config="$2"
postgres="$3"
how="${4:-kill}"
games=${GAMES:-4}
command -v haproxy >/dev/null ||
  { echo "SKIP: haproxy is not installed (scripts/setup installs it)"; exit 77; }
# Read whole first: grep -q ends at its match, and the writer's broken pipe
# would fail the pipeline under pipefail.
help_text="$("$bin/voru-server" --help)"
grep -q -- '--store' <<<"$help_text" ||
  { echo "SKIP: this voru-server keeps its tables in no store"; exit 77; }

work="$(mktemp -d)"
pids=()
pg_dir=""
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -z "$pg_dir" ] || bash "$postgres" stop "$pg_dir" || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do echo "--- $log"; tail -n 60 "$log"; done >&2
  exit 1
}
deadline=$((SECONDS + ${DEADLINE_S:-150}))
in_time() { [ "$SECONDS" -lt "$deadline" ]; }
# Waits for a line matching pattern in file, while process pid runs.
wait_for_line() {
  until grep -q "$2" "$1"; do
    kill -0 "$3" 2>/dev/null || return 1
    in_time || return 1
    sleep 0.05
  done
}

set +e
pg_out="$(bash "$postgres" start $$)"
pg_rc=$?
set -e
[ "$pg_rc" -ne 77 ] || { echo "$pg_out"; exit 77; }
[ "$pg_rc" -eq 0 ] || fail "PostgreSQL did not start"
store="$(sed -n 's/^url //p' <<<"$pg_out")"
pg_dir="$(sed -n 's/^dir //p' <<<"$pg_out")"
psql_bin="$(sed -n 's/^bin //p' <<<"$pg_out")/psql"
sql() { "$psql_bin" "$store" -X -q -t -A -v ON_ERROR_STOP=1 -c "$1"; }
echo "PostgreSQL at $store"

declare -A server_url server_pid
for sign in A B; do
  # Each process names its connections, so the test can end A's alone.
  "$bin/voru-server" --port 0 --code-prefix "$sign" --computer-pace-ms 0 --grace 60 \
    --store "$store?application_name=voru-server-$sign" \
    >"$work/server-$sign.log" 2>"$work/server-$sign.err.log" &
  server_pid[$sign]=$!
  pids+=($!)
  wait_for_line "$work/server-$sign.log" '^listening on ' $! || fail "server $sign did not start"
  server_url[$sign]="$(sed -n 's|^listening on ws://||p' "$work/server-$sign.log")"
done

# HAProxy cannot be told to pick a free port itself: a port is tried, and
# another if that one is taken.
proxy=""
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  # A port something already answers on (one of the servers, say) would
  # look like the proxy answering.
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
  VORU_PROXY_ADDRESS="127.0.0.1:$port" VORU_PROXY_TLS="" \
    VORU_SERVER_A="${server_url[A]}" VORU_SERVER_B="${server_url[B]}" \
    haproxy -db -f "$config" >"$work/haproxy.log" 2>&1 &
  pid=$!
  until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || break
    in_time || fail "the proxy did not open its port"
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    pids+=($pid)
    proxy="ws://127.0.0.1:$port"
    break
  fi
done
[ -n "$proxy" ] || fail "the proxy did not start"
echo "proxy $proxy in front of ${server_url[A]} (A) and ${server_url[B]} (B)"

players=()
play() { # name, then voru-player's options
  local name=$1
  shift
  timeout "${DEADLINE_S:-150}" "$bin/voru-player" --server "$proxy" --name "$name" \
    --games "$games" --think-ms 15 --seed 7 "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
  players+=("$!:$name")
}
# Hosts ask the proxy for new tables, which it spreads over both servers,
# until each server has made two.
declare -A hosts_of
codes=()
n=0
while [ "${#codes[@]}" -lt 4 ]; do
  n=$((n + 1))
  [ "$n" -le 12 ] || fail "the proxy did not spread the new tables: ${codes[*]}"
  host="Host$n"
  play "$host" --new-table
  wait_for_line "$work/$host.log" '^table ' "${pids[-1]}" || fail "$host got no table"
  code="$(awk '/^table /{print $2; exit}' "$work/$host.log")"
  sign="${code:0:1}"
  if [ "${hosts_of[$sign]:-0}" -ge 2 ]; then
    # A third table of one server: this host plays alone; let it go.
    kill "${pids[-1]}" 2>/dev/null || true
    unset 'players[-1]'
    continue
  fi
  hosts_of[$sign]=$((${hosts_of[$sign]:-0} + 1))
  codes+=("$code")
  play "Left$n" --table "$code"
  play "Right$n" --table "$code"
  table_of[$n]="$code"
done
echo "tables ${codes[*]}"

# Mid-game on A: moves of every table of A stored, and none of them done.
a_codes="$(printf "'%s'," "${codes[@]}" | tr -d '\n')"
a_codes="${a_codes%,}"
until [ "$(sql "SELECT count(*) FROM (SELECT code FROM voru.steps WHERE code IN ($a_codes)
               AND code LIKE 'A%' AND kind = 2 GROUP BY code HAVING count(*) >= 40) s")" = 2 ]; do
  in_time || fail "the tables of A did not get going"
  sleep 0.05
done
rows_before="$(sql "SELECT count(*) FROM voru.score_rows WHERE code LIKE 'A%'")"
if [ "$how" = cut ]; then
  # The store's writer and lock connections, and the accounts' when open.
  [ "$(sql "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity
            WHERE application_name = 'voru-server-A'")" -ge 2 ] ||
    fail "A had not its two connections"
  what="lost its database"
else
  kill -9 "${server_pid[A]}"
  what="was killed"
fi
killed_at=$(date +%s%N)
steps_at_kill="$(sql "SELECT count(*) FROM voru.steps WHERE code LIKE 'A%'")"
echo "server A $what with $steps_at_kill steps and $rows_before score rows of its tables stored"
[ "$rows_before" -lt $((2 * games)) ] || fail "the games of A were done before the kill"

# The first move of A's tables on B: a step stored after the kill.
taken=""
for entry in "${players[@]}"; do
  pid=${entry%%:*} name=${entry#*:}
  while kill -0 "$pid" 2>/dev/null && [ -z "$taken" ]; do
    [ "$(sql "SELECT count(*) FROM voru.steps WHERE code LIKE 'A%'")" = "$steps_at_kill" ] ||
      taken=$(date +%s%N)
    sleep 0.02
  done
  wait "$pid" || fail "$name ended with $? (124: the games did not end in time)"
  grep -q "^games=$games .*violations=0$" "$work/$name.log" ||
    fail "$name did not play its games cleanly: $(tail -n 1 "$work/$name.log")"
done
[ -n "$taken" ] && echo "the tables of A moved on B $(((taken - killed_at) / 1000000)) ms after A $what"

grep -q 'A' <(sql "SELECT prefix FROM voru.owners WHERE prefix = 'A' AND epoch >= 2") ||
  fail "nobody claimed prefix A again after server A was killed"
for i in "${!table_of[@]}"; do
  code="${table_of[$i]}"
  # The three players of the table saw the same sheet.
  scores="$(sed -n 's/^games=[0-9]* scores=\([^ ]*\) .*/\1/p' "$work/Host$i.log")"
  for name in "Left$i" "Right$i"; do
    [ "$(sed -n 's/^games=[0-9]* scores=\([^ ]*\) .*/\1/p' "$work/$name.log")" = "$scores" ] ||
      fail "table $code: Host$i says $scores, $name says otherwise"
  done
  # The database holds every row of the games, and they add up to the
  # sheet the players saw.
  stored="$(sql "SELECT count(*) || ' ' || string_agg(s.total::text, ',' ORDER BY s.seat) FROM (
      SELECT seat, sum(CASE WHEN taker = seat THEN taker_delta ELSE defender_delta END) AS total
      FROM voru.score_rows, generate_series(1, 3) AS seat WHERE code = '$code'
      GROUP BY seat) s")"
  rows="$(sql "SELECT count(*) FROM voru.score_rows WHERE code = '$code'")"
  [ "$rows" -ge "$games" ] || fail "table $code: $rows score rows stored for $games games"
  [ "${stored#* }" = "$scores" ] ||
    fail "table $code: the stored rows add up to ${stored#* }, the players saw $scores"
  [ "$(sql "SELECT count(*) FROM voru.score_rows WHERE code = '$code'
            AND \"row\" NOT BETWEEN 0 AND $rows - 1")" = 0 ] ||
    fail "table $code: its score rows are not numbered 0 to $((rows - 1))"
  echo "table $code: $rows rows, scores $scores"
done
grep -q "prefix A" "$work/server-B.err.log" || fail "server B does not say it took prefix A over"
if [ "$how" = cut ]; then
  grep -q "the store is lost" "$work/server-A.err.log" || fail "server A does not say it lost its store"
  # It served nothing after it lost its database: B took every table of A.
  ! grep -q "table A[^ ]*: seat . is back" "$work/server-A.err.log" ||
    fail "server A took a seat back after it lost its database"
fi
echo PASS
