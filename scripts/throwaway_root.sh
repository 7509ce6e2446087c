#!/usr/bin/env bash
# Runs a command as root in a throwaway copy of this machine: the whole
# system seen through an overlay whose changes live in memory and vanish when
# the command ends. Packages installed or removed inside never touch what the
# machine has. The current folder is the same inside. Needs root (or sudo).
#   bash scripts/throwaway_root.sh COMMAND [ARGUMENTS...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec sudo -E bash "$0" "$@"; fi
if [ "${1:-}" != --inside ]; then
  # The layer's mount point is made out here, and removed once all is done.
  layer=$(mktemp -d /tmp/throwaway-root.XXXXXX)
  status=0
  unshare --mount --fork bash "$0" --inside "$layer" "$@" || status=$?
  rmdir "$layer"
  exit "$status"
fi
layer=$2
shift 2

# Private mounts from here on: nothing below is seen outside this process.
mount --make-rprivate /
mount -t tmpfs -o mode=0755 throwaway "$layer"
mkdir "$layer/upper" "$layer/work" "$layer/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$layer/upper,workdir=$layer/work" "$layer/root"
root=$layer/root
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
# The current folder as it is, wherever it lies (even under the new /tmp).
mkdir -p "$root$PWD"
mount --rbind "$PWD" "$root$PWD"
# The overlay becomes this namespace's root (not a chroot, inside which the
# kernel refuses the user namespaces that bubblewrap sandboxes need).
here=$PWD
mkdir "$root/.host"
cd "$root"
pivot_root . .host
umount -l /.host
rmdir /.host
exec env -C "$here" "$@"
