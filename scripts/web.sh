#!/usr/bin/env bash
# Builds the browser side into build/web/ with Debian's emscripten, through
# CMake (src/web/CMakeLists.txt):
#   - index.html, the viewer: one page with everything inside it, the
#     WebAssembly included, which works opened from disk or served;
#   - package/, the npm package brackenfold-tileset: an ES module, a CommonJS
#     module and an IIFE, with TypeScript declarations.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages emscripten cmake python3
# Debian's emcc finds its acorn module here when node is not Debian's own.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B build/web-build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DBRACKENFOLD_WERROR=ON -DBRACKENFOLD_WEB_OUT="$PWD/build/web" >/dev/null
cmake --build build/web-build -j"$(nproc)"
echo "The viewer is $PWD/build/web/index.html; the npm package is $PWD/build/web/package/"
