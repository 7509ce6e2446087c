#!/usr/bin/env bash
# Takes the README's pictures: GNOME's image viewer (eog), a real GTK
# program, showing the bundled sample through the gdk-pixbuf loader, on a
# virtual X display (docs/eog.png); and the sample's PNG as tst2png writes
# it (docs/demo.png), also shown over a checkerboard so that its transparent
# parts show as such (docs/demo-on-checkerboard.png).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages cmake make g++ pkg-config libpng-dev libgdk-pixbuf-2.0-dev shared-mime-info \
  xvfb x11-utils dbus eog imagemagick

build=build/demo
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tst2png pixbuf_loader_cache mime_database \
  >/dev/null
"$build/bin/tst2png" --quiet -o docs/demo.png samples/demo.tst
convert -size 288x64 pattern:checkerboard docs/demo.png -composite docs/demo-on-checkerboard.png

# The build's loader cache and MIME database stand in for an installed copy.
export GDK_PIXBUF_MODULE_FILE=$PWD/$build/pixbuf/loaders.cache
export XDG_DATA_DIRS=$PWD/$build/share:/usr/local/share:/usr/share
shot=$(mktemp --suffix=.png)
trap 'rm -f "$shot"' EXIT
xvfb-run -a -s "-screen 0 720x480x24" dbus-run-session -- bash -c '
  eog --new-instance "$1" >/dev/null 2>&1 &
  viewer=$!
  # Wait for its window, then give it a moment to draw.
  for _ in $(seq 60); do
    xwininfo -root -tree 2>/dev/null | grep -q "demo.tst" && break
    sleep 0.5
  done
  sleep 2
  import -window root "$2"
  kill "$viewer"
' screenshot samples/demo.tst "$shot" 2>/dev/null
# The desktop around the window is black: cut it away.
convert "$shot" -trim +repage docs/eog.png
echo "The pictures are in $PWD/docs/"
