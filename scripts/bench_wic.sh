#!/usr/bin/env bash
# Times the WIC codec under Wine: the largest tileset (32767 tiles of tile
# art, 288 x 116,512 pixels) decoded through WIC and converted to 32bppBGRA,
# against Wine's WIC decoding the PNG tst2png makes of the same picture, in
# the same run, in a fresh Wine prefix that is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages cmake make g++ pkg-config libpng-dev nlohmann-json3-dev libbenchmark-dev libstb-dev \
  libgdk-pixbuf-2.0-dev shared-mime-info g++-mingw-w64-x86-64-posix wine64 wine

source scripts/bench_build.sh
build_bench make_sample tst2png
native=$bench_build
windows=build/bench-windows
cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBRACKENFOLD_TOOLS=OFF \
  -DBRACKENFOLD_DESKTOP=OFF -DBRACKENFOLD_BENCH=ON >/dev/null
cmake --build "$windows" -j"$(nproc)" --target brackenfold_wic wic_bench >/dev/null

work=$(mktemp -d)
# Wine keeps its server folder under TMPDIR: in here too, removed with it.
export TMPDIR=$work WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
"$native/bin/make_sample" --tiles 32767 "$work/largest.tst"
"$native/bin/tst2png" --quiet -o "$work/largest.png" "$work/largest.tst"
wine=/usr/lib/wine/wine64
"$wine" wineboot --init >/dev/null 2>&1
wineserver -w
"$wine" regsvr32 /s "$(winepath -w "$windows/bin/brackenfold_tst_wic.dll")"
"$wine" "$windows/bin/wic_bench.exe" "$(winepath -w "$work/largest.tst")" \
  "$(winepath -w "$work/largest.png")" "${1:-5}"
