#!/usr/bin/env bash
# A soak of the shared-file game as an unlucky room gives it: three headless
# players at a time in one folder, killed (kill -9) and paused (SIGSTOP for
# 1 to 5 s) at random, new players taking the free seats as they go. At the
# end it says how many tables ended, whether the survivors of each table
# printed the same score sheet, and whether any game froze (three players
# present and running, and the game file unchanged for a minute).
#
#   bench/chaos_run.sh BIN_DIR [SECONDS]      (default 900 s)
#
# Bounded in time; every process it started is ended when it ends.

bin=${1:?usage: chaos_run.sh BIN_DIR [SECONDS]}
seconds=${2:-900}
dir=$(mktemp -d)
cp "$bin/Voru.Ini" "$dir/"
levels=(random easy normal strong)

declare -A names  # pid -> player name
declare -A ended  # name -> end time (s since start)
paused=""         # pid paused now, if any
count=0 kills=0 pauses=0 freezes=0
t0=$(date +%s)
now() { echo $(($(date +%s) - t0)); }

cleanup() {
  for pid in "${!names[@]}"; do kill -CONT "$pid" 2>/dev/null; kill -TERM "$pid" 2>/dev/null; done
  sleep 3
  for pid in "${!names[@]}"; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT

start_player() {
  count=$((count + 1))
  local name="P$count" level=${levels[$((RANDOM % 4))]} poll=$((10 + RANDOM % 90))
  "$bin/voru-player" --dir "$dir" --name "$name" --level "$level" --poll-ms "$poll" --games 0 \
    >"$dir/$name.out" 2>"$dir/$name.err" &
  names[$!]=$name
  # The shell would report every killed player; the summary counts them.
  disown $!
}

reap() {
  for pid in "${!names[@]}"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      ended[${names[$pid]}]=$(now)
      unset "names[$pid]"
    fi
  done
}

last_change=$(now)
last_size=""
while [ "$(now)" -lt "$seconds" ]; do
  reap
  while [ "${#names[@]}" -lt 3 ]; do start_player; done
  sleep "0.$((2 + RANDOM % 8))"
  pids=("${!names[@]}")
  victim=${pids[$((RANDOM % ${#pids[@]}))]}
  roll=$((RANDOM % 100))
  if [ "$roll" -lt 4 ]; then
    kill -9 "$victim" 2>/dev/null && kills=$((kills + 1))
  elif [ "$roll" -lt 10 ] && [ -z "$paused" ]; then
    kill -STOP "$victim" 2>/dev/null && pauses=$((pauses + 1))
    paused=$victim
    (sleep $((1 + RANDOM % 5)); kill -CONT "$victim" 2>/dev/null) &
    pause_end=$(($(now) + 6))
  fi
  [ -n "$paused" ] && [ "$(now)" -ge "${pause_end:-0}" ] && paused=""
  # A frozen game: the file unchanged for a minute with three players running.
  stamp=$(stat -c %Y "$dir/Voru.rec" 2>/dev/null || echo 0)
  if [ "$stamp" != "$last_size" ]; then last_size=$stamp; last_change=$(now); fi
  if [ $(($(now) - last_change)) -gt 60 ] && [ -z "$paused" ]; then
    freezes=$((freezes + 1))
    echo "frozen at $(now) s: $(od -An -tu1 -N8 "$dir/Voru.rec")"
    last_change=$(now)
  fi
done
cleanup
trap - EXIT
reap

# Survivors of one table end within a few seconds of each other, after the
# leave of the player who went; their sheets must be the same.
tables=0 agree=0 disagree=0
lines=$(for f in "$dir"/P*.out; do
  name=$(basename "$f" .out)
  line=$(grep -o 'games=[0-9]* scores=[-0-9,]*' "$f")
  [ -n "$line" ] && echo "${ended[$name]:-$seconds} $name $line"
done | sort -n)
prev_t=-100 prev_line=""
while read -r t name line; do
  [ -z "$t" ] && continue
  if [ $((t - prev_t)) -le 4 ] && [ -n "$prev_line" ]; then
    tables=$((tables + 1))
    if [ "$line" = "$prev_line" ]; then agree=$((agree + 1)); else
      disagree=$((disagree + 1)); echo "sheets disagree: $prev_line / $line"; fi
    prev_line=""
  else
    prev_t=$t prev_line=$line
  fi
done <<<"$lines"
stopped=$(grep -l "The game is stopped" "$dir"/*.err 2>/dev/null | wc -l)
crashes=$(grep -lE "Segmentation|Aborted|terminate called" "$dir"/*.err 2>/dev/null | wc -l)
echo
echo "players $count, kills $kills, pauses $pauses, tables compared $tables, agree $agree," \
  "disagree $disagree, frozen $freezes, games stopped by a check $stopped, crashes $crashes"
rm -rf "$dir"
[ "$disagree" -eq 0 ] && [ "$freezes" -eq 0 ] && [ "$crashes" -eq 0 ]
