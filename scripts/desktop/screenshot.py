# Saves what the X display $DISPLAY shows as a PNG, through GDK, as a
# person's screenshot would. With --expect PICTURE, says too whether the
# screen shows that picture: exit status 3 unless at least half of the
# picture's colours (those of its opaque, not grey pixels) are on the screen,
# as they are where a viewer shows it at its own size.
# With --area X,Y,WIDTH,HEIGHT, only that part of the screen is kept.
#   python3 screenshot.py OUT.png [--expect PICTURE.png | --area X,Y,WIDTH,HEIGHT]
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf  # noqa: E402


def colours(picture, opaque_only):
    """The set of RGB colours of a pixbuf (optionally only opaque, not grey)."""
    data = picture.get_pixels()
    channels, stride = picture.get_n_channels(), picture.get_rowstride()
    found = set()
    for y in range(picture.get_height()):
        line = data[y * stride:y * stride + picture.get_width() * channels]
        for x in range(0, len(line), channels):
            r, g, b = line[x], line[x + 1], line[x + 2]
            if opaque_only and ((channels == 4 and line[x + 3] != 255) or r == g == b):
                continue
            found.add((r, g, b))
    return found


root = Gdk.get_default_root_window()
area = [0, 0, root.get_width(), root.get_height()]
if len(sys.argv) > 3 and sys.argv[2] == "--area":
    area = [int(value) for value in sys.argv[3].split(",")]
screen = Gdk.pixbuf_get_from_window(root, *area)
if screen is None:
    sys.exit("screenshot: the display gave no picture")
screen.savev(sys.argv[1], "png", [], [])
if len(sys.argv) > 3 and sys.argv[2] == "--expect":
    wanted = colours(GdkPixbuf.Pixbuf.new_from_file(sys.argv[3]), True)
    shown = len(wanted & colours(screen, False))
    if shown * 2 < len(wanted):
        print(f"screenshot: {shown} of the picture's {len(wanted)} colours are on the screen")
        sys.exit(3)
