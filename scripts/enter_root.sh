#!/usr/bin/env bash
# Runs a command as root inside ROOT: a private mount namespace in which
# ROOT becomes / (pivot_root, not chroot, inside which the kernel refuses
# the user namespaces that bubblewrap sandboxes need), with /proc, /sys,
# /dev, a fresh /tmp and /run, the host's name servers, and the current
# folder bound at the same path. Needs root.
#   bash scripts/enter_root.sh ROOT COMMAND [ARGUMENTS...]
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  exec unshare --mount --fork bash "$0" --inside "$@"
fi
root=$2
shift 2
mount --make-rprivate /
mount --bind "$root" "$root"  # pivot_root wants a mount point
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
mkdir -p "$root$PWD"
mount --rbind "$PWD" "$root$PWD"
here=$PWD
mkdir -p "$root/.host"
cd "$root"
pivot_root . .host
umount -l /.host
rmdir /.host
exec env -C "$here" "$@"
