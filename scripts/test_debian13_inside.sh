#!/usr/bin/env bash
# The Debian 13 stage, inside its throwaway root (scripts/debian13_root.sh):
# the project built there and its suite run; Tiled 1.11 through the Tiled
# extension (scripts/tiled_check.sh); its Debian 13 packages made and
# checked with lintian; then installed and used through the programs of
# Debian 13 (scripts/test_installed.sh: Qt 5 and 6, Tiled, gdk-pixbuf,
# imlib2, GNOME's thumbnail factory, the converters, and glycin and GIMP 3),
# and purged.
set -euo pipefail
cd "$(dirname "$0")/.."
export XDG_RUNTIME_DIR=/run/user/0
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
bash scripts/debian13_build.sh
ctest --test-dir build/debian13/build --output-on-failure -j"$(nproc)"
# Tiled 1.11 with the Tiled extension and without our Qt plug-in, which is
# not installed yet.
bash scripts/tiled_check.sh build/debian13/build
echo "lintian (errors fail the stage):"
status=0
report=$(lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs \
  build/packages/debian13/*.deb 2>&1) || status=$?
report=$(grep -v "running with root privileges" <<<"$report" || true)
echo "${report:-  no errors and no warnings}"
[ "$status" -eq 0 ] || { echo "debian13 stage: lintian failed ($status)" >&2; exit 1; }
bash scripts/test_installed.sh build/debian13/build build/packages/debian13
