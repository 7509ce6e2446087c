#!/usr/bin/env bash
# Times the WebAssembly decoder against the native plug-in on the same file
# in the same run: the largest tileset (32767 tiles of tile art, 100 MB),
# decoded whole by the npm package under Node and by the plug-in as a host
# drives it; and the viewer's time from choosing it to its first painted
# strip, in headless Chromium. Medians of seven runs each.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages cmake make g++ pkg-config libpng-dev nlohmann-json3-dev libbenchmark-dev libstb-dev \
  libgdk-pixbuf-2.0-dev shared-mime-info chromium
command -v npm >/dev/null || ensure_packages npm
bash scripts/web.sh >/dev/null
source scripts/bench_build.sh
build_bench brackenfold_tst make_sample plugin_decode_time
build=$bench_build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_sample" --tiles 32767 "$work/largest.tst"
cp tests/web/package.json tests/web/package-lock.json bench/web_bench.mjs bench/viewer_bench.mjs "$work/"
(cd "$work" && npm ci --no-audit --no-fund >/dev/null && npm pack "$OLDPWD/build/web/package" --silent >/dev/null &&
  npm install --no-save --no-audit --no-fund ./brackenfold-tileset-*.tgz >/dev/null)
native=$("$build/bin/plugin_decode_time" "$build/bin/brackenfold_tst.so" "$work/largest.tst" 7)
kept=$("$build/bin/plugin_decode_time" --keep "$build/bin/brackenfold_tst.so" "$work/largest.tst" 7)
wasm=$(cd "$work" && node web_bench.mjs largest.tst 7)
viewer=$(node "$work/viewer_bench.mjs" "$PWD/build/web/index.html" "$work/largest.tst" 7)
echo "Largest tileset (288 x 116,512 pixels), whole decode, median of 7 runs:"
echo "  native plug-in, line by line:                 $native ms"
echo "  native plug-in, every line kept in a picture: $kept ms"
echo "  npm package (WebAssembly), a whole picture:   $wasm ms"
echo "  the viewer, from choosing it to its first strip: $viewer ms"
awk -v w="$wasm" -v n="$native" -v k="$kept" \
  'BEGIN { printf "  WebAssembly / native = %.2f; / native keeping the picture = %.2f\n", w / n, w / k }'
