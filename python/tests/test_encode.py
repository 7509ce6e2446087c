"""encode: the round-trip laws (a complete file comes back byte for byte,
any picture decode gives comes back pixel for pixel), every kind of pixels,
the choices made without a type or count, and each refusal with its code."""

import array
import unittest

import numpy

import brackenfold_tileset as tst
import fixture_files as fixtures

LARGEST_WIDTH, LARGEST_HEIGHT = 288, 3641 * 32  # 32767 tiles of 32 pixels


def one_tile() -> tst.Tileset:
    return tst.decode(fixtures.picture("OneTile").data)  # one 32-pixel tile


def changed(tileset: tst.Tileset, x: int, y: int, pixel) -> bytearray:
    pixels = bytearray(tileset.pixels)
    at = (y * tileset.width + x) * 4
    pixels[at : at + 4] = bytes(pixel)
    return pixels


class RoundTrips(unittest.TestCase):
    def test_a_complete_file_comes_back_byte_for_byte_and_every_picture_pixel_for_pixel(self):
        complete = 0
        for picture in fixtures.pictures():
            with self.subTest(picture=picture.name):
                tileset = tst.decode(picture.data)
                made = tst.encode(
                    tileset.pixels,
                    tileset.width,
                    tileset.height,
                    tile_type=tileset.tile_type,
                    tile_count=tileset.tile_count,
                )
                self.assertIsInstance(made, bytes)
                if picture.complete:
                    complete += 1
                    self.assertEqual(made, picture.data)
                self.assertTrue(tst.decode(made).pixels == picture.rgba)
        self.assertGreaterEqual(complete, 5)

    def test_chosen_type_and_count_keep_the_picture(self):
        for picture in fixtures.pictures():
            with self.subTest(picture=picture.name):
                tileset = tst.decode(picture.data)
                # (The type may differ: 32-pixel tiles where the size allows.)
                made = tst.decode(tst.encode(tileset.pixels, tileset.width, tileset.height))
                self.assertTrue(made.pixels == tileset.pixels)

    def test_none_and_zero_both_mean_chosen(self):
        tileset = one_tile()
        chosen = tst.encode(tileset.pixels, 32, 32)
        self.assertEqual(tst.encode(tileset.pixels, 32, 32, 0, 0), chosen)
        self.assertEqual(tst.encode(tileset.pixels, 32, 32, None, None, 0), chosen)
        self.assertEqual(tst.read_info(chosen).tile_type, 1)
        self.assertEqual(tst.read_info(chosen).tile_count, 1)

    def test_every_kind_of_pixels_makes_the_same_file(self):
        picture = fixtures.picture("NineteenTiles")
        tileset = tst.decode(picture.data)
        w, h = tileset.width, tileset.height
        flat = bytes(tileset.pixels)
        kinds = {
            "bytes": flat,
            "bytearray": bytearray(flat),
            "memoryview": memoryview(flat),
            "array.array": array.array("B", flat),
            "numpy height x width x 4": numpy.frombuffer(flat, numpy.uint8).reshape(h, w, 4),
            "numpy, transposed back": numpy.ascontiguousarray(
                numpy.frombuffer(flat, numpy.uint8).reshape(h, w, 4).transpose(1, 0, 2)
            ).transpose(1, 0, 2),
        }
        expected = tst.encode(flat, w, h, tileset.tile_type, tileset.tile_count)
        for kind, pixels in kinds.items():
            with self.subTest(kind=kind):
                self.assertEqual(
                    tst.encode(pixels, w, h, tileset.tile_type, tileset.tile_count), expected
                )

    def test_an_alpha_cutoff_says_where_opaque_begins(self):
        tileset = one_tile()
        pixels = changed(tileset, 3, 4, (10, 20, 30, 128))
        for cutoff, alpha in ((100, 255), (128, 255), (129, 0), (255, 0)):
            with self.subTest(cutoff=cutoff):
                made = tst.decode(tst.encode(pixels, 32, 32, 1, 1, alpha_cutoff=cutoff))
                at = (4 * 32 + 3) * 4
                self.assertEqual(made.pixels[at + 3], alpha)
                if alpha:
                    self.assertEqual(bytes(made.pixels[at : at + 3]), b"\x0a\x14\x1e")


class Refusals(unittest.TestCase):
    def test_each_refusal_has_its_code_and_reason(self):
        tileset = one_tile()
        cases = [
            (changed(tileset, 3, 4, (10, 20, 30, 128)), {}, "PARTIAL_ALPHA",
             "the pixel at (3, 4) has alpha 128"),
            (changed(tileset, 5, 6, (0, 1, 2, 255)), {}, "OPAQUE_KEY_COLOUR",
             "the pixel at (5, 6) is opaque"),
            (tileset.pixels, {"tile_type": 1, "tile_count": 3}, "SIZE_MISMATCH",
             "is no tileset of 3 tiles"),
            (tileset.pixels, {"tile_type": 9}, "BAD_TILE_TYPE", "there is no tile type 9"),
            (tileset.pixels, {"tile_type": -1}, "BAD_TILE_TYPE", "there is no tile type -1"),
            (tileset.pixels, {"tile_type": 2**40}, "BAD_TILE_TYPE",
             f"there is no tile type {2**40}"),
            (tileset.pixels, {"tile_count": 40000}, "BAD_TILE_COUNT", "not 40000"),
            (tileset.pixels, {"tile_count": -5}, "BAD_TILE_COUNT", "not -5"),
            (tileset.pixels, {"tile_count": 2**33}, "BAD_TILE_COUNT", f"not {2**33}"),
            # Past 64 bits, the digits, refused by the same rule.
            (tileset.pixels, {"tile_type": 2**64}, "BAD_TILE_TYPE",
             'tile_type is "18446744073709551616", not a tile type from 1 to 6'),
            (tileset.pixels, {"tile_count": -2**63 - 1}, "BAD_TILE_COUNT",
             'tile_count is "-9223372036854775809", not a tile count from 1 to 32767'),
        ]
        for pixels, options, code, reason in cases:
            with self.subTest(code=code, options=options):
                with self.assertRaises(tst.TilesetError) as raised:
                    tst.encode(pixels, 32, 32, **options)
                self.assertIsInstance(raised.exception, ValueError)
                self.assertEqual(raised.exception.code, code)
                self.assertIn(reason, str(raised.exception))

    def test_a_size_no_tileset_has(self):
        for width, height in ((100, 100), (0, 0), (288, 40), (320, 32), (32, 64)):
            with self.subTest(size=(width, height)):
                with self.assertRaises(tst.TilesetError) as raised:
                    tst.encode(bytes(4 * width * height), width, height)
                self.assertEqual(raised.exception.code, "SIZE_MISMATCH")
                self.assertIn(f"a {width} x {height} picture is no tileset", str(raised.exception))

    def test_opaque_places_past_the_most_tiles_need_the_count_given(self):
        # The largest picture has two tile places past the 32767 tiles a
        # header can count; one that shows something there needs its count.
        pixels = bytearray(LARGEST_WIDTH * LARGEST_HEIGHT * 4)
        last = (LARGEST_HEIGHT - 1) * LARGEST_WIDTH + LARGEST_WIDTH - 1
        pixels[4 * last : 4 * last + 4] = b"\x07\x07\x07\xff"
        with self.assertRaises(tst.TilesetError) as raised:
            tst.encode(pixels, LARGEST_WIDTH, LARGEST_HEIGHT)
        self.assertEqual(raised.exception.code, "TILE_COUNT_NEEDED")
        self.assertIn("the tile count must be given", str(raised.exception))
        made = tst.encode(pixels, LARGEST_WIDTH, LARGEST_HEIGHT, tile_count=32767)
        self.assertEqual(tst.read_info(made).tile_count, 32767)
        again = tst.decode(made).pixels
        self.assertEqual(bytes(again[4 * last : 4 * last + 4]), b"\x07\x07\x07\xff")
        self.assertEqual(again[3::4].count(255), 1, "one opaque pixel, the rest transparent")

    def test_arguments_of_the_wrong_kind_are_type_errors(self):
        pixels = one_tile().pixels
        cases = [
            ((), {"pixels": "not bytes"}, "bytes-like"),
            ((), {"pixels": [0] * 4096}, "bytes-like"),
            ((), {"width": "32"}, ""),
            ((), {"height": 32.0}, ""),
            ((), {"tile_type": "1"}, "tile_type must be an int or None, not str"),
            ((), {"tile_count": 1.0}, "tile_count must be an int or None, not float"),
            ((), {"alpha_cutoff": None}, ""),
        ]
        for _, wrong, words in cases:
            arguments = {"pixels": pixels, "width": 32, "height": 32, **wrong}
            with self.subTest(wrong=wrong):
                with self.assertRaises(TypeError) as raised:
                    tst.encode(**arguments)
                self.assertIn(words, str(raised.exception))

    def test_values_out_of_their_range_are_value_errors(self):
        pixels = one_tile().pixels
        cases = [
            ({"width": 31}, "pixels hold 4096 bytes; a 31 x 32 picture takes 3968"),
            ({"pixels": bytes(4095)}, "pixels hold 4095 bytes"),
            ({"width": -32, "height": -32}, "a picture cannot be -32 x -32 pixels"),
            ({"alpha_cutoff": 256}, "alpha_cutoff is an alpha from 0 to 255, not 256"),
            ({"alpha_cutoff": -1}, "not -1"),
        ]
        for wrong, words in cases:
            arguments = {"pixels": pixels, "width": 32, "height": 32, **wrong}
            with self.subTest(wrong=wrong):
                with self.assertRaises(ValueError) as raised:
                    tst.encode(**arguments)
                self.assertNotIsInstance(raised.exception, tst.TilesetError)
                self.assertIn(words, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
