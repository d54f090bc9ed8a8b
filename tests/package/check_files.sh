#!/usr/bin/env bash
# The unpacked package holds the programs where Debian puts games, the card set
# where an installed program finds it, a menu entry and AppStream metainfo
# that pass their validators, the icon in every usual size, and dependencies
# found from the programs' libraries.
#
# Usage: check_files.sh <work folder of build_package.sh> <application id>
set -euo pipefail
work="$1"
id="$2"
root="$work/root"
fail() { echo "FAIL: $*" >&2; exit 1; }

for f in usr/games/voru usr/games/voru-player usr/share/games/voru/Voru.Ini \
  "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
  usr/share/doc/voru/copyright usr/share/doc/voru/changelog.gz; do
  [ -f "$root/$f" ] || fail "$f is missing"
done
[ -x "$root/usr/games/voru" ] && [ -x "$root/usr/games/voru-player" ] || fail "programs not executable"
# Nothing beside the programs: an installed program plays in the user's folder.
[ "$(ls "$root/usr/games")" = "$(printf 'voru\nvoru-player')" ] || fail "usr/games holds $(ls "$root/usr/games")"

for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no icon of $size pixels"
  got="$(identify -format '%wx%h' "$icon")"
  [ "$got" = "${size}x${size}" ] || fail "the $size-pixel icon is $got"
done

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx 'Categories=Game;CardGame;' "$root/usr/share/applications/$id.desktop" || fail "categories"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q '<screenshot type="default">' "$root/usr/share/metainfo/$id.metainfo.xml" || fail "no screenshot"

deb=("$work"/voru_*.deb)
depends="$(dpkg-deb -f "${deb[0]}" Depends)"
echo "Depends: $depends"
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libinih1; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
echo PASS
