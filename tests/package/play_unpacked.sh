#!/usr/bin/env bash
# What the unpacked package holds plays: voru-player checks the locks of a
# folder, three voru-player copies play a game in the folder they choose
# themselves, and the window starts. Installed, the programs find their card
# set relative to themselves and play in the user's data folder, made for
# them. (A window playing beside two players: play_deal.sh.)
#
# Usage: play_unpacked.sh <work folder of build_package.sh>
set -euo pipefail
work="$1"
games="$work/root/usr/games"
home="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$home"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export HOME="$home" XDG_DATA_HOME="$home/data"
unset VORU_DIR

"$games/voru-player" --check-dir "$home" || fail "--check-dir"

for name in Ann Bert Cora; do
  "$games/voru-player" --name "$name" --games 1 --poll-ms 5 --seed 7 >"$home/$name.log" 2>&1 &
  pids+=($!)
done
for i in 0 1 2; do
  wait "${pids[$i]}" || { cat "$home"/*.log; fail "a player ended with $?"; }
done
for name in Ann Bert Cora; do
  grep -q '^games=1 .*violations=0$' "$home/$name.log" || { cat "$home/$name.log"; fail "$name"; }
done
[ -f "$XDG_DATA_HOME/voru/Voru.rec" ] || fail "the game was not kept in the user's data folder"

# Read whole first: grep -q ends at its match, and under pipefail the
# writer's broken pipe would fail the check.
help_text="$("$games/voru" --help)"
grep -q -- '--dir' <<<"$help_text" || fail "the window's help"
echo PASS
