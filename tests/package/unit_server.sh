# Starts voru-server from an unpacked package exactly as its systemd service
# would, from the service file's own ExecStart and Environment lines: only
# what cannot run in a test is put in, as /etc/default/voru-server would put
# it in: VORU_PORT 0 (a free port the system picks), VORU_STATE a folder in
# the scratch folder (in place of the StateDirectory= that systemd makes) and
# VORU_OPTIONS from the caller. The program's path is taken under the
# unpacked root. Sourced, not run; needs the caller's fail, work and pids
# (tests/support/xvfb_session.sh makes the last two).
#
#   start_server_from_unit ROOT "OPTIONS"   sets SERVER_URL (ws://127.0.0.1:PORT)
start_server_from_unit() {
  local root=$1 options=$2
  local unit="$root/usr/lib/systemd/system/voru-server.service"
  [ -f "$unit" ] || fail "no voru-server.service in the package"
  # systemd's Environment= holds assignments separated by spaces (ours has
  # no quoted value).
  local assignment
  for assignment in $(sed -n 's/^Environment=//p' "$unit"); do
    export "${assignment?}"
  done
  mkdir -p "$work/state"
  export VORU_PORT=0 VORU_STATE="$work/state" VORU_OPTIONS="$options"
  local exec
  exec="$(sed -n 's/^ExecStart=//p' "$unit")"
  [[ "$exec" == /usr/games/voru-server\ * ]] || fail "ExecStart runs something else: $exec"
  # systemd makes ${NAME} one word and splits $NAME at spaces; so does the
  # shell with "${NAME}" and $NAME.
  exec="$root${exec//\$\{/\"\$\{}"
  exec="$(sed 's/\(\${[A-Z_]*}\)/\1"/g' <<<"$exec")"
  echo "ExecStart: $exec"
  mkfifo "$work/server.out"
  eval "exec $exec" >"$work/server.out" 2>"$work/server.log" &
  pids+=($!)
  local line=""
  read -r -t 20 line <"$work/server.out" || true
  [[ "$line" == "listening on ws://127.0.0.1:"* ]] || fail "the server did not start: $line"
  SERVER_URL="${line#listening on }"
}
