#!/usr/bin/env bash
# The packages as a user meets them: builds them, checks them with lintian,
# then installs, uses and purges them in a throwaway root (an overlay of
# this machine that vanishes afterwards; scripts/test_installed.sh says
# what is checked there). What this machine has installed, the project's
# own packages included, is never touched.
#   bash scripts/test_packages.sh RELEASE_BUILD_FOLDER
# Called by scripts/test.sh; needs root (or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
release=${1:?usage: test_packages.sh RELEASE_BUILD_FOLDER}
source scripts/packages.sh
ensure_packages lintian libglib2.0-bin file

bash scripts/package.sh
echo "lintian (errors fail the stage; docs/testing.md explains the warnings):"
status=0
# lintian's scratch files go in a folder of the build's, removed afterwards.
lintian_tmp=$PWD/build/lintian-tmp
rm -rf "$lintian_tmp" && mkdir -p "$lintian_tmp"
report=$(TMPDIR=$lintian_tmp lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs \
  build/packages/*.deb 2>&1) || status=$?
rm -rf "$lintian_tmp"
report=$(grep -v "running with root privileges" <<<"$report" || true)
echo "${report:-  no errors and no warnings}"
[ "$status" -eq 0 ] || { echo "package stage: lintian failed ($status)" >&2; exit 1; }

bash scripts/throwaway_root.sh bash scripts/test_installed.sh "$release"
