#!/usr/bin/env bash
# The proxy configuration of docs/hosting.md plays: two voru-server processes
# on loopback ports behind HAProxy, each making codes that begin with its own
# sign. Two players ask the proxy for a new table each (the proxy sends one to
# each server), and two more players reach each table through the proxy by
# its code; all six play a game. A connection sent to the wrong server is
# refused there ("there is no table with that code"), so six played games
# show that every code reached the server that made it.
#
# Usage: proxy_plays.sh <folder of voru-server and voru-player> <haproxy.cfg>
#   DEADLINE_S=120   how long the games may take
set -euo pipefail
bin="$1"
config="$2"
command -v haproxy >/dev/null ||
  { echo "SKIP: haproxy is not installed (scripts/setup installs it)"; exit 77; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done >&2
  exit 1
}
deadline=$((SECONDS + ${DEADLINE_S:-120}))
# Waits for a line matching pattern in file, while process pid runs.
wait_for_line() {
  until grep -q "$2" "$1"; do
    kill -0 "$3" 2>/dev/null || return 1
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

declare -A server_url
for sign in A B; do
  "$bin/voru-server" --port 0 --code-prefix "$sign" --computer-pace-ms 0 --no-store \
    >"$work/server-$sign.log" 2>"$work/server-$sign.err.log" &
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
    [ "$SECONDS" -lt "$deadline" ] || fail "the proxy did not open its port"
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
  timeout "${DEADLINE_S:-120}" "$bin/voru-player" --server "$proxy" --name "$name" --games 1 "$@" \
    >"$work/$name.log" 2>&1 &
  pids+=($!)
  players+=("$!:$name")
}
codes=()
for host in Ann Dan; do
  play "$host" --new-table
  wait_for_line "$work/$host.log" '^table ' "${pids[-1]}" || fail "$host got no table"
  codes+=("$(awk '/^table /{print $2; exit}' "$work/$host.log")")
done
echo "tables ${codes[*]}"
[ "$(printf '%s\n' "${codes[@]}" | cut -c1 | sort | tr -d '\n')" = "AB" ] ||
  fail "the new tables were not made on both servers: ${codes[*]}"
play Bert --table "${codes[0]}"
play Cora --table "$(tr 'A-Z' 'a-z' <<<"${codes[0]}")" # as a person may type it
play Eve --table "${codes[1]}"
play Finn --table "${codes[1]//-/}"

for entry in "${players[@]}"; do
  pid=${entry%%:*} name=${entry#*:}
  wait "$pid" || fail "$name ended with $? (124: the games did not end in time)"
  grep -q '^games=1 .*violations=0$' "$work/$name.log" || fail "$name did not play its game cleanly"
done
for sign in A B; do
  grep -q "table $sign[^ ]*: created" "$work/server-$sign.err.log" || fail "server $sign made no table"
done
echo PASS
