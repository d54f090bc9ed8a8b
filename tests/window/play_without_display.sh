#!/usr/bin/env bash
# scripts/play without a display says what is wrong and what to do, and ends
# with exit code 2 before it sets up or builds anything.
set -u
script="$1"
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$script" 2>&1)"
rc=$?
if [ "$rc" -ne 2 ]; then
  echo "scripts/play ended with $rc, expected 2: $out" >&2
  exit 1
fi
for words in "no display" "DISPLAY=:0"; do
  if ! grep -qF "$words" <<<"$out"; then
    echo "scripts/play did not say \"$words\": $out" >&2
    exit 1
  fi
done
