#!/usr/bin/env bash
# Times the Python module against the core on the same files in the same
# run (bench/python_bench.py): the largest tileset of tile art (32767 tiles,
# 100 MB, from make_sample) and of random colours (as bench/decode_bench.cpp
# makes it), each decoded by the core's decodeImage, by
# brackenfold_tileset.decode with numpy.frombuffer, and by Pillow through the
# plug-in, and the PNG tst2png makes of each opened by Pillow. The module is the release build's, as the Debian
# package holds it; Python, Pillow and numpy are Debian's.
#   bash scripts/bench_python.sh [ROUNDS]   (7 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages cmake make g++ pkg-config libpng-dev libbenchmark-dev libstb-dev libgdk-pixbuf-2.0-dev \
  shared-mime-info python3-dev python3-pil python3-numpy
source scripts/bench_build.sh
build_bench brackenfold_tst tst2png make_sample core_decode_time python_tileset
build=$bench_build
work=$build/python-bench
rm -rf "$work" && mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
export PYTHONPATH=$PWD/$build/python PYTHONDONTWRITEBYTECODE=1
"$build/bin/make_sample" --tiles 32767 "$work/tile-art.tst" >/dev/null
/usr/bin/python3 bench/python_bench.py --random-tileset "$work/random.tst"
for name in tile-art random; do
  "$build/bin/tst2png" --quiet -o "$work/$name.png" "$work/$name.tst"
done
/usr/bin/python3 bench/python_bench.py "$build/bin/core_decode_time" "${1:-7}" \
  "the largest tileset of tile art" "$work/tile-art.tst" "$work/tile-art.png" \
  "the largest tileset of random colours" "$work/random.tst" "$work/random.png"
