"""decode and read_info: every fixture, from every kind of bytes, gives the
plug-in's lines; the golden pairs give their PNGs; what is no tileset gives
its code and reason; what is not bytes is a TypeError."""

import array
import mmap
import os
import unittest
from pathlib import Path

import numpy
from PIL import Image

import brackenfold_tileset as tst
import fixture_files as fixtures


def kinds_of(data: bytes) -> dict:
    """The same bytes as each kind of bytes-like object a caller may have."""
    padded = bytearray(b"\x09" * 40 + data + b"\x09" * 40)
    spread = numpy.zeros(2 * len(data) + 1, numpy.uint8)
    spread[1::2] = numpy.frombuffer(data, numpy.uint8)
    return {
        "bytes": data,
        "bytearray": bytearray(data),
        "memoryview": memoryview(data),
        "memoryview of a slice": memoryview(padded)[40 : 40 + len(data)],
        "array.array": array.array("B", data),
        "numpy array": numpy.frombuffer(data, numpy.uint8),
        "numpy array, not contiguous": spread[1::2],
    }


class PackageUnderTest(unittest.TestCase):
    def test_the_package_tested_is_the_one_meant(self):
        # The build's, the virtual environment's or the installed one, as the
        # test command says; never one found by accident.
        where = os.environ.get("TST_PYTHON_PACKAGE_DIR")
        if where is None:
            self.skipTest("TST_PYTHON_PACKAGE_DIR is not set")
        self.assertEqual(Path(tst.__file__).resolve().parent.parent, Path(where).resolve())

    def test_version_and_public_names(self):
        self.assertRegex(tst.__version__, r"^\d+\.\d+\.\d+$")
        self.assertEqual(
            sorted(tst.__all__),
            ["Tileset", "TilesetError", "TilesetInfo", "decode", "encode", "read_info"],
        )
        self.assertTrue(issubclass(tst.TilesetError, ValueError))
        self.assertIsNone(tst.TilesetError("made by hand").code)


class DecodeFixtures(unittest.TestCase):
    def test_every_kind_of_bytes_gives_the_plugins_lines(self):
        for picture in fixtures.pictures():
            data, rgba, header = picture.data, picture.rgba, picture.header
            for kind, given in kinds_of(data).items():
                with self.subTest(picture=picture.name, kind=kind):
                    tileset = tst.decode(given)
                    self.assertIsInstance(tileset, tst.Tileset)
                    self.assertIsInstance(tileset.pixels, bytearray)
                    self.assertEqual(tileset.width, picture.width)
                    self.assertEqual(tileset.height, picture.height)
                    self.assertEqual(tileset.tile_type, header["tile_type"])
                    self.assertEqual(tileset.tile_count, header["tile_count"])
                    self.assertEqual(tileset.tile_size, 32 if header["tile_type"] % 2 else 16)
                    self.assertTrue(tileset.pixels == rgba, "not the plug-in's lines")

    def test_a_mapped_file_decodes(self):
        picture = fixtures.picture("Type6")
        with open(picture.tileset, "rb") as file, mmap.mmap(
            file.fileno(), 0, access=mmap.ACCESS_READ
        ) as mapped:
            self.assertTrue(tst.decode(mapped).pixels == picture.rgba)

    def test_pixels_are_viewed_without_a_copy(self):
        picture = fixtures.picture("OneTile")
        tileset = tst.decode(picture.data)
        image = numpy.frombuffer(tileset.pixels, numpy.uint8).reshape(
            tileset.height, tileset.width, 4
        )
        image[0, 0] = (1, 2, 3, 4)  # the same memory: writable, and shared
        self.assertEqual(bytes(memoryview(tileset.pixels)[:4]), b"\x01\x02\x03\x04")

    def test_read_info_reads_the_header_alone(self):
        for picture in fixtures.pictures():
            with self.subTest(picture=picture.name):
                whole = tst.decode(picture.data)
                info = tst.read_info(picture.data[:6])
                self.assertIsInstance(info, tst.TilesetInfo)
                self.assertFalse(hasattr(info, "pixels"))
                facts = ("width", "height", "tile_size", "tile_type", "tile_count")
                self.assertEqual(
                    [getattr(info, f) for f in facts], [getattr(whole, f) for f in facts]
                )
                self.assertIn(f"{whole.width} x {whole.height}", repr(info))

    def test_a_bytearray_is_free_again_afterwards(self):
        # It cannot be resized while it is read; after, it can.
        data = bytearray(fixtures.picture("OneTile").data)
        tst.decode(data)
        tst.read_info(data)
        data.extend(b"more")
        del data[-4:]
        self.assertTrue(tst.decode(data).pixels == fixtures.picture("OneTile").rgba)


class DecodeGoldenPairs(unittest.TestCase):
    def test_each_golden_tileset_gives_its_png(self):
        pairs = fixtures.golden_pairs()
        self.assertGreaterEqual(len(pairs), 4)
        for path in pairs:
            with self.subTest(pair=path.stem):
                tileset = tst.decode(path.read_bytes())
                with Image.open(path.with_suffix(".png")) as png:
                    self.assertEqual(png.format, "PNG")
                    expected = png.convert("RGBA")
                self.assertEqual((tileset.width, tileset.height), expected.size)
                self.assertTrue(tileset.pixels == expected.tobytes(), "not the golden picture")


class DecodeRefusals(unittest.TestCase):
    def test_each_malformed_file_gives_its_code_and_reason(self):
        cases = fixtures.malformed()
        self.assertGreaterEqual(len(cases), 7)
        for case in cases:
            for call in (tst.decode, tst.read_info):
                with self.subTest(file=case.name, call=call.__name__):
                    with self.assertRaises(tst.TilesetError) as raised:
                        call(case.tileset.read_bytes())
                    self.assertIsInstance(raised.exception, ValueError)
                    self.assertEqual(raised.exception.code, case.code)
                    self.assertIn(case.reason, str(raised.exception))
                    self.assertTrue(str(raised.exception).startswith("not a Brackenfold tileset: "))

    def test_nothing_at_all_is_too_short(self):
        for empty in (b"", bytearray(), memoryview(b"")):
            with self.assertRaises(tst.TilesetError) as raised:
                tst.decode(empty)
            self.assertEqual(raised.exception.code, "TOO_SHORT")
            self.assertIn("the file holds 0 bytes", str(raised.exception))

    def test_what_is_not_bytes_is_a_type_error(self):
        for wrong in ("a tileset.tst", 20, None, [20, 0, 1, 0, 1, 0], 1.5, Path("tiles.tst")):
            for call in (tst.decode, tst.read_info):
                with self.subTest(given=repr(wrong), call=call.__name__):
                    with self.assertRaises(TypeError) as raised:
                        call(wrong)
                    self.assertIn("bytes-like", str(raised.exception))
                    self.assertIn(type(wrong).__name__, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
