#!/usr/bin/env bash
# Takes the documentation's pictures: GNOME's image viewer (eog), a real GTK
# program, showing the bundled sample through the gdk-pixbuf loader, on a
# virtual X display (docs/eog.png); Tiled, the map editor, with a map drawn
# from the sample as its tileset image, through the Qt 5 plug-in
# (docs/tiled.png); Tiled with the sample opened as a tileset through the
# Tiled extension, with no Qt plug-in (docs/tiled-extension.png); the viewer
# page in headless Chromium (docs/viewer.png);
# and the sample's PNG as tst2png writes it
# (docs/demo.png), also shown over a checkerboard so that its transparent
# parts show as such (docs/demo-on-checkerboard.png).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages cmake make g++ pkg-config libpng-dev nlohmann-json3-dev libgdk-pixbuf-2.0-dev \
  shared-mime-info qtbase5-dev xvfb x11-utils xdotool dbus eog tiled imagemagick chromium

build=build/demo
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tst2png pixbuf_loader_cache mime_database qt5_tileset_plugin \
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

# Tiled with a small map of the sample's tiles, the tileset in its own view.
map=$(mktemp -d)
trap 'rm -rf "$shot" "$map"' EXIT
cp samples/demo.tst "$map/demo.tst"
cat >"$map/demo.tsx" <<'TSX'
<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" name="demo" tilewidth="32" tileheight="32" tilecount="18" columns="9">
 <image source="demo.tst" width="288" height="64"/>
</tileset>
TSX
cat >"$map/island.tmx" <<'TMX'
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" renderorder="right-down" width="8" height="6" tilewidth="32" tileheight="32" infinite="0" nextlayerid="3" nextobjectid="1">
 <tileset firstgid="1" source="demo.tsx"/>
 <layer id="1" name="ground" width="8" height="6">
  <data encoding="csv">
4,4,4,4,4,4,4,4,
4,3,3,3,3,3,3,4,
4,3,1,2,5,1,3,4,
4,3,1,1,5,2,3,4,
4,3,3,3,3,3,3,4,
4,4,4,4,4,4,4,4
</data>
 </layer>
 <layer id="2" name="things" width="8" height="6">
  <data encoding="csv">
0,0,0,0,0,0,0,0,
0,0,0,0,0,0,0,0,
0,0,9,0,0,13,0,0,
0,0,10,12,0,11,0,0,
0,0,0,0,0,0,0,0,
0,0,0,0,0,0,0,0
</data>
 </layer>
</map>
TMX
QT_PLUGIN_PATH=$PWD/$build/qt5/plugins xvfb-run -a -s "-screen 0 1280x800x24" \
  dbus-run-session -- bash -c '
  export HOME=$(mktemp -d)
  tiled "$1" >/dev/null 2>&1 &
  editor=$!
  for _ in $(seq 60); do
    xwininfo -root -tree 2>/dev/null | grep -q "island.tmx" && break
    sleep 0.5
  done
  sleep 3
  import -window root "$2"
  kill "$editor"
' screenshot "$map/island.tmx" "$shot" 2>/dev/null
convert "$shot" -trim +repage docs/tiled.png

# Tiled with the Tiled extension in its extensions folder and no Qt plug-in:
# the sample opened as a tileset (as File > Open opens it), zoomed to 200 %.
ext=$PWD/build/screenshot-tiled
rm -rf "$ext"
mkdir -p "$ext"
cp samples/demo.tst "$ext/demo.tst"
( source scripts/tiled_home.sh
  tiled_home "$ext" src/tiled/brackenfold-tileset.js
  xvfb-run -a -s "-screen 0 1200x780x24 -noreset" bash -c '
  tiled --new-instance "$1" >/dev/null 2>&1 &
  editor=$!
  for _ in $(seq 60); do
    xdotool search --onlyvisible --name "demo.tst" >/dev/null 2>&1 && break
    sleep 0.5
  done
  sleep 1
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --class tiled | head -n 1)"
  xdotool key ctrl+plus ctrl+plus
  sleep 1
  import -window root "$2"
  kill "$editor"
' screenshot "$ext/demo.tst" "$ext/shot.png" 2>/dev/null )
convert "$ext/shot.png" -trim +repage docs/tiled-extension.png
rm -rf "$ext"

# The viewer page, with puppeteer-core from npm in a folder of its own.
bash scripts/web.sh >/dev/null
(cd "$map" && npm init -y >/dev/null && npm install --no-audit --no-fund puppeteer-core@24.43.1 >/dev/null)
cp scripts/viewer_screenshot.mjs "$map/"
node "$map/viewer_screenshot.mjs" "$PWD/build/web/index.html" "$PWD/samples/demo.tst" docs/viewer.png
echo "The pictures are in $PWD/docs/"
