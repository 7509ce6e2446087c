"""The Python module against the core, on the same tilesets in the same run.

For each tileset given (with the PNG tst2png made of it), in rounds, so that
a busy machine slows every contender alike: the core's decodeImage into
fresh memory (core_decode_time, one run a round), brackenfold_tileset.decode
with numpy.frombuffer over its pixels, Pillow's Image.open(...).load() of the
tileset through the plug-in, and of the PNG, as it is and converted to the
RGBA the tileset gives; then the medians and their ratios.
    python3 python_bench.py CORE_DECODE_TIME ROUNDS NAME TILESET PNG [NAME TILESET PNG...]
    python3 python_bench.py --random-tileset PATH
(the second writes the largest tileset of random colours, an eighth of its
pixels the key colour, as bench/decode_bench.cpp makes it)
"""

import statistics
import subprocess
import sys
import time

import numpy
from PIL import Image

import brackenfold_tileset as tst
import brackenfold_tileset.pillow  # noqa: F401 (registers the plug-in)


def timed(call):
    # The call's result is let go only after the clock stops, as the core's
    # program frees its picture after it: giving 134 MB back to the system
    # is no part of a decode.
    start = time.perf_counter()
    result = call()
    elapsed = (time.perf_counter() - start) * 1000
    del result
    return elapsed


def core(program, tileset):
    return float(subprocess.run([program, tileset, "1"], capture_output=True, text=True,
                                check=True).stdout)


def pillow_load(path):
    image = Image.open(path)
    image.load()
    return image


def compare(program, rounds, name, tileset, png):
    data = open(tileset, "rb").read()
    picture = tst.read_info(data)
    with Image.open(png) as image:
        png_mode = image.mode
    times = {key: [] for key in ("core", "decode", "pillow", "png", "png rgba")}
    for _ in range(rounds):
        times["core"].append(core(program, tileset))
        times["decode"].append(
            timed(lambda: numpy.frombuffer(tst.decode(data).pixels, numpy.uint8))
        )
        times["pillow"].append(timed(lambda: pillow_load(tileset)))
        times["png"].append(timed(lambda: pillow_load(png)))
        times["png rgba"].append(timed(lambda: Image.open(png).convert("RGBA")))
    median = {key: statistics.median(values) for key, values in times.items()}
    print(f"{name}: {picture.width} x {picture.height} pixels, {len(data):,} bytes; "
          f"the PNG {len(open(png, 'rb').read()):,} bytes, mode {png_mode} in Pillow")
    print(f"  core decodeImage, fresh picture:          {median['core']:8.1f} ms")
    print(f"  decode + numpy.frombuffer:                {median['decode']:8.1f} ms"
          f"   {median['decode'] / median['core']:.2f} x the core")
    print(f"  Image.open(tileset).load():               {median['pillow']:8.1f} ms"
          f"   {median['pillow'] / median['core']:.2f} x the core")
    print(f"  Image.open(PNG).load():                   {median['png']:8.1f} ms"
          f"   {median['png'] / median['pillow']:.2f} x the tileset's")
    print(f"  Image.open(PNG).convert('RGBA'):          {median['png rgba']:8.1f} ms"
          f"   {median['png rgba'] / median['pillow']:.2f} x the tileset's")


def random_tileset(path):
    pixels = 32767 * 32 * 32
    random = numpy.random.default_rng(42)
    colours = random.integers(0, 256, size=(pixels, 3), dtype=numpy.uint8)
    colours[random.integers(0, 8, size=pixels) == 0] = (0, 1, 2)
    with open(path, "wb") as file:
        file.write(b"\x14\x00\xff\x7f\x01\x00")  # version 20, 32767 tiles of type 1
        file.write(colours.tobytes())


def main():
    if sys.argv[1] == "--random-tileset":
        random_tileset(sys.argv[2])
        return
    program, rounds, rest = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    print(f"Python {sys.version.split()[0]}, Pillow {Image.__version__}, numpy "
          f"{numpy.__version__}; medians of {rounds} rounds")
    for at in range(0, len(rest), 3):
        compare(program, rounds, *rest[at : at + 3])


if __name__ == "__main__":
    main()
