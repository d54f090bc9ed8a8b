#!/usr/bin/env bash
# lintian finds no error in the package; its warnings are printed.
#
# Usage: run_lintian.sh <work folder of build_package.sh>
set -euo pipefail
command -v lintian >/dev/null || { echo "SKIP: lintian is not installed"; exit 77; }
deb=("$1"/voru_*.deb)
# lintian refuses to run as root unless told; the tests run as root.
lintian --allow-root --fail-on error --tag-display-limit 0 "${deb[0]}"
echo PASS
