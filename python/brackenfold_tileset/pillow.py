"""Brackenfold tilesets in Pillow: ``import brackenfold_tileset.pillow``.

Importing this module registers the format ``TST`` with Pillow, so that
``Image.open`` opens tilesets by their content, whatever their name, as RGBA
pictures (reading the header on opening, the pixels on ``load()``), and
``im.save("x.tst")`` or ``im.save(f, format="TST", tile_type=..., tile_count=...,
alpha_cutoff=...)`` writes them. An opened tileset records its type and count
in ``im.info["tile_type"]`` and ``im.info["tile_count"]``, and saving it
unchanged gives the file back byte for byte. ``register()`` registers it
again, changing nothing if it is registered.
"""

from __future__ import annotations

import io
import os
import stat
from typing import IO, Any, Dict, Optional

from PIL import Image, ImageFile

from . import _native
from ._native import TilesetError

__all__ = ["FORMAT", "TstImageFile", "register"]

FORMAT = "TST"  # Pillow's name for the format: im.format, save(format=...)


def _accept(prefix: bytes) -> bool:
    try:
        _native.read_info(prefix)
    except TilesetError:
        return False
    return True


def _set_mode(image: Image.Image, mode: str) -> None:
    # Pillow 10.1 made `mode` a property over `_mode`; before, it is set as is.
    if isinstance(getattr(type(image), "mode", None), property):
        image._mode = mode
    else:
        image.mode = mode


class TstImageFile(ImageFile.ImageFile):
    """A tileset opened by Pillow: mode RGBA, its picture read on load()."""

    format = FORMAT
    format_description = _native.FORMAT_LABEL

    def _open(self) -> None:
        try:
            facts = _native.read_info(self.fp.read(_native.HEADER_SIZE))
        except TilesetError as error:
            raise SyntaxError(str(error)) from error
        width, height, _, tile_type, tile_count, self._tileset_bytes = facts
        self._size = (width, height)
        _set_mode(self, "RGBA")
        self.info["tile_type"] = tile_type
        self.info["tile_count"] = tile_count
        self.info["dpi"] = (_native.DPI, _native.DPI)
        self.tile = []  # no tiles for Pillow's decoders: load() decodes
        self._tileset_pending = True

    def load(self) -> Any:
        if self._tileset_pending:
            self._load_tileset()
            self._tileset_pending = False
        return Image.Image.load(self)

    def _load_tileset(self) -> None:
        # The core decodes straight into one bytearray, which becomes the
        # image's memory. A file on disk is read by the core from its
        # descriptor, a strip at a time; any other file object gives the
        # bytes the picture can use, and no more.
        try:
            if _is_os_file(self.fp):
                facts = _native.decode_descriptor(self.fp.fileno())
            else:
                self.fp.seek(0)
                facts = _native.decode(self.fp.read(self._tileset_bytes))
        except TilesetError as error:
            raise OSError(f"cannot load the tileset: {error}") from error
        width, height, _, _, _, pixels = facts
        if (width, height) != self.size:
            raise OSError(f"the tileset changed since it was opened: now {width} x {height}")
        self.im = Image.frombuffer("RGBA", self.size, pixels, "raw", "RGBA", 0, 1).im
        self.readonly = 0  # the pixels are the image's own
        if self._exclusive_fp and self._close_exclusive_fp_after_loading:
            self.fp.close()
        self.fp = None


def _is_os_file(fp: Any) -> bool:
    """Whether ``fp`` reads a regular file straight from its descriptor, from
    the descriptor's start (a compressed file's object, say, does not)."""
    raw = fp.raw if isinstance(fp, io.BufferedReader) else fp
    if not isinstance(raw, io.FileIO) or raw.closed:
        return False
    try:
        return stat.S_ISREG(os.fstat(raw.fileno()).st_mode)
    except OSError:
        return False


def _recorded(info: Dict[Any, Any], *keys: str) -> int:
    """The tile type or count a picture records under the first of ``keys``
    it has (an int, or text as a PNG keeps it), or 0 for none."""
    for key in keys:
        value = info.get(key)
        if isinstance(value, (str, bytes)):
            try:
                value = int(value)
            except ValueError:
                continue
        if isinstance(value, int) and -(2**31) <= value < 2**31:
            return value
    return 0


def _save(im: Image.Image, fp: IO[bytes], filename: Any) -> None:
    # The whole file is made before a byte is written: a picture the encoder
    # refuses writes nothing.
    picture = im if im.mode == "RGBA" else im.convert("RGBA")
    options = im.encoderinfo
    tile_type: Optional[int] = options.get("tile_type")
    tile_count: Optional[int] = options.get("tile_count")
    data = _native.encode(
        picture.tobytes(),
        picture.width,
        picture.height,
        tile_type,
        tile_count,
        options.get("alpha_cutoff", 0),
        # What it records of a tileset it was read from: these keys when
        # Pillow read it, the converters' keys when it was a PNG of one.
        _recorded(im.info, "tile_type", _native.TILE_TYPE_KEY),
        _recorded(im.info, "tile_count", _native.TILE_COUNT_KEY),
    )
    fp.write(data)


def _put_in_order() -> None:
    # Pillow tries the formats in the order of Image.ID, and one registered
    # without an accept function is tried on any file. TGA has no signature
    # and is one of them, and its reader takes many tileset headers (a valid
    # tileset opens as a 6168 x 6168 TGA): so TST, listed once, is tried
    # before the first such format, whether Pillow's plug-ins were loaded
    # before or after. Where it is already, it stays.
    others = [name for name in Image.ID if name != FORMAT]
    was = sum(1 for name in Image.ID[: Image.ID.index(FORMAT)] if name != FORMAT)
    unchecked = next(
        (at for at, name in enumerate(others) if Image.OPEN.get(name, (None, None))[1] is None),
        len(others),
    )
    others.insert(min(was, unchecked), FORMAT)
    Image.ID[:] = others


def register() -> None:
    """Registers the format with Pillow; importing this module does it, and
    registering again changes nothing."""
    Image.register_open(FORMAT, TstImageFile, _accept)
    _put_in_order()
    Image.register_save(FORMAT, _save)
    Image.register_extension(FORMAT, "." + _native.EXTENSION)
    Image.register_mime(FORMAT, _native.MIME_TYPE)


register()
