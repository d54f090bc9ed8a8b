#!/usr/bin/env bash
# A window and two headless players from one folder of programs play a deal
# together on a real X server (Xvfb): the window, given its commands by keys
# as a person at the keyboard gives them, passes whenever it may choose, deals
# when it is the dealer, plays the first card that the rules let it play, and
# confirms every trick. The players play one game and leave; both must end
# with it played and no rule broken.
#
# The offscreen platform cannot be clicked from outside, so the window runs on
# Xvfb. New game and the name are given by a click and typing; then keys
# alone play, and a key whose command is not offered does nothing.
#
# Usage: play_deal.sh <folder of voru and voru-player>
#   SHOT=file.png     keeps a screenshot of the window during the game
#   XVFB_DISPLAY=93   uses that display number instead of a free one
#   POLL_MS=20        the players' poll interval
#   DEADLINE_S=180    how long the deal may take
set -euo pipefail
games="$1"
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done >&2
  exit 1
}
. "$(dirname "$0")/../support/xvfb_session.sh"
require_tools Xvfb xdotool import
start_xvfb 1280x1024
echo "X server on $DISPLAY"

QT_QPA_PLATFORM=xcb "$games/voru" --pos 0,0 >"$work/voru.log" 2>&1 &
pids+=($!)
window_pid=$!
id="$(timeout 20 xdotool search --sync --onlyvisible --name '^VORU$' | head -n 1)" || true
[ -n "$id" ] || fail "the window did not open"

# The places of the controls in the window (the layout's own coordinates).
click() { xdotool mousemove --window "$id" "$1" "$2" click 1; }
click 216 219 # New game
dialog="$(timeout 20 xdotool search --sync --onlyvisible --name '^ATTENTION!$' | head -n 1)" || true
[ -n "$dialog" ] || fail "New game did not ask for a name"
# There is no window manager: the dialog gets the keyboard by being given
# the focus, and the keys go to the focused window.
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 Cora
xdotool key Return
for _ in $(seq 100); do
  [ "$(xdotool getwindowname "$id")" = "VORU Cora" ] && break
  sleep 0.1 # the window shows the name once its poll hears the join
done
[ "$(xdotool getwindowname "$id")" = "VORU Cora" ] || fail "the window did not join"

"$games/voru-player" --name Ann --games 1 --poll-ms "${POLL_MS:-20}" >"$work/ann.log" 2>&1 &
ann=$!
pids+=($ann)
"$games/voru-player" --name Bert --games 1 --poll-ms "${POLL_MS:-20}" >"$work/bert.log" 2>&1 &
bert=$!
pids+=($bert)

# The window is played by its keys, as a person at the keyboard plays it: D
# deals and P passes (each only when that command is offered), Enter presses
# OK when it is shown and otherwise plays the marked card, and Right moves the
# mark on through the hand, so every card is tried in turn. A card that may
# not be played is refused and the next one is tried.
round=(key --window "$id" d p Return)
for _ in $(seq 8); do
  round+=(key --window "$id" Right Return)
done
deadline=$((SECONDS + ${DEADLINE_S:-180}))
n=0
while kill -0 "$ann" 2>/dev/null || kill -0 "$bert" 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the deal did not end in time"
  kill -0 "$window_pid" 2>/dev/null || fail "the window ended"
  xdotool "${round[@]}" 2>/dev/null || true
  n=$((n + 1))
  if [ -n "${SHOT:-}" ] && [ $((n % 5)) -eq 0 ] && kill -0 "$ann" 2>/dev/null; then
    import -window "$id" "$SHOT" 2>/dev/null || true
  fi
done
wait "$ann" && ann_rc=0 || ann_rc=$?
wait "$bert" && bert_rc=0 || bert_rc=$?
for who in ann bert; do
  grep -q '^games=1 .*violations=0$' "$work/$who.log" || fail "$who did not play its game cleanly"
done
[ "$ann_rc" -eq 0 ] && [ "$bert_rc" -eq 0 ] || fail "players ended with $ann_rc and $bert_rc"
echo "after $n rounds of keys: $(cat "$work/ann.log")"
