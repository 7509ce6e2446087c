"""Has GNOME's thumbnail factory make a tileset's thumbnail, as Nautilus
does, and checks it against the thumbnailer's own PNG of the same size.
   gnome_thumbnail.py TILESET OUTPUT.png EXPECTED.png"""
import os
import sys

import gi

gi.require_version("GnomeDesktop", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib, GnomeDesktop  # noqa: E402

MIME_TYPE = "image/x-brackenfold-tileset"


def pixels(pixbuf):
    """Rows of RGBA bytes, without the rowstride's padding."""
    data = pixbuf.get_pixels()
    width, stride = pixbuf.get_width(), pixbuf.get_rowstride()
    return [data[y * stride:y * stride + 4 * width] for y in range(pixbuf.get_height())]


def main():
    tileset, output, expected_path = sys.argv[1:4]
    factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
    uri = GLib.filename_to_uri(os.path.abspath(tileset))
    mtime = int(os.stat(tileset).st_mtime)
    if not factory.can_thumbnail(uri, MIME_TYPE, mtime):
        sys.exit("gnome thumbnail factory: it has no thumbnailer for " + MIME_TYPE)
    thumbnail = factory.generate_thumbnail(uri, MIME_TYPE, None)
    thumbnail.savev(output, "png", [], [])
    expected = GdkPixbuf.Pixbuf.new_from_file(expected_path)
    size = (thumbnail.get_width(), thumbnail.get_height())
    if size != (expected.get_width(), expected.get_height()):
        sys.exit("gnome thumbnail factory: %d x %d, not %d x %d" %
                 (size + (expected.get_width(), expected.get_height())))
    if not thumbnail.get_has_alpha() or pixels(thumbnail) != pixels(expected):
        sys.exit("gnome thumbnail factory: its thumbnail is not the thumbnailer's")
    print("gnome thumbnail factory: %s -> %d x %d, the thumbnailer's pixels" % ((tileset,) + size))


main()
