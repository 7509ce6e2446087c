"""The Pillow plug-in as a Pillow user meets it: Image.open by content,
lazily, from paths and file objects; the plug-in's lines; saving with and
without options, byte for byte; refusals that write nothing; the extension
and MIME type; and TGA's reader, which must never take a tileset."""

import io
import json
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

from PIL import Image, PngImagePlugin

import brackenfold_tileset as tst
import brackenfold_tileset.pillow as plugin
import fixture_files as fixtures


class CountingReader(io.BytesIO):
    """A file object that counts the bytes read from it."""

    def __init__(self, data: bytes):
        super().__init__(data)
        self.bytes_read = 0

    def read(self, size=-1):
        chunk = super().read(size)
        self.bytes_read += len(chunk)
        return chunk


class Scratch(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="pillow-"))
        self.addCleanup(shutil.rmtree, self.folder)


class Opening(Scratch):
    def expect(self, image, picture):
        self.assertEqual(image.format, "TST")
        self.assertEqual(image.format_description, "Brackenfold Tileset")
        self.assertEqual(image.mode, "RGBA")
        self.assertEqual(image.size, (picture.width, picture.height))
        self.assertEqual(image.info["tile_type"], picture.header["tile_type"])
        self.assertEqual(image.info["tile_count"], picture.header["tile_count"])
        self.assertTrue(image.tobytes() == picture.rgba, "not the plug-in's lines")

    def test_every_fixture_opens_by_content_from_paths_and_file_objects(self):
        for picture in fixtures.pictures():
            # Named as anything but a tileset: the content decides.
            renamed = self.folder / f"{picture.name}.png"
            shutil.copyfile(picture.tileset, renamed)
            with self.subTest(picture=picture.name, source="path"):
                with Image.open(str(renamed)) as image:
                    self.expect(image, picture)
            with self.subTest(picture=picture.name, source="pathlib.Path"):
                with Image.open(renamed) as image:
                    self.expect(image, picture)
            with self.subTest(picture=picture.name, source="open file"):
                with open(renamed, "rb") as file, Image.open(file) as image:
                    self.expect(image, picture)
                    self.assertFalse(file.closed, "Pillow closes only the files it opened")
            with self.subTest(picture=picture.name, source="BytesIO", formats=["TST"]):
                with Image.open(io.BytesIO(picture.data), formats=["TST"]) as image:
                    self.expect(image, picture)

    def test_opening_reads_the_header_and_load_the_pixels(self):
        picture = fixtures.picture("NineteenTiles")
        reader = CountingReader(picture.data)
        image = Image.open(reader)
        self.assertEqual(image.size, (picture.width, picture.height))
        self.assertLess(reader.bytes_read, 64, "more than the header was read on opening")
        image.load()
        self.assertEqual(reader.bytes_read - 22, len(picture.data))  # 16 probed, 6 of header
        self.assertTrue(image.tobytes() == picture.rgba)

    def test_a_file_pillow_opened_is_closed_once_loaded(self):
        picture = fixtures.picture("Type6")
        image = Image.open(picture.tileset)
        file = image.fp
        self.assertFalse(file.closed)
        image.load()
        self.assertTrue(file.closed)
        self.assertTrue(image.tobytes() == picture.rgba)
        image.close()

    def test_a_tileset_changed_after_opening_fails_to_load_with_the_reason(self):
        path = self.folder / "changing.tst"
        cases = (
            (b"junk", "cannot load the tileset: not a Brackenfold tileset: the file holds 4 bytes"),
            (fixtures.picture("Type6").data, "changed since it was opened: now 288 x 32"),
        )
        for replacement, words in cases:
            with self.subTest(words=words):
                path.write_bytes(fixtures.picture("OneTile").data)
                with Image.open(path) as image:
                    path.write_bytes(replacement)  # the same file, rewritten
                    with self.assertRaises(OSError) as raised:
                        image.load()
                    self.assertIn(words, str(raised.exception))

    def test_the_golden_pairs_open_as_their_pngs(self):
        for path in fixtures.golden_pairs():
            with self.subTest(pair=path.stem):
                with Image.open(path) as image, Image.open(path.with_suffix(".png")) as png:
                    self.assertEqual(image.format, "TST")
                    self.assertTrue(image.tobytes() == png.convert("RGBA").tobytes())

    def test_a_loaded_tileset_is_an_ordinary_image(self):
        picture = fixtures.picture("NineSmallTiles")
        with Image.open(picture.tileset) as image:
            image.putpixel((0, 0), (1, 2, 3, 255))
            self.assertEqual(image.getpixel((0, 0)), (1, 2, 3, 255))
            self.assertEqual(image.convert("RGB").mode, "RGB")
            self.assertEqual(image.resize((10, 10)).size, (10, 10))
        with Image.open(picture.tileset) as again:
            self.assertTrue(again.tobytes() == picture.rgba, "the file changed")

    def test_other_formats_open_as_before(self):
        picture = Image.new("RGB", (5, 4), (200, 100, 50))
        for name in ("PNG", "TGA", "BMP"):
            with self.subTest(format=name):
                file = io.BytesIO()
                picture.save(file, format=name)
                with Image.open(file) as image:
                    self.assertEqual(image.format, name)
                    self.assertEqual(image.size, (5, 4))

    def test_what_is_no_tileset_is_not_identified(self):
        for case in fixtures.malformed():
            with self.subTest(file=case.name):
                with self.assertRaises(Image.UnidentifiedImageError):
                    Image.open(io.BytesIO(case.tileset.read_bytes()), formats=["TST"])


class Saving(Scratch):
    def test_a_tileset_saved_unchanged_comes_back_byte_for_byte(self):
        complete = [p for p in fixtures.pictures() if p.complete]
        self.assertGreaterEqual(len(complete), 5)
        for picture in complete:
            with self.subTest(picture=picture.name):
                with Image.open(picture.tileset) as image:
                    path = self.folder / "again.tst"
                    image.save(path)
                    self.assertEqual(path.read_bytes(), picture.data)
                    file = io.BytesIO()
                    image.save(file, format="TST")
                    self.assertEqual(file.getvalue(), picture.data)

    def test_options_give_the_type_and_count(self):
        # 288 x 32 pixels: nine 32-pixel tiles, or 10 to 18 16-pixel ones.
        with Image.open(io.BytesIO(fixtures.collision_tileset())) as image:
            file = io.BytesIO()
            image.save(file, format="TST", tile_type=2, tile_count=17)
            saved = tst.decode(file.getvalue())
            self.assertEqual((saved.tile_type, saved.tile_count), (2, 17))
            self.assertTrue(saved.pixels == image.tobytes())
            with self.assertRaises(tst.TilesetError) as raised:
                image.save(io.BytesIO(), format="TST", tile_type=2, tile_count=5)
            self.assertEqual(raised.exception.code, "SIZE_MISMATCH")

    def test_pictures_that_never_were_tilesets(self):
        half = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
        half.paste((250, 120, 10, 128), (0, 0, 16, 32))
        indexed = Image.new("P", (16, 16), 3)
        indexed.putpalette([0, 0, 0] * 3 + [40, 50, 60] + [70, 80, 90] * 252)
        indexed.putpixel((1, 0), 4)
        indexed.info["transparency"] = 3
        cases = {
            "RGB": (Image.new("RGB", (64, 32), (9, 8, 7)), {}, (9, 8, 7, 255), None),
            "P with a transparent index": (indexed, {}, None, (70, 80, 90, 255)),
            "RGBA with an alpha cutoff": (half, {"alpha_cutoff": 100}, (250, 120, 10, 255), None),
        }
        for name, (picture, options, first, second) in cases.items():
            with self.subTest(picture=name):
                file = io.BytesIO()
                picture.save(file, format="TST", **options)
                with Image.open(file) as image:
                    self.assertEqual(image.size, picture.size)
                    if first is None:
                        self.assertEqual(image.getpixel((0, 0))[3], 0)
                    else:
                        self.assertEqual(image.getpixel((0, 0)), first)
                    if second is not None:
                        self.assertEqual(image.getpixel((1, 0)), second)

    def test_a_png_of_a_tileset_with_its_record_makes_the_tileset_again(self):
        # What tst2png writes: the picture, and its type and count as text.
        for picture in (fixtures.picture("HeaderOnly"), fixtures.picture("Type6")):
            with self.subTest(picture=picture.name):
                record = PngImagePlugin.PngInfo()
                record.add_text(tst._native.TILE_TYPE_KEY, str(picture.header["tile_type"]))
                record.add_text(tst._native.TILE_COUNT_KEY, str(picture.header["tile_count"]))
                png = io.BytesIO()
                with Image.open(picture.tileset) as image:
                    image.save(png, format="PNG", pnginfo=record)
                with Image.open(png) as image:
                    made = io.BytesIO()
                    image.save(made, format="TST")
                again = tst.decode(made.getvalue())
                self.assertEqual(again.tile_count, picture.header["tile_count"])
                self.assertEqual(again.tile_type, picture.header["tile_type"])
                self.assertTrue(again.pixels == picture.rgba)

    def test_what_a_picture_records_is_read_by_the_cores_rule(self):
        # The picture of ten 16-pixel tiles, 288 x 32 (its size also fits
        # nine 32-pixel tiles), recording its type and count as tst2png's PNG
        # does (text), or as Pillow's info after opening a tileset.
        source = fixtures.picture("TenSmallTilesEighteenARow")
        type_range = ", not a tile type from 1 to 6"
        count_range = ", not a tile count from 1 to 32767"
        png_type, png_count = "the PNG's tile-type text is ", "the PNG's tile-count text is "
        cases = [
            *[
                ({"tile-type": text}, {}, {}, "BAD_TILE_TYPE", f'{png_type}"{shown}"{type_range}')
                for text, shown in (
                    ("abc", "abc"), ("1.5", "1.5"), ("0x1", "0x1"), ("99999999999", "99999999999"),
                    ("-1", "-1"), ("7", "7"), (" 2", " 2"), ("+2", "+2"), ("1_0", "1_0"),
                    ("\u0662", "??"),  # an Arabic-Indic 2, two bytes in UTF-8
                )
            ],
            ({"tile-type": "2", "tile-count": "-4"}, {}, {}, "BAD_TILE_COUNT",
             f'{png_count}"-4"{count_range}'),
            ({}, {"tile_type": 7}, {}, "BAD_TILE_TYPE",
             f"the picture's tile_type info is 7{type_range}"),
            ({}, {"tile_type": 2**70}, {}, "BAD_TILE_TYPE",
             f"the picture's tile_type info is \"{2**70}\"{type_range}"),
            ({}, {"tile_type": 2.0}, {}, "BAD_TILE_TYPE",
             f"the picture's tile_type info is \"2.0\"{type_range}"),
            ({}, {"tile_count": 99999999999}, {}, "BAD_TILE_COUNT",
             f"the picture's tile_count info is 99999999999{count_range}"),
            # Well-formed records, and how they meet the options.
            ({"tile-type": "2", "tile-count": "12"}, {}, {}, (2, 12), None),
            ({}, {"tile_type": 2, "tile_count": 12}, {}, (2, 12), None),
            ({"tile-count": "17"}, {}, {"tile_type": 2}, (2, 17),
             "a count recorded without a type applies to the type given"),
            ({"tile-type": "abc", "tile-count": "-4"}, {}, {"tile_type": 2}, (2, 10),
             "a record the option overrides is not read, nor its count"),
            ({}, {"tile_type": "abc"}, {"tile_type": 2, "tile_count": 11}, (2, 11),
             "records the options override are not read"),
        ]
        for texts, info, options, expected, words in cases:
            with self.subTest(texts=texts, info=info, options=options):
                with Image.open(source.tileset) as tileset:
                    tileset.load()
                    if texts:  # a PNG with the text, opened again
                        record = PngImagePlugin.PngInfo()
                        for key, value in texts.items():
                            record.add_text(key, value)
                        png = io.BytesIO()
                        tileset.save(png, format="PNG", pnginfo=record)
                        image = Image.open(png)
                        self.assertEqual({k: image.info[k] for k in texts}, texts)
                    else:
                        image = tileset.copy()
                        image.info.update(info)
                file = io.BytesIO()
                if isinstance(expected, tuple):
                    image.save(file, format="TST", **options)
                    saved = tst.decode(file.getvalue())
                    self.assertEqual((saved.tile_type, saved.tile_count), expected, words)
                    self.assertTrue(saved.pixels == source.rgba)
                    continue
                with self.assertRaises(tst.TilesetError) as raised:
                    image.save(file, format="TST", **options)
                self.assertEqual(raised.exception.code, expected)
                self.assertIn(words, str(raised.exception))
                self.assertEqual(file.getvalue(), b"", "a refused save wrote something")

    def test_options_are_ints_and_out_of_range_ones_are_refused(self):
        with Image.open(fixtures.picture("OneTile").tileset) as image:
            for options, code, words in (
                ({"tile_type": 9}, "BAD_TILE_TYPE", "there is no tile type 9"),
                ({"tile_type": 2**70}, "BAD_TILE_TYPE", f'tile_type is "{2**70}", not a tile type'),
                ({"tile_count": -(2**70)}, "BAD_TILE_COUNT", f'tile_count is "{-(2**70)}", not'),
                ({"tile_count": 40000}, "BAD_TILE_COUNT", "not 40000"),
            ):
                with self.subTest(options=options):
                    with self.assertRaises(tst.TilesetError) as raised:
                        image.save(io.BytesIO(), format="TST", **options)
                    self.assertEqual(raised.exception.code, code)
                    self.assertIn(words, str(raised.exception))
            for options, words in (
                ({"tile_type": "2"}, "tile_type must be an int or None, not str"),
                ({"tile_count": 1.0}, "tile_count must be an int or None, not float"),
            ):
                with self.subTest(options=options):
                    with self.assertRaises(TypeError) as raised:
                        image.save(io.BytesIO(), format="TST", **options)
                    self.assertIn(words, str(raised.exception))

    def test_a_refused_picture_writes_nothing(self):
        with Image.open(fixtures.picture("OneTile").tileset) as image:
            image.load()
            image.putpixel((3, 4), (10, 20, 30, 128))
            new = self.folder / "refused.tst"
            with self.assertRaises(ValueError) as raised:
                image.save(new)
            self.assertIsInstance(raised.exception, tst.TilesetError)
            self.assertEqual(raised.exception.code, "PARTIAL_ALPHA")
            self.assertIn("the pixel at (3, 4) has alpha 128", str(raised.exception))
            self.assertFalse(new.exists(), "a refused save left a file")
            file = io.BytesIO(b"kept")
            file.seek(4)
            with self.assertRaises(tst.TilesetError):
                image.save(file, format="TST")
            self.assertEqual((file.getvalue(), file.tell()), (b"kept", 4))


class Registration(unittest.TestCase):
    def test_extension_mime_type_and_format(self):
        self.assertEqual(Image.registered_extensions()[".tst"], "TST")
        self.assertEqual(Image.MIME["TST"], "image/x-brackenfold-tileset")
        self.assertIs(Image.OPEN["TST"][0], plugin.TstImageFile)
        self.assertIn("TST", Image.SAVE)
        with Image.open(fixtures.picture("OneTile").tileset) as image:
            self.assertEqual(image.get_format_mimetype(), "image/x-brackenfold-tileset")

    def test_registering_again_changes_nothing(self):
        Image.init()
        before = list(Image.ID)
        plugin.register()
        plugin.register()
        self.assertEqual(Image.ID, before)
        self.assertEqual(Image.ID.count("TST"), 1)
        self.assertLess(Image.ID.index("TST"), Image.ID.index("TGA"))


# Each case in a Python of its own: Pillow's registry is the process's.
COLLISION_CASE = textwrap.dedent(
    """
    import json, sys
    from PIL import Image
    order, path = sys.argv[1], sys.argv[2]
    if order == "plug-in, then Image.init()":
        import brackenfold_tileset.pillow
        Image.init()
    elif order == "Image.init(), then plug-in":
        Image.init()
        import brackenfold_tileset.pillow
    elif order == "plug-in alone":
        import brackenfold_tileset.pillow
    else:  # Pillow alone: the file must be one TGA's reader takes
        Image.init()
    seen = {}
    for formats in (None, ["TST"]):
        try:
            with Image.open(path, formats=formats) as image:
                if image.format == "TST":
                    image.load()
                seen[str(formats)] = [image.format, list(image.size)]
        except Exception as error:
            seen[str(formats)] = [type(error).__name__]
    print(json.dumps(seen))
    """
)


class TgaCollision(Scratch):
    def opened(self, order):
        path = self.folder / "collision.tst"
        path.write_bytes(fixtures.collision_tileset())
        done = subprocess.run(
            [sys.executable, "-c", COLLISION_CASE, order, str(path)],
            capture_output=True,
            text=True,
            check=True,
        )
        return json.loads(done.stdout)

    def test_pillow_alone_takes_the_file_for_a_tga(self):
        seen = self.opened("Pillow alone")
        self.assertEqual(seen["None"], ["TGA", [6168, 6168]])

    def test_a_tileset_opens_as_tst_whatever_was_loaded_first(self):
        for order in ("plug-in, then Image.init()", "Image.init(), then plug-in", "plug-in alone"):
            with self.subTest(order=order):
                seen = self.opened(order)
                self.assertEqual(seen["None"], ["TST", [288, 32]])
                self.assertEqual(seen["['TST']"], ["TST", [288, 32]])


if __name__ == "__main__":
    unittest.main()
