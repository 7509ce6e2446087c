"""The Kaitai Struct description (docs/brackenfold_tileset.ksy), compiled to
Python, against the core and the plug-in on every file given:

- a file the core refuses, the description refuses too, at the same field
  (a header cut short, the version, the tile type, the tile count);
- for a tileset, its header fields, tile size, picture size and complete
  length are the core's, and the picture drawn from the description's list
  of tiles (and the cut tile, its missing bytes the key colour's) is the
  plug-in's picture, pixel for pixel.

    python3 kaitai_test.py PARSER_FOLDER CORE_VIEWS.jsonl
(CORE_VIEWS: describe_tilesets's lines, one a file.)
"""
import json
import sys
from io import BytesIO

import kaitaistruct
from kaitaistruct import KaitaiStream

KEY = bytes([0, 1, 2])


def refusal(error):
    """The core's code for where the description stopped reading."""
    if isinstance(error, EOFError):
        return "TOO_SHORT"
    if isinstance(error, kaitaistruct.ValidationFailedError):
        field = {"/types/header/seq/0": "BAD_VERSION", "/types/header/seq/2": "BAD_TILE_TYPE",
                 "/types/header/seq/3": "BAD_TILE_COUNT"}
        return field.get(error.src_path, "validation at " + error.src_path)
    return f"{type(error).__name__}: {error}"


def draw(parsed, tile_class):
    """The picture a reader of the description draws: every listed tile (and
    the cut one, completed with the key's bytes) in its place, the places the
    file holds nothing for transparent."""
    width, height = parsed.picture_width, parsed.picture_height
    size, per_row = parsed.header.tile_size, parsed.tiles_per_row
    picture = bytearray(KEY + b"\0") * (width * height)
    tiles = list(parsed.tiles)
    if parsed.cut_tile:
        cut = parsed.cut_tile
        missing = bytes(KEY[p % 3] for p in range(len(cut), parsed.header.tile_bytes))
        tiles.append(tile_class(size, KaitaiStream(BytesIO(cut + missing))))
    shown = 0
    for k, tile in enumerate(tiles):
        top, left = k // per_row * size, k % per_row * size
        if top >= height:
            continue  # a long file's tile past the picture's last row
        shown += 1
        for x, column in enumerate(tile.columns):
            for y, pixel in enumerate(column.pixels):
                at = 4 * ((top + y) * width + left + x)
                alpha = 0 if pixel.is_transparent else 255
                picture[at:at + 4] = bytes([pixel.red, pixel.green, pixel.blue, alpha])
    return bytes(picture), shown


def check(core, parser, failures):
    """Holds the description against one file's core view; returns what was
    compared: (tilesets, refusals, whole tiles listed, cut tiles, tiles drawn)."""
    name = core["file"]
    with open(name, "rb") as f:
        data = f.read()
    try:
        parsed = parser.BrackenfoldTileset.from_bytes(data)
    except Exception as error:  # the description's refusal, to compare
        if core["code"] != refusal(error):
            failures.append(f"{name}: the description refuses it ({refusal(error)}), "
                            f"the core says {core['code']}")
        elif "picture" in core:
            failures.append(f"{name}: the plug-in shows a file the core refuses")
        return 0, 1, 0, 0, 0
    if core["code"] != "OK":
        failures.append(f"{name}: the description reads a file the core refuses ({core['code']})")
        return 0, 0, 0, 0, 0

    h = parsed.header
    size = len(data)
    described = {
        "version": h.version, "tile_count": h.tile_count, "tile_type": h.tile_type,
        "tile_size": h.tile_size, "width": parsed.picture_width,
        "height": parsed.picture_height, "complete_bytes": parsed.complete_size,
        "picture_width": parsed.picture_width, "picture_height": parsed.picture_height,
    }
    for field, value in described.items():
        if core.get(field) != value:
            failures.append(f"{name}: {field} is {value} in the description, "
                            f"{core.get(field)} in the core and the plug-in")
    whole = (size - 6) // h.tile_bytes
    if len(parsed.tiles) != whole or parsed.tiles_held != min(whole, h.tile_count):
        failures.append(f"{name}: {len(parsed.tiles)} tiles listed, {parsed.tiles_held} held; "
                        f"the file holds {whole} whole tiles")
    if len(parsed.cut_tile) != (size - 6) % h.tile_bytes:
        failures.append(f"{name}: the cut tile's {len(parsed.cut_tile)} bytes")
    complete = core["complete_bytes"]
    if parsed.is_complete != (size >= complete) or parsed.extra_bytes != max(0, size - complete):
        failures.append(f"{name}: complete {parsed.is_complete}, {parsed.extra_bytes} extra "
                        f"bytes, for {size} bytes of which a complete file has {complete}")
    if "picture" not in core:
        failures.append(f"{name}: the plug-in refuses a file the core reads")
        return 1, 0, len(parsed.tiles), int(bool(parsed.cut_tile)), 0
    with open(core["picture"], "rb") as f:
        expected = f.read()
    picture, shown = draw(parsed, parser.BrackenfoldTileset.Tile)
    if len(picture) != len(expected):
        failures.append(f"{name}: the description's picture has {len(picture) // 4} pixels, "
                        f"the plug-in's {len(expected) // 4}")
    elif picture != expected:
        first = next(i for i in range(min(len(picture), len(expected)))
                     if picture[i] != expected[i]) // 4
        width = parsed.picture_width
        failures.append(f"{name}: the picture drawn from the description's tiles differs from "
                        f"the plug-in's, first at ({first % width}, {first // width})")
    return 1, 0, len(parsed.tiles), int(bool(parsed.cut_tile)), shown


def main():
    parser_folder, views = sys.argv[1:3]
    sys.path.insert(0, parser_folder)
    import brackenfold_tileset as parser

    failures = []
    totals = [0, 0, 0, 0, 0]
    with open(views) as f:
        cores = [json.loads(line) for line in f]
    for core in cores:
        totals = [a + b for a, b in zip(totals, check(core, parser, failures))]
    tilesets, refused, listed, cut, drawn = totals
    for failure in failures:
        print("FAIL", failure)
    print(f"kaitai: {len(cores)} files: {tilesets} tilesets whose header fields and geometry "
          f"agree with the core, and whose {listed} whole tiles and {cut} cut ones, {drawn} of "
          f"them in a place of the picture, draw the plug-in's pictures pixel for pixel; "
          f"{refused} files refused at the field the core names")
    return 1 if failures or tilesets + refused != len(cores) else 0


if __name__ == "__main__":
    sys.exit(main())
