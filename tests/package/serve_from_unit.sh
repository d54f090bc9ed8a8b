#!/usr/bin/env bash
# The packaged server runs as its systemd service runs it (unit_server.sh),
# and the packaged voru-player plays a game at it: a new table, two computers
# of the server beside it.
#
# Usage: serve_from_unit.sh <work folder of build_package.sh>
set -euo pipefail
root="$1/root"
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done >&2
  exit 1
}
. "$(dirname "$0")/../support/xvfb_session.sh" # the scratch folder and the processes
. "$(dirname "$0")/unit_server.sh"
export HOME="$work" XDG_DATA_HOME="$work/data"

start_server_from_unit "$root" "--computer-pace-ms 0"
echo "server at $SERVER_URL"
timeout 120 "$root/usr/games/voru-player" --server "$SERVER_URL" --new-table --name Ann \
  --add-computer normal --add-computer easy --games 1 >"$work/ann.log" 2>&1 ||
  fail "the player ended with $? (124: not in time)"
grep -q '^games=1 .*violations=0$' "$work/ann.log" || fail "the game was not played cleanly"
grep -q 'table .*: created' "$work/server.log" || fail "the server logged no table"
cat "$work/ann.log"
echo PASS
