# The pictures of GIMP's export test, made from a tileset's picture (a PNG
# that tst2png wrote, 288 pixels wide):
#   - TYPE2.png: its top 16 pixel rows on a transparent 288 x 32 picture,
#     which tiles of 32 pixels (type 1, the choice offered) and tiles of 16
#     pixels (type 2, the one typed) both fit;
#   - HALF.png: the picture with the pixel at (3, 2) half transparent, which
#     no tileset can keep.
#   python3 gimp_pictures.py PICTURE.png TYPE2.png HALF.png
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402

picture = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1]).add_alpha(False, 0, 0, 0)

strip = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, True, 8, 288, 32)
strip.fill(0)
picture.copy_area(0, 0, 288, 16, strip, 0, 0)
strip.savev(sys.argv[2], "png", [], [])

pixels = bytearray(picture.get_pixels())
pixels[2 * picture.get_rowstride() + 3 * 4 + 3] = 128
half = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(bytes(pixels)), GdkPixbuf.Colorspace.RGB,
                                       True, 8, picture.get_width(), picture.get_height(),
                                       picture.get_rowstride())
half.savev(sys.argv[3], "png", [], [])
