#!/usr/bin/env bash
# Makes a minimal Debian 13 (trixie) root with mmdebstrap from the mirror apt
# uses, holding only what building the project and testing its front ends in
# Debian 13 need, and runs a command in it. The root lives in
# build/debian13/root and is removed afterwards; nothing on this machine
# changes. Needs root (or sudo), and mount namespaces.
#   bash scripts/debian13_root.sh COMMAND [ARGUMENTS...]
#   bash scripts/debian13_root.sh --make    only makes the root; the next
#       run with a command uses it (and removes it), so the test command can
#       make it in the background while other stages build
#   bash scripts/debian13_root.sh --remove  removes a root made so
# The command runs as root inside, in this checkout (bound at the same path),
# with the root's own /usr: bubblewrap can sandbox in it, as glycin does.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec sudo -E bash "$0" "$@"; fi
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages mmdebstrap

root=$PWD/build/debian13/root
made=$PWD/build/debian13/root-made  # written once a --make run has finished
# The first Debian mirror this machine's apt names.
mirror=$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null |
  sed -n 's/^URIs: *//p; s/^deb \(http[^ ]*\) .*/\1/p' | grep -v security | head -n 1 || true)
mirror=${mirror:-http://deb.debian.org/debian}

# What the stage builds with and tests against, and no more.
packages=(
  # building
  build-essential cmake pkg-config libgtest-dev libpng-dev nlohmann-json3-dev libgdk-pixbuf-2.0-dev
  libglib2.0-dev shared-mime-info qtbase5-dev qt6-base-dev libimlib2-dev libgimp-3.0-dev libglycin-1-dev
  libseccomp-dev abigail-tools python3-dev python3-build python3-setuptools python3-venv
  libkf6service-dev
  # the programs the front ends meet there
  gimp glycin-loaders gir1.2-gly-1 python3-gi tiled libgdk-pixbuf2.0-bin feh
  gir1.2-gnomedesktop-3.0 bubblewrap xvfb xauth xdotool python3-pil python3-numpy
  # packaging
  dpkg-dev lintian file fakeroot
)

# Never follows a mount out of the root (a run cut short may leave one).
remove_root() {
  rm -rf --one-file-system "$root" "$made"
}

make_root() {
  remove_root
  mkdir -p "$(dirname "$root")"
  echo "Making a Debian 13 root from $mirror in $root"
  # In a mount namespace of its own: whatever mmdebstrap mounts goes with it,
  # even if it is killed.
  unshare --mount --propagation private mmdebstrap --variant=apt --mode=root \
    --include="$(IFS=,; echo "${packages[*]}")" --aptopt='Acquire::Retries "3"' \
    trixie "$root" "$mirror"
}

if [ "${1:-}" = --remove ]; then
  remove_root
  exit 0
fi
if [ "${1:-}" = --make ]; then
  make_root
  touch "$made"
  exit 0
fi

trap remove_root EXIT
[ -e "$made" ] || make_root
bash scripts/enter_root.sh "$root" "$@"
