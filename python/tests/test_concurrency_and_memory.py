"""Decoding on many threads at once, the GIL released while the core works,
and the largest tileset decoded with about one picture's memory, not two."""

import json
import subprocess
import sys
import textwrap
import threading
import time
import unittest

from PIL import Image

import brackenfold_tileset as tst
import brackenfold_tileset.pillow  # noqa: F401 (registers the plug-in)
import fixture_files as fixtures


class ManyThreads(unittest.TestCase):
    def test_eight_threads_decoding_at_once_give_the_plugins_lines(self):
        pictures = fixtures.pictures()
        expected = {p.name: p.rgba for p in pictures}
        files = {p.name: p.data for p in pictures}
        start = threading.Barrier(8)
        wrong = []

        def work(index):
            start.wait()
            for round_ in range(4):
                for picture in pictures:
                    if (index + round_) % 2 == 0:
                        pixels = tst.decode(files[picture.name]).pixels
                    else:
                        with Image.open(picture.tileset) as image:
                            pixels = image.tobytes()
                    if pixels != expected[picture.name]:
                        wrong.append((index, picture.name))

        threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(wrong, [])

    def test_the_gil_is_released_while_the_core_works(self):
        # With a switch interval longer than the test, Python hands the GIL
        # over only where a thread gives it up: the ticker at each sleep, the
        # main thread only inside a call that releases it. So the ticker
        # counts during a call exactly when the call releases the GIL.
        largest = fixtures.largest().data
        tileset = tst.decode(largest)
        ticks, stop = [0], [False]

        def ticker():
            while not stop[0]:
                ticks[0] += 1
                time.sleep(0)

        calls = {
            "decode": lambda: tst.decode(largest),
            "encode": lambda: tst.encode(tileset.pixels, 288, tileset.height, 1, 32767),
        }
        interval = sys.getswitchinterval()
        thread = threading.Thread(target=ticker)
        sys.setswitchinterval(1000)
        try:
            thread.start()
            while ticks[0] == 0:
                time.sleep(0.001)
            for name, call in calls.items():
                with self.subTest(call=name):
                    before = ticks[0]
                    call()
                    self.assertGreater(ticks[0], before, "the call held the GIL throughout")
        finally:
            stop[0] = True
            thread.join()
            sys.setswitchinterval(interval)


class ChangingPixels(unittest.TestCase):
    def test_a_bytearray_changed_while_it_is_encoded_gives_a_refusal_or_its_encoding(self):
        # A bytearray is read where it is, with the GIL released: another
        # thread can change it while the core encodes. Here one flips the
        # alpha of a pixel of the last strip (read last, once that thread
        # runs) between 128, which is refused, and 255: each call must
        # refuse the pixel or give the file of the picture with it opaque,
        # never anything else.
        width, height = 288, 100 * 32  # 900 tiles, every pixel opaque
        opaque = bytearray(b"\x09\x09\x09\xff" * (width * height))
        expected = tst.encode(opaque, width, height)
        pixels = bytearray(opaque)
        at = ((height - 32) * width) * 4 + 3  # pixel (0, 3168)
        stop = [False]

        def flip():
            while not stop[0]:
                pixels[at] = 128
                pixels[at] = 255

        interval = sys.getswitchinterval()
        thread = threading.Thread(target=flip)
        sys.setswitchinterval(0.0002)  # the GIL comes back to each call soon
        outcomes = set()
        try:
            thread.start()
            for _ in range(100):
                try:
                    made = tst.encode(pixels, width, height)
                except tst.TilesetError as error:
                    self.assertEqual(error.code, "PARTIAL_ALPHA")
                    self.assertIn("the pixel at (0, 3168) has alpha 128", str(error))
                    outcomes.add("refused")
                else:
                    self.assertTrue(made == expected, f"{len(made)} bytes, not the picture's file")
                    outcomes.add("encoded")
        finally:
            stop[0] = True
            thread.join()
            sys.setswitchinterval(interval)
        self.assertTrue(outcomes)  # (which ones depends on how the threads ran)


# Measured in a Python of its own: the peak resident size is the process's.
# Measured in a Python of its own, by the kernel's count of its resident
# pages: their number before, and the most there were during the call.
PEAK_MEMORY = textwrap.dedent(
    """
    import json, sys
    how, path, expected = sys.argv[1:4]
    import brackenfold_tileset as tst
    from PIL import Image
    import brackenfold_tileset.pillow

    def status(field):
        with open("/proc/self/status") as lines:
            for line in lines:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) * 1024

    def start():
        try:  # the peak so far forgotten, where the kernel allows it
            with open("/proc/self/clear_refs", "w") as clear:
                clear.write("5")
        except OSError:
            pass
        return status("VmRSS")

    if how == "decode":
        data = open(path, "rb").read()
        before = start()
        pixels = tst.decode(data).pixels
        grown = status("VmHWM") - before
    else:
        image = Image.open(path)
        before = start()
        image.load()
        grown = status("VmHWM") - before
        pixels = image.tobytes()
    same = pixels == open(expected, "rb").read()
    print(json.dumps({"grown": grown, "same": same}))
    """
)


class LargestTileset(unittest.TestCase):
    def test_decoded_with_one_pictures_memory(self):
        largest = fixtures.largest()
        picture_bytes = largest.width * largest.height * 4
        self.assertEqual(picture_bytes, 288 * 116512 * 4)
        for how in ("decode", "Image.open(...).load()"):
            with self.subTest(how=how):
                done = subprocess.run(
                    [
                        sys.executable,
                        "-c",
                        PEAK_MEMORY,
                        how,
                        str(largest.tileset),
                        str(fixtures.FIXTURES / "Largest.rgba"),
                    ],
                    capture_output=True,
                    text=True,
                    check=True,
                )
                seen = json.loads(done.stdout)
                self.assertTrue(seen["same"], "not the plug-in's lines")
                # One picture is 134 MB; a copy of it, or of the file, would
                # take the growth past one and a half.
                self.assertLess(seen["grown"], 1.5 * picture_bytes)
                self.assertGreater(seen["grown"], 0.9 * picture_bytes)


if __name__ == "__main__":
    unittest.main()
