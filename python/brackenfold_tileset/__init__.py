"""Brackenfold tilesets (``.tst``) as RGBA pictures, and pictures as tilesets.

The project's C++ core, compiled into this package: ``decode`` gives a
tileset file's picture as the plug-in's lines give it, ``encode`` makes a
tileset file of a picture, ``read_info`` reads the header alone. Every call
releases the GIL while the core works. ``import brackenfold_tileset.pillow``
lets Pillow open and save tilesets.
"""

from __future__ import annotations

from typing import Optional, Union

from . import _native
from ._native import TilesetError

__all__ = ["Tileset", "TilesetError", "TilesetInfo", "decode", "encode", "read_info"]
__version__: str = _native.VERSION

# What ``decode`` and ``encode`` take: bytes, bytearray, memoryview,
# array.array, a numpy array, mmap... Bytes and bytearrays are read where
# they are; other kinds are copied once first.
BytesLike = Union[bytes, bytearray, memoryview]


class TilesetInfo:
    """A tileset's picture as its header lays it out: ``width`` and ``height``
    in pixels, ``tile_size`` (32 or 16), ``tile_type`` (1 to 6) and
    ``tile_count``."""

    __slots__ = ("width", "height", "tile_size", "tile_type", "tile_count")

    def __init__(self, width: int, height: int, tile_size: int, tile_type: int, tile_count: int):
        self.width = width
        self.height = height
        self.tile_size = tile_size
        self.tile_type = tile_type
        self.tile_count = tile_count

    def __repr__(self) -> str:
        return (
            f"<{type(self).__name__} {self.width} x {self.height}: "
            f"{self.tile_count} tiles of type {self.tile_type}>"
        )


class Tileset(TilesetInfo):
    """A tileset's picture: its facts, and ``pixels``, a ``bytearray`` of
    ``width * height`` pixels of four bytes (R, G, B, A), line after line from
    the top. The key colour and the empty tile places are transparent (alpha
    0), every other pixel opaque. ``memoryview(t.pixels)`` and
    ``numpy.frombuffer(t.pixels, numpy.uint8).reshape(t.height, t.width, 4)``
    view it without a copy."""

    __slots__ = ("pixels",)

    def __init__(
        self,
        width: int,
        height: int,
        tile_size: int,
        tile_type: int,
        tile_count: int,
        pixels: bytearray,
    ):
        super().__init__(width, height, tile_size, tile_type, tile_count)
        self.pixels = pixels


def read_info(data: BytesLike) -> TilesetInfo:
    """The facts of the tileset whose file begins with ``data``; only the
    header is read. Raises ``TilesetError`` when it is no tileset."""
    return TilesetInfo(*_native.read_info(data)[:5])


def decode(data: BytesLike) -> Tileset:
    """The picture of the tileset file ``data`` (any bytes-like object). A
    file that ends early shows what it holds, the rest transparent. Raises
    ``TilesetError`` (a ``ValueError``) when ``data`` is no tileset,
    ``TypeError`` when it is not bytes-like, ``MemoryError`` when the picture
    does not fit in memory."""
    return Tileset(*_native.decode(data))


def encode(
    pixels: BytesLike,
    width: int,
    height: int,
    tile_type: Optional[int] = None,
    tile_count: Optional[int] = None,
    alpha_cutoff: int = 0,
) -> bytes:
    """The tileset file of a ``width`` x ``height`` picture of RGBA
    ``pixels`` (4 bytes a pixel, line after line; any bytes-like object).

    ``tile_type`` (1 to 6) and ``tile_count`` (1 to 32,767) are chosen from
    the picture when None or 0: the type from its size, the count to hold its
    last opaque tile place. Pixels must be opaque (alpha 255) or transparent
    (0), unless ``alpha_cutoff`` (1 to 255) makes alpha at or above it opaque
    and below it transparent. A picture ``decode`` gave, encoded with its
    type and count, gives a complete file back byte for byte.

    Raises ``TilesetError`` with the reason when the picture cannot be a
    tileset or the type or count is out of range, ``TypeError`` for an
    argument of the wrong kind (the type and count are ints or None),
    ``ValueError`` when ``pixels`` hold another number of bytes than the size
    takes. A ``bytearray`` another thread changes meanwhile gives the file of
    the pixels as they were read, or the refusal of one of them."""
    return _native.encode(pixels, width, height, tile_type, tile_count, alpha_cutoff, None, None)
