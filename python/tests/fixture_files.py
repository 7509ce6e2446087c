"""The fixtures the Python tests share: the table of tilesets that every
front end is tested on, with the plug-in's lines for each as raw RGBA, and
the malformed files with the words their refusal must hold, as the release
build's export_fixtures writes them (TST_PYTHON_FIXTURES names the folder;
with `Largest`, the largest tileset); and the golden pairs of tests/golden
(TST_PYTHON_GOLDEN), each tileset beside the PNG of its picture."""

import json
import os
import struct
from pathlib import Path
from typing import Dict, List, NamedTuple

FIXTURES = Path(os.environ.get("TST_PYTHON_FIXTURES", "fixtures-not-given"))
GOLDEN = Path(os.environ.get("TST_PYTHON_GOLDEN", "golden-not-given"))


class Picture(NamedTuple):
    name: str
    tileset: Path
    width: int
    height: int

    @property
    def data(self) -> bytes:
        return self.tileset.read_bytes()

    @property
    def rgba(self) -> bytes:
        """The plug-in's lines of the picture, one after another."""
        return (FIXTURES / f"{self.name}.rgba").read_bytes()

    @property
    def header(self) -> Dict[str, int]:
        """The header's fields as the file gives them (the tests' own model)."""
        version, count, kind = struct.unpack("<hhh", self.data[:6])
        return {"version": version, "tile_count": count, "tile_type": kind}

    @property
    def complete(self) -> bool:
        """Whether the file holds exactly the tiles its header counts."""
        header = self.header
        edge = 32 if header["tile_type"] % 2 == 1 else 16
        return len(self.data) == 6 + header["tile_count"] * edge * edge * 3


class Malformed(NamedTuple):
    name: str
    tileset: Path
    reason: str

    @property
    def code(self) -> str:
        """The code a refusal for this reason carries."""
        if "the file holds" in self.reason:
            return "TOO_SHORT"
        if "version" in self.reason:
            return "BAD_VERSION"
        if "tile type" in self.reason:
            return "BAD_TILE_TYPE"
        return "BAD_TILE_COUNT"


def _index() -> dict:
    return json.loads((FIXTURES / "fixtures.json").read_text())


def pictures() -> List[Picture]:
    """The table's pictures, without the largest tileset."""
    return [
        Picture(p["name"], Path(p["tileset"]), p["width"], p["height"])
        for p in _index()["pictures"]
        if p["name"] != "Largest"
    ]


def picture(name: str) -> Picture:
    """The table's picture of that name."""
    (found,) = [p for p in pictures() if p.name == name]
    return found


def largest() -> Picture:
    """The largest tileset: 32767 tiles of 32 pixels, 100 MB."""
    (p,) = [p for p in _index()["pictures"] if p["name"] == "Largest"]
    return Picture(p["name"], Path(p["tileset"]), p["width"], p["height"])


def malformed() -> List[Malformed]:
    return [Malformed(m["name"], Path(m["tileset"]), m["reason"]) for m in _index()["malformed"]]


def golden_pairs() -> List[Path]:
    """The golden tilesets; each has its picture beside it, as PNG."""
    return sorted(GOLDEN.glob("*.tst"))


def collision_tileset() -> bytes:
    """A valid tileset (version 20, 9 tiles of type 1, every pixel byte 24)
    whose header Pillow's TGA reader takes for a 6168 x 6168 TGA."""
    return struct.pack("<hhh", 20, 9, 1) + bytes([24]) * (9 * 32 * 32 * 3)
