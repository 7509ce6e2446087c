"""The Python module against the core, on the same tilesets in the same run.

For each tileset given (with the PNG tst2png made of it), in rounds, so that
a busy machine slows every contender alike: the core's decodeImage into
fresh memory (core_decode_time, one run a round), brackenfold_tileset.decode
with numpy.frombuffer over its pixels, Pillow's Image.open(...).load() of the
tileset through the plug-in, and of the PNG; then the medians and their
ratios. Last, THREADS_TILESET decoded on as many threads as there are
cores at once, against one thread decoding it as often, which shows the GIL
released while the core works.
    python3 python_bench.py CORE_DECODE_TIME ROUNDS THREADS_TILESET NAME TILESET PNG [...]
    python3 python_bench.py --random-tileset PATH
(the second writes the largest tileset of random colours, an eighth of its
pixels the key colour, as bench/decode_bench.cpp makes it)
"""

import os
import statistics
import subprocess
import sys
import threading
import time

import numpy
from PIL import Image

import brackenfold_tileset as tst
import brackenfold_tileset.pillow  # noqa: F401 (registers the plug-in)


def timed(call):
    start = time.perf_counter()
    call()
    return (time.perf_counter() - start) * 1000


def core(program, tileset):
    return float(subprocess.run([program, tileset, "1"], capture_output=True, text=True,
                                check=True).stdout)


def pillow_load(path):
    with Image.open(path) as image:
        image.load()


def compare(program, rounds, name, tileset, png):
    data = open(tileset, "rb").read()
    picture = tst.decode(data)
    with Image.open(png) as image:
        png_mode = image.mode
    times = {key: [] for key in ("core", "decode", "pillow", "png")}
    for _ in range(rounds):
        times["core"].append(core(program, tileset))
        times["decode"].append(timed(lambda: numpy.frombuffer(tst.decode(data).pixels, numpy.uint8)))
        times["pillow"].append(timed(lambda: pillow_load(tileset)))
        times["png"].append(timed(lambda: pillow_load(png)))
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


def threads(tileset, rounds):
    # As many threads as cores, each decoding the file four times, against
    # one thread decoding it as often: each decode fills fresh memory alike.
    data = open(tileset, "rb").read()
    cores = os.cpu_count() or 1

    def decode_four_times():
        for _ in range(4):
            tst.decode(data)

    def one_thread():
        for _ in range(cores):
            decode_four_times()

    def on_every_core():
        workers = [threading.Thread(target=decode_four_times) for _ in range(cores)]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()

    serial = statistics.median(timed(one_thread) for _ in range(rounds))
    parallel = statistics.median(timed(on_every_core) for _ in range(rounds))
    print(f"{4 * cores} decodes of {os.path.basename(tileset)}: one thread {serial:.1f} ms, "
          f"{cores} threads {parallel:.1f} ms, {serial / parallel:.2f} times as fast")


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
    program, rounds, threads_tileset, rest = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    print(f"Python {sys.version.split()[0]}, Pillow {Image.__version__}, numpy "
          f"{numpy.__version__}; medians of {rounds} rounds")
    for at in range(0, len(rest), 3):
        compare(program, rounds, *rest[at : at + 3])
    threads(threads_tileset, rounds)


if __name__ == "__main__":
    main()
