# Shared by the scripts that check the game on a real X server (Xvfb): the
# tools they need, a scratch folder, the processes they start (ended on any
# exit), and the X server itself. Sourced, not run.

# Ends the test as skipped when a tool is missing.
require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb with a screen of the given size and exports DISPLAY. Xvfb picks
# a free display itself and tells its number on a fifo, unless XVFB_DISPLAY
# names one. Calls fail (the script's own) when the server does not start.
start_xvfb() {
  local size=$1
  if [ -n "${XVFB_DISPLAY:-}" ]; then
    Xvfb ":$XVFB_DISPLAY" -screen 0 "${size}x24" -nolisten tcp 2>"$work/xvfb.log" &
    pids+=($!)
    display="$XVFB_DISPLAY"
    for _ in $(seq 100); do xdpyinfo -display ":$display" >/dev/null 2>&1 && break; sleep 0.1; done
  else
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    read -r -t 20 display <"$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  fi
  export DISPLAY=":$display"
}
