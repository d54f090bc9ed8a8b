#!/usr/bin/env bash
# The packaged window plays a deal at the packaged server, started as its
# systemd service starts it (unit_server.sh), on a real X server (Xvfb): a
# packaged voru-player makes the table and seats a computer of the server,
# the window joins it by its code from the command line and is played by its
# keys as play_deal.sh plays it. The player plays one game and leaves; it
# must end with that game played and no rule broken.
#
# Usage: play_online_deal.sh <work folder of build_package.sh>
#   DEADLINE_S=180    how long the deal may take
set -euo pipefail
root="$1/root"
games="$root/usr/games"
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done >&2
  exit 1
}
. "$(dirname "$0")/../support/xvfb_session.sh"
. "$(dirname "$0")/unit_server.sh"
require_tools Xvfb xdotool
# The window keeps its server, name and seat token in the user's settings.
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

start_server_from_unit "$root" "--computer-pace-ms 0"
echo "server at $SERVER_URL"
mkfifo "$work/ann.out"
"$games/voru-player" --server "$SERVER_URL" --new-table --name Ann --add-computer normal \
  --games 1 >"$work/ann.out" 2>"$work/ann.err" &
ann=$!
pids+=($ann)
# The player prints the table it made, then its seat, then its summary.
exec 4<"$work/ann.out"
code=""
while read -r -t 20 word rest <&4; do
  echo "$word $rest" >>"$work/ann.log"
  if [ "$word" = table ]; then
    code="${rest%% *}"
    break
  fi
done
[ -n "$code" ] || fail "the player made no table"
echo "table $code"
cat <&4 >>"$work/ann.log" &
pids+=($!)

start_xvfb 1280x1024
QT_QPA_PLATFORM=xcb "$games/voru" --pos 0,0 --server "$SERVER_URL" --table "$code" \
  >"$work/voru.log" 2>&1 &
pids+=($!)
window_pid=$!
dialog="$(timeout 20 xdotool search --sync --onlyvisible --name '^ATTENTION!$' | head -n 1)" || true
[ -n "$dialog" ] || fail "the window did not ask for a name"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 Cora
xdotool key Return
id="$(timeout 20 xdotool search --sync --onlyvisible --name '^VORU Cora at ' | head -n 1)" || true
[ -n "$id" ] || fail "the window did not sit down at the table"

# D deals and P passes (each only when offered), Enter presses OK when it is
# shown and otherwise plays the marked card, Right moves the mark on.
round=(key --window "$id" d p Return)
for _ in $(seq 8); do
  round+=(key --window "$id" Right Return)
done
deadline=$((SECONDS + ${DEADLINE_S:-180}))
n=0
while kill -0 "$ann" 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the deal did not end in time"
  kill -0 "$window_pid" 2>/dev/null || fail "the window ended"
  xdotool "${round[@]}" 2>/dev/null || true
  n=$((n + 1))
done
wait "$ann" && ann_rc=0 || ann_rc=$?
for _ in $(seq 50); do
  grep -q '^games=' "$work/ann.log" && break
  sleep 0.1 # the copy of the player's last lines may lag its exit
done
grep -q '^games=1 .*violations=0$' "$work/ann.log" || fail "the player did not play its game cleanly"
[ "$ann_rc" -eq 0 ] || fail "the player ended with $ann_rc"
echo "after $n rounds of keys: $(grep '^games=' "$work/ann.log")"
echo PASS
