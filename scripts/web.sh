#!/usr/bin/env bash
# Builds the browser side into build/web/: the core compiled to WebAssembly
# with Debian's emscripten, then
#   - index.html, the viewer: one page with everything inside it, the
#     WebAssembly included, which works opened from disk or served;
#   - package/, the npm package brackenfold-tileset (an ES module that loads
#     its WebAssembly as it is imported, with TypeScript declarations).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages emscripten python3

out=build/web
work=build/web-objects
rm -rf "$out"
mkdir -p "$out/package" "$work"
# Debian's emcc finds its acorn module here when node is not Debian's own.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
version=$(sed -n 's/^project(brackenfold_tst VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

warnings=(-Wall -Wextra -Wpedantic -Werror)
objects=()
for source in src/core/*.cpp src/web/wasm_api.cpp; do
  object=$work/$(basename "${source%.cpp}").o
  # WebAssembly SIMD, which every current browser and Node 16+ run, for the
  # strip decoder's byte shuffles.
  em++ -std=c++17 -O3 -msimd128 -mssse3 "${warnings[@]}" -Isrc/core -c "$source" -o "$object"
  objects+=("$object")
done
# The WebAssembly travels inside the JavaScript (SINGLE_FILE): the page makes
# no request, and Node needs no file beside the module. Only the browser
# environment is compiled in; Node runs it as it is.
link=(em++ -O3 -msimd128 "${objects[@]}" -sMODULARIZE=1 -sSINGLE_FILE=1 -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_RUNTIME_METHODS=UTF8ToString
  -sEXPORTED_FUNCTIONS=_malloc,_free,_tst_new,_tst_push,_tst_finish,_tst_info,_tst_strip,_tst_strip_first_line,_tst_message,_tst_delete)
"${link[@]}" -sEXPORT_ES6=1 -sEXPORT_NAME=createDecoderModule -o "$out/package/decoder.mjs"
"${link[@]}" -sEXPORT_NAME=createTilesetModule -o "$work/decoder.js"

fill() {  # TEMPLATE OUTPUT NAME=FILE...
  python3 - "$@" <<'PY'
import sys
template, output, *pairs = sys.argv[1:]
text = open(template, encoding="utf-8").read()
for pair in pairs:
    name, path = pair.split("=", 1)
    text = text.replace("@" + name + "@", open(path, encoding="utf-8").read().rstrip("\n"))
open(output, "w", encoding="utf-8").write(text)
PY
}
fill src/web/viewer/index.html "$out/index.html" VIEWER_CSS=src/web/viewer/viewer.css \
  DECODER_MODULE="$work/decoder.js" TILESET_DECODER=src/web/tileset_decoder.js \
  VIEWER_JS=src/web/viewer/viewer.js
fill src/web/package/index.js.in "$out/package/index.js" TILESET_DECODER=src/web/tileset_decoder.js
sed "s/@VERSION@/$version/" src/web/package/package.json.in >"$out/package/package.json"
cp src/web/package/index.d.ts src/web/package/README.md LICENSE "$out/package/"
echo "The viewer is $PWD/$out/index.html; the npm package is $PWD/$out/package/"
