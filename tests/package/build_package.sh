#!/usr/bin/env bash
# Builds the Debian package from the build tree and unpacks it into a root of
# its own: <work>/voru_*.deb and <work>/root.
#
# Usage: build_package.sh <build tree> <work folder>
set -euo pipefail
build="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
# cpack installs into its own staging folder; -B keeps it and the package out
# of the build tree's top, so a run leaves nothing behind but <work>.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/cpack/voru_*.deb)
[ -f "${debs[0]}" ] || { echo "no package was made"; cat "$work/cpack.log"; exit 1; }
mv "${debs[0]}" "$work/"
rm -rf "$work/cpack"
deb=("$work"/voru_*.deb)
dpkg-deb -x "${deb[0]}" "$work/root"
dpkg-deb -I "${deb[0]}"
