#!/usr/bin/env bash
# Builds the plug-in and tst2png, then converts the bundled sample tileset.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages cmake make g++ libpng-dev nlohmann-json3-dev

build=build/demo
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build" -j"$(nproc)" --target tst2png
"$build/bin/tst2png" -o "$build/demo.png" samples/demo.tst
echo "The sample's picture is $PWD/$build/demo.png"
