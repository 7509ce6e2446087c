#!/usr/bin/env bash
# The packages as a user meets them, on this machine: builds them, checks
# them with lintian, installs them with apt-get, then, with none of the
# build's environment set, opens a tileset by content through gdk-pixbuf and
# through QImageReader (Qt 5 and Qt 6), asks GIO for its MIME type, runs the
# thumbnailer through the command its installed .thumbnailer file gives and
# converts with the installed tst2png; finally removes the packages and checks
# that nothing of theirs is left and gdk-pixbuf no longer lists the loader.
# Called by scripts/test.sh; needs root (or sudo) and the release build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages lintian libglib2.0-bin file
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

bash scripts/package.sh >/dev/null
echo "lintian (errors fail the stage; the warnings are explained in the README):"
lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs build/packages/*.deb 2>&1 |
  grep -v "running with root privileges" || true

debs=(build/packages/*.deb)
names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done
$sudo apt-get purge -y -qq "${names[@]}" >/dev/null 2>&1 || true
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]/#/./}" >/dev/null
echo "installed: ${names[*]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp samples/demo.tst "$work/tiles.dat"  # found by content, not by name
clean=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work")
fail() { echo "package stage: $*" >&2; exit 1; }

# gdk-pixbuf and Qt, as installed: the front ends' suites with the system's
# own configuration in place of the build's.
"${clean[@]}" build/release/bin/pixbuf_loader_tests --system --gtest_brief=1
for qt in qt5 qt6; do "${clean[@]}" build/release/bin/${qt}_plugin_tests --system --gtest_brief=1; done

type=$("${clean[@]}" gio info -a standard::content-type "$work/tiles.dat" |
  sed -n 's/^ *standard::content-type: //p')
[ "$type" = image/x-brackenfold-tileset ] || fail "GIO says $work/tiles.dat is '$type'"
echo "gio: tiles.dat is $type"

entry=/usr/share/thumbnailers/brackenfold-tileset.thumbnailer
exec_line=$(sed -n 's/^Exec=//p' "$entry")
command=${exec_line//%s/128}
command=${command//%i/$work/tiles.dat}
command=${command//%o/$work/thumbnail.png}
"${clean[@]}" sh -c "$command"
file -b "$work/thumbnail.png" | grep -q "PNG image data, 128 x 28" ||
  fail "the thumbnail is $(file -b "$work/thumbnail.png")"
echo "thumbnailer: $exec_line -> $(file -b "$work/thumbnail.png")"

"${clean[@]}" tst2png --quiet -o "$work/installed.png" "$work/tiles.dat"
build/release/bin/tst2png --quiet -o "$work/built.png" "$work/tiles.dat"
cmp -s "$work/installed.png" "$work/built.png" || fail "the installed tst2png wrote another PNG"
echo "tst2png: the installed converter writes what the built one does"

# Removal leaves nothing behind.
owned=()
for name in "${names[@]}"; do
  while IFS= read -r path; do [ -d "$path" ] || owned+=("$path"); done < <(dpkg -L "$name")
done
$sudo apt-get purge -y -qq "${names[@]}" >/dev/null
for path in "${owned[@]}"; do [ ! -e "$path" ] || fail "$path is left after removal"; done
cache=$(pkg-config --variable=gdk_pixbuf_cache_file gdk-pixbuf-2.0)
! grep -q pixbufloader-tst "$cache" || fail "$cache still lists the loader"
type=$("${clean[@]}" gio info -a standard::content-type "$work/tiles.dat" |
  sed -n 's/^ *standard::content-type: //p')
[ "$type" != image/x-brackenfold-tileset ] || fail "the MIME type outlived its package"
echo "removed: ${#owned[@]} files gone, the loader cache and the MIME database updated"
