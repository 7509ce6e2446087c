#!/usr/bin/env bash
# Makes a minimal Debian 13 (trixie) root with mmdebstrap from the mirror apt
# uses, holding only what building the project and testing its front ends in
# Debian 13 need, and runs a command in it. The root lives in
# build/debian13/root and is removed afterwards; nothing on this machine
# changes. Needs root (or sudo), and mount namespaces.
#   bash scripts/debian13_root.sh COMMAND [ARGUMENTS...]
# The command runs as root inside, in this checkout (bound at the same path),
# with the root's own /usr: bubblewrap can sandbox in it, as glycin does.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec sudo -E bash "$0" "$@"; fi
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages mmdebstrap

root=$PWD/build/debian13/root
# The first Debian mirror this machine's apt names.
mirror=$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null |
  sed -n 's/^URIs: *//p; s/^deb \(http[^ ]*\) .*/\1/p' | grep -v security | head -n 1 || true)
mirror=${mirror:-http://deb.debian.org/debian}

# What the stage builds with and tests against, and no more.
packages=(
  # building
  build-essential cmake pkg-config libgtest-dev libpng-dev libgdk-pixbuf-2.0-dev libglib2.0-dev
  shared-mime-info qtbase5-dev qt6-base-dev libimlib2-dev libgimp-3.0-dev libglycin-1-dev
  libseccomp-dev
  # the programs the front ends meet there
  gimp glycin-loaders gir1.2-gly-1 python3-gi tiled libgdk-pixbuf2.0-bin feh
  gir1.2-gnomedesktop-3.0 bubblewrap xvfb xauth xdotool
  # packaging
  dpkg-dev lintian file fakeroot
)

cleanup() {
  rm -rf "$root"
}
trap cleanup EXIT
rm -rf "$root"
mkdir -p "$(dirname "$root")"
echo "Making a Debian 13 root from $mirror in $root"
mmdebstrap --variant=apt --mode=root --include="$(IFS=,; echo "${packages[*]}")" \
  --aptopt='Acquire::Retries "3"' trixie "$root" "$mirror"
bash scripts/enter_root.sh "$root" "$@"
