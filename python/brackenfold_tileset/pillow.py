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
from typing import IO, Any, Dict, Optional, Tuple

from PIL import Image, ImageFile

from . import _native
from ._native import TilesetError

__all__ = ["FORMAT", "TstImageFile", "register"]

FORMAT = "TST"  # Pillow's name for the format: im.format, save(format=...)
# The info keys of an opened tileset's type and count.
_TYPE_INFO, _COUNT_INFO = "tile_type", "tile_count"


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
        self.info[_TYPE_INFO] = tile_type
        self.info[_COUNT_INFO] = tile_count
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


def _recorded(info: Dict[Any, Any], info_key: str, text_key: str) -> Optional[Tuple[str, Any]]:
    """What a picture records of the tileset it was, as it is, with the
    words that name it: Pillow's info key when Pillow read the tileset, else
    the converters' text when it was a PNG of one; None for nothing. The
    core reads the value, and refuses one it uses that it cannot read."""
    if info_key in info:
        return (f"the picture's {info_key} info", info[info_key])
    if text_key in info:
        return (f"the PNG's {text_key} text", info[text_key])
    return None


def _save(im: Image.Image, fp: IO[bytes], filename: Any) -> None:
    # The whole file is made before a byte is written: a picture the encoder
    # refuses writes nothing.
    picture = im if im.mode == "RGBA" else im.convert("RGBA")
    options = im.encoderinfo
    # The options as given (an int, or None; the extension refuses any other
    # kind), the type and count asked for, which override what is recorded.
    data = _native.encode(
        picture.tobytes(),
        picture.width,
        picture.height,
        options.get("tile_type"),
        options.get("tile_count"),
        options.get("alpha_cutoff", 0),
        _recorded(im.info, _TYPE_INFO, _native.TILE_TYPE_KEY),
        _recorded(im.info, _COUNT_INFO, _native.TILE_COUNT_KEY),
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
