#!/usr/bin/env bash
# The unpacked package holds the programs where Debian puts games, the card set
# where an installed program finds it, a menu entry (that also opens voru://
# links) and AppStream metainfo that pass their validators, the icon in every
# usual size, a manual page for each program, the server's systemd service
# (sandboxed, not enabled), and dependencies found from the programs'
# libraries.
#
# Usage: check_files.sh <work folder of build_package.sh> <application id>
set -euo pipefail
work="$1"
id="$2"
root="$(realpath "$work")/root"
fail() { echo "FAIL: $*" >&2; exit 1; }

unit=usr/lib/systemd/system/voru-server.service
for f in usr/games/voru usr/games/voru-player usr/games/voru-server usr/share/games/voru/Voru.Ini \
  usr/share/man/man6/voru.6.gz usr/share/man/man6/voru-player.6.gz \
  usr/share/man/man6/voru-server.6.gz "$unit" \
  "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
  usr/share/doc/voru/copyright usr/share/doc/voru/changelog.gz; do
  [ -f "$root/$f" ] || fail "$f is missing"
done
for program in voru voru-player voru-server; do
  [ -x "$root/usr/games/$program" ] || fail "$program is not executable"
  # Each page is of the games' section and passes man's own checks.
  page="$root/usr/share/man/man6/$program.6.gz"
  grep -q '^\.TH [^ ]* 6 ' <<<"$(zcat "$page")" || fail "$program.6 is not a page of section 6"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man warns about $program.6: $warnings"
done
# Nothing beside the programs: an installed program plays in the user's folder.
[ "$(ls "$root/usr/games" | tr '\n' ' ')" = "voru voru-player voru-server " ] ||
  fail "usr/games holds $(ls "$root/usr/games")"

for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no icon of $size pixels"
  got="$(identify -format '%wx%h' "$icon")"
  [ "$got" = "${size}x${size}" ] || fail "the $size-pixel icon is $got"
done

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx 'Categories=Game;CardGame;' "$root/usr/share/applications/$id.desktop" || fail "categories"
# A clicked voru:// link starts the window with the link as its argument.
grep -qx 'MimeType=x-scheme-handler/voru;' "$root/usr/share/applications/$id.desktop" ||
  fail "the voru link scheme is not registered"
grep -qx 'Exec=voru %u' "$root/usr/share/applications/$id.desktop" || fail "Exec does not pass the link"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q '<screenshot type="default">' "$root/usr/share/metainfo/$id.metainfo.xml" || fail "no screenshot"

# The service: a dynamic user without capabilities in a sandbox, and nothing
# in the package that enables or starts it.
for line in DynamicUser=yes CapabilityBoundingSet= NoNewPrivileges=yes ProtectSystem=strict \
  ProtectHome=yes PrivateTmp=yes 'RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX' \
  SystemCallFilter=@system-service StateDirectory=voru-server KillSignal=SIGTERM \
  'ExecStart=/usr/games/voru-server .* --state ${VORU_STATE} .*'; do
  grep -qx "$line" "$root/$unit" || fail "the service lacks $line"
done
[ ! -e "$root/etc" ] || fail "the package ships files in /etc: $(find "$root/etc")"
deb=("$work"/voru_*.deb)
dpkg-deb -e "${deb[0]}" "$work/control"
! grep -qs 'systemctl\|deb-systemd' "$work"/control/{preinst,postinst,prerm,postrm} ||
  fail "a maintainer script enables or starts the service"
if command -v systemd-analyze >/dev/null; then
  # verify wants the program where the service names it: a copy of the
  # service names it under the root.
  mkdir -p "$work/unit"
  sed "s|^ExecStart=/usr/games/|ExecStart=$root/usr/games/|" "$root/$unit" >"$work/unit/voru-server.service"
  systemd-analyze verify --man=no "$work/unit/voru-server.service" || fail "systemd-analyze verify"
  systemd-analyze security --offline=true "$work/unit/voru-server.service" | tail -n 1
fi

depends="$(dpkg-deb -f "${deb[0]}" Depends)"
echo "Depends: $depends"
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6websockets6 libinih1; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
echo PASS
