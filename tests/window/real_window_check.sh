#!/usr/bin/env bash
# The program on a real X server: it maps a 572 x 386 window named "VORU"
# whose status strip shows the card panel's gradient (teal at both edges,
# almost white in the middle); and with a card set file that holds a key that
# is no number, it shows the error box first and its window after the box is
# closed.
#
# Usage: real_window_check.sh <voru program> <Voru.Ini>
# Everything it starts it ends again, also when a check fails.
set -euo pipefail

voru="$1"
ini="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/../support/xvfb_session.sh"
require_tools Xvfb xdotool import convert
start_xvfb 1024x768
export QT_QPA_PLATFORM=xcb
echo "X server on $DISPLAY"

# Starts the program in a folder of its own: the program and its card set file.
start_copy() { # folder
  cp "$voru" "$1/voru"
  (cd "$1" && exec ./voru) >"$1/voru.log" 2>&1 &
  pids+=($!)
}

find_window() { # name pattern
  timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}

# The colour of one pixel of a screenshot as RRGGBB.
pixel() { # image x y
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | head -n 1
}

# Equal within one step per channel.
near() { # RRGGBB RRGGBB
  local a="$1" b="$2" i
  for i in 0 2 4; do
    local d=$(( 16#${a:$i:2} - 16#${b:$i:2} ))
    [ "${d#-}" -le 1 ] || return 1
  done
}

# --- the window and its status strip ----------------------------------------
mkdir "$work/good"
cp "$ini" "$work/good/Voru.Ini"
start_copy "$work/good"
id="$(find_window '^VORU$')" || true
[ -n "$id" ] || fail "no visible window named VORU: $(cat "$work/good/voru.log")"

geometry="$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: *//p')"
[ "$geometry" = "572x386" ] || fail "window geometry is '$geometry', not 572x386"

# The strip is the bottom 24 rows; strips 0, 49, 50 and 99 of the gradient lie
# at x 0..5, 280..285, 286..291 and 566..571.
y=374
declare -A expected=([1]=028181 [285]=fcfdfd [286]=f9fcfc [570]=008080)
ok=""
for _ in $(seq 50); do
  import -window "$id" "$work/shot.png" 2>/dev/null || true
  ok=yes
  for x in "${!expected[@]}"; do
    got="$(pixel "$work/shot.png" "$x" "$y" || true)"
    near "${got:-000000}" "${expected[$x]}" || { ok=""; break; }
  done
  [ -n "$ok" ] && break
  sleep 0.1 # the window paints after it is mapped; look again
done
if [ -z "$ok" ]; then
  for x in "${!expected[@]}"; do
    echo "x=$x: got $(pixel "$work/shot.png" "$x" "$y"), expected ${expected[$x]}" >&2
  done
  fail "the status strip does not show the gradient"
fi
echo "window $id: 572x386, status strip teal-white-teal"

# --- a card set file with a key that is no number ---------------------------
mkdir "$work/broken"
printf '[CARDS]\n47=\nx7=\n' >"$work/broken/Voru.Ini"
start_copy "$work/broken"
box="$(find_window '^voru$')" || true
[ -n "$box" ] || fail "no error box: $(cat "$work/broken/voru.log")"
xdotool windowfocus --sync "$box"
xdotool key Return
opened=""
for _ in $(seq 200); do
  # The first copy's window and now this one's.
  if [ "$(xdotool search --onlyvisible --name '^VORU$' | wc -l)" -ge 2 ]; then opened=yes; break; fi
  sleep 0.1
done
[ -n "$opened" ] || fail "the window did not open after the error box"
echo "error box $box shown, then the window"
echo "PASS"
