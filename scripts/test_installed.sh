#!/usr/bin/env bash
# Inside a throwaway root (scripts/throwaway_root.sh): installs the built
# packages with apt-get, then, with none of the build's environment set,
# opens a tileset by content through gdk-pixbuf and through QImageReader
# (Qt 5 and Qt 6), renders a Tiled map and a gdk-pixbuf thumbnail through
# them, asks GIO for its MIME type, runs the thumbnailer through the command
# its installed .thumbnailer file gives, has GNOME's thumbnail factory make
# a thumbnail as Nautilus does (tst-thumbnailer in its bubblewrap sandbox),
# builds programs against the installed C library with pkg-config and with
# CMake, converts with the installed tst2png, and runs the Python suite with
# the system's Python against the installed module; finally purges the
# packages and checks that nothing of theirs is left.
#   bash scripts/test_installed.sh RELEASE_BUILD_FOLDER [PACKAGE_FOLDER]
# Where the packages include the glycin loader and the GIMP plug-in (Debian
# 13), glycin and GIMP 3 load every fixture through them too. Then the
# desktop as a person meets it (scripts/desktop_check.sh): the desktops'
# viewers and editors installed, the tileset opened by the default
# association and shown, and saved, by each program under a virtual X
# display; the purge must take the associations away again.
set -euo pipefail
cd "$(dirname "$0")/.."
release=${1:?usage: test_installed.sh RELEASE_BUILD_FOLDER [PACKAGE_FOLDER]}
fail() { echo "package stage: $*" >&2; exit 1; }

debs=("${2:-build/packages}"/*.deb)
names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done
# Whatever this root inherited of the project's packages goes first, so what
# is tested is what was just built.
apt-get purge -y "${names[@]}" >/dev/null 2>&1 || true
apt-get update
env DEBIAN_FRONTEND=noninteractive apt-get install -y -o Dpkg::Progress-Fancy=0 \
  "${debs[@]/#/./}" gir1.2-gnomedesktop-3.0 bubblewrap python3-gi python3-numpy
echo "installed: ${names[*]}"
# The desktops' programs, in one call and without what they only recommend
# (what a real desktop has that they need is named: desktop-file-utils for the
# desktop database, xdg-mime's `mimetype` for a file's type): the viewers, the
# editors, KDE's command-line tools on Debian 12 (ktraderclient5), and
# xdotool for the input events.
desktop=(eog gwenview ristretto feh kolourpaint xdg-utils libfile-mimeinfo-perl desktop-file-utils
  tumbler xdotool xvfb xauth gir1.2-gtk-3.0)
debian=$(. /etc/os-release && echo "$VERSION_ID")
case $debian in
  12) desktop+=(gthumb dbus kde-cli-tools) ;;
  *) desktop+=(loupe dbus-daemon dbus-bin) ;;
esac
started=$SECONDS
shots=$PWD/build/test/desktop/debian$debian
rm -rf "$shots" && mkdir -p "$shots"
env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  -o Dpkg::Progress-Fancy=0 "${desktop[@]}" >"$shots/install.log" 2>&1 ||
  { tail -n 30 "$shots/install.log"; fail "could not install ${desktop[*]}"; }
echo "desktop programs installed in $((SECONDS - started)) s: ${desktop[*]}"

work=$(mktemp -d)
cp samples/demo.tst "$work/tiles.dat"  # found by content, not by name
clean=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work")

# gdk-pixbuf, Qt and imlib2, as installed: the front ends' suites with the
# system's own configuration in place of the build's; Tiled,
# gdk-pixbuf-thumbnailer and feh over the installed plug-in and loaders.
"${clean[@]}" "$release/bin/pixbuf_loader_tests" --system --gtest_brief=1
for qt in qt5 qt6; do "${clean[@]}" "$release/bin/${qt}_plugin_tests" --system --gtest_brief=1; done
"${clean[@]}" "$release/bin/real_programs_tests" --system --gtest_brief=1
"${clean[@]}" "$release/bin/imlib2_loader_tests" --system --gtest_brief=1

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

# GNOME's thumbnail factory, as Nautilus uses it: it finds the .thumbnailer
# entry by MIME type and runs it in its bubblewrap sandbox. Its thumbnail
# must be the one the thumbnailer makes by itself.
"${clean[@]}" XDG_RUNTIME_DIR="$work" /usr/bin/python3 scripts/gnome_thumbnail.py \
  "$work/tiles.dat" "$work/gnome.png" "$work/thumbnail.png"

# glycin and GIMP 3, where they are packaged: every fixture, and the refusals.
if [[ " ${names[*]} " == *" brackenfold-tileset-glycin "* ]] ||
  [[ " ${names[*]} " == *" brackenfold-tileset-gimp "* ]] ||
  [[ " ${names[*]} " == *" libbrackenfold-tileset-dev "* ]]; then
  mkdir "$work/fixtures"
  "$release/bin/export_fixtures" "$work/fixtures"
fi
if [[ " ${names[*]} " == *" brackenfold-tileset-glycin "* ]]; then
  "${clean[@]}" XDG_RUNTIME_DIR="$work" /usr/bin/python3 scripts/glycin_check.py "$work/fixtures"
fi
if [[ " ${names[*]} " == *" brackenfold-tileset-gimp "* ]]; then
  "${clean[@]}" bash scripts/gimp_check.sh "$work/fixtures" "$shots/gimp-console.log"
fi

# The C library as its users build with it: a C program compiled with
# pkg-config's flags, and a CMake project that finds the installed package,
# each decoding every fixture equal to the plug-in's lines.
if [[ " ${names[*]} " == *" libbrackenfold-tileset-dev "* ]]; then
  ldconfig -p | grep 'libbrackenfold-tileset\.so\.1 ' >/dev/null || fail "ld.so's cache lacks the library"
  "${clean[@]}" sh -c 'cc -std=c99 -Wall -Wextra -Werror -o "$1" "$2" \
    $(pkg-config --cflags --libs brackenfold-tileset)' sh "$work/check-pkg-config" \
    tests/library/installed/check.c
  "${clean[@]}" "$work/check-pkg-config" "$work/fixtures" "pkg-config"
  "${clean[@]}" cmake -S tests/library/installed -B "$work/check-cmake" >/dev/null
  "${clean[@]}" cmake --build "$work/check-cmake" >/dev/null
  "${clean[@]}" "$work/check-cmake/tileset_check" "$work/fixtures" "CMake's find_package"
fi

# Python, as installed: the Python suite (decode, encode, the Pillow plug-in)
# with the system's Python against the installed module.
python_dir=/usr/lib/python3/dist-packages/brackenfold_tileset
if [[ " ${names[*]} " == *" python3-brackenfold-tileset "* ]]; then
  bash python/tests/make_fixtures.sh "$release/bin/export_fixtures" "$release/bin/make_sample" \
    "$work/python-fixtures"
  "${clean[@]}" bash python/tests/run_suite.sh /usr/bin/python3 "$work/python-fixtures" \
    "$(dirname "$python_dir")" "$work/python-suite"
fi

"${clean[@]}" bash scripts/desktop_check.sh samples/demo.tst "$work" "$shots" \
  "$release/bin/kde_applications"

# The Tiled extension, where docs/tiled.md says, as the checkout has it.
cmp /usr/share/brackenfold-tileset/tiled/brackenfold-tileset.js src/tiled/brackenfold-tileset.js ||
  fail "the installed Tiled extension is not src/tiled/brackenfold-tileset.js"
echo "Tiled extension: /usr/share/brackenfold-tileset/tiled/brackenfold-tileset.js"

"${clean[@]}" tst2png --quiet -o "$work/installed.png" "$work/tiles.dat"
"$release/bin/tst2png" --quiet -o "$work/built.png" "$work/tiles.dat"
cmp -s "$work/installed.png" "$work/built.png" || fail "the installed tst2png wrote another PNG"
echo "tst2png: the installed converter writes what the built one does"
"${clean[@]}" png2tst --quiet -o "$work/again.tst" "$work/installed.png"
cmp -s "$work/again.tst" samples/demo.tst || fail "the installed png2tst did not give the sample back"
echo "png2tst: the installed converter makes the sample again from tst2png's PNG, byte for byte"

# Removal leaves nothing behind.
owned=()
for name in "${names[@]}"; do
  while IFS= read -r path; do [ -d "$path" ] || owned+=("$path"); done < <(dpkg -L "$name")
done
apt-get purge -y "${names[@]}" >/dev/null
for path in "${owned[@]}"; do [ ! -e "$path" ] || fail "$path is left after removal"; done
[ ! -e "$python_dir" ] || fail "$python_dir is left after removal: $(ls -A "$python_dir")"
cache=$(pkg-config --variable=gdk_pixbuf_cache_file gdk-pixbuf-2.0)
! grep -q pixbufloader-tst "$cache" || fail "$cache still lists the loader"
! ldconfig -p | grep libbrackenfold-tileset >/dev/null || fail "ld.so's cache still lists the library"
type=$("${clean[@]}" gio info -a standard::content-type "$work/tiles.dat" |
  sed -n 's/^ *standard::content-type: //p')
[ "$type" != image/x-brackenfold-tileset ] || fail "the MIME type outlived its package"
[ -z "$("${clean[@]}" xdg-mime query default image/x-brackenfold-tileset)" ] ||
  fail "xdg-mime still names a program for tilesets"
! grep -q brackenfold-tileset /usr/share/applications/mimeinfo.cache ||
  fail "the desktop database still lists the entries"
echo "removed: ${#owned[@]} files gone, the loader cache, the MIME and the desktop databases updated"
