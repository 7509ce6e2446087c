# Run by gimp-console-3.0's python-fu-eval batch interpreter (see
# scripts/gimp_check.sh): GIMP 3 loads every fixture through the installed
# file plug-in, by extension and by content, and exports it again. Each
# loaded picture must equal the plug-in's lines; each complete file must
# export byte for byte; each malformed file, and a picture that cannot be a
# tileset, must fail with the reason. The verdict goes to TST_GIMP_RESULT.
import json
import os
import shutil

import gi

gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
from gi.repository import Gegl, Gimp, Gio  # noqa: E402

fixtures = os.environ["TST_FIXTURES"]
work = os.path.join(fixtures, "gimp")
os.makedirs(work, exist_ok=True)
index = json.load(open(os.path.join(fixtures, "fixtures.json")))
failures = []


def load(path):
    """The image GIMP loads, or the reason it gives for loading none."""
    image = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(path))
    return image, (Gimp.get_pdb().get_last_error() if image is None else "")


def export(image, path):
    """Whether GIMP exported the image, and the reason when it did not."""
    done = Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, Gio.File.new_for_path(path), None)
    return done, ("" if done else Gimp.get_pdb().get_last_error())


def pixels(image):
    layer = image.get_layers()[0]
    width, height = layer.get_width(), layer.get_height()
    buffer = layer.get_buffer()
    data = buffer.get(Gegl.Rectangle.new(0, 0, width, height), 1.0, "R'G'B'A u8",
                      Gegl.AbyssPolicy.NONE)
    return width, height, bytes(data)


def complete(data):
    """Whether a tileset file holds exactly the tiles its header counts."""
    count = int.from_bytes(data[2:4], "little", signed=True)
    size = 32 if int.from_bytes(data[4:6], "little") % 2 == 1 else 16
    return len(data) == 6 + count * size * size * 3


for picture in index["pictures"]:
    name = picture["name"]
    expected = open(os.path.join(fixtures, name + ".rgba"), "rb").read()
    for suffix in (".tst", ".dat"):
        path = os.path.join(work, name + suffix)
        shutil.copyfile(picture["tileset"], path)
        image, why = load(path)
        if image is None:
            failures.append(name + suffix + ": not loaded: " + why)
            continue
        if pixels(image) != (picture["width"], picture["height"], expected):
            failures.append(name + suffix + ": not the plug-in's picture")
        if suffix == ".tst":
            out = os.path.join(work, name + "-exported.tst")
            done, why = export(image, out)
            if not done:
                failures.append(name + ": not exported: " + why)
                continue
            original = open(picture["tileset"], "rb").read()
            again = open(out, "rb").read()
            if complete(original) and again != original:
                failures.append(name + ": exported, not byte for byte")
            reloaded, why = load(out)
            if reloaded is None or pixels(reloaded)[2] != expected:
                failures.append(name + ": exported, not the same picture")
            if reloaded is not None:
                reloaded.delete()
        if name == "NineSmallTiles" and suffix == ".tst":
            partial = image
        else:
            image.delete()

for bad in index["malformed"]:
    path = os.path.join(work, bad["name"] + ".tst")
    shutil.copyfile(bad["tileset"], path)
    image, why = load(path)
    if image is not None:
        failures.append(bad["name"] + ": GIMP loaded it")
    elif bad["reason"] not in why:
        failures.append(bad["name"] + ": the error does not say " + bad["reason"] + ": " + why)

# A picture that cannot be a tileset: a pixel half transparent.
layer = partial.get_layers()[0]
layer.set_pixel(3, 2, Gegl.Color.new("rgba(0.2, 0.4, 0.6, 0.5)"))
done, why = export(partial, os.path.join(work, "refused.tst"))
if done:
    failures.append("a half-transparent pixel was exported")
elif "the pixel at (3, 2) has alpha" not in why:
    failures.append("the refusal does not name the pixel: " + why)
elif os.path.exists(os.path.join(work, "refused.tst")):
    failures.append("the refused export left a file")
partial.delete()

# The image's record (the parasite its load attached) read by the core's one
# rule: a value that is no tile type or count refuses the export, naming
# the parasite; a count recorded without a type applies to the type given.
def tiles_image(record):
    """A 288 x 32 opaque picture, with `record` as its parasite's text."""
    image = Gimp.Image.new(288, 32, Gimp.ImageBaseType.RGB)
    layer = Gimp.Layer.new(image, "tiles", 288, 32, Gimp.ImageType.RGBA_IMAGE, 100,
                           Gimp.LayerMode.NORMAL)
    image.insert_layer(layer, None, 0)
    Gimp.context_set_foreground(Gegl.Color.new("rgb(0.2, 0.4, 0.6)"))
    layer.fill(Gimp.FillType.FOREGROUND)
    image.attach_parasite(Gimp.Parasite.new("brackenfold-tileset", Gimp.PARASITE_PERSISTENT,
                                            list(record.encode() + b"\0")))
    return image


def export_with(image, path, tile_type):
    """Exports through the procedure itself, with its tile-type argument."""
    procedure = Gimp.get_pdb().lookup_procedure("file-brackenfold-tileset-export")
    config = procedure.create_config()
    config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
    config.set_property("image", image)
    config.set_property("file", Gio.File.new_for_path(path))
    config.set_property("tile-type", tile_type)
    values = procedure.run(config)
    return values.index(0) == Gimp.PDBStatusType.SUCCESS, values


def header(path):
    data = open(path, "rb").read(6)
    return (int.from_bytes(data[4:6], "little"), int.from_bytes(data[2:4], "little"))


origin = "in the image's parasite brackenfold-tileset is "
for record, reason in (
        ("tile-type=9 tile-count=1", "the tile-type " + origin + '"9", not a tile type'),
        ("tile-type=abc tile-count=14", "the tile-type " + origin + '"abc", not a tile type'),
        ("tile-type=2 tile-count=-4", "the tile-count " + origin + '"-4", not a tile count'),
        ("tile-type=0", "the tile-type " + origin + '"0", not a tile type')):
    image = tiles_image(record)
    out = os.path.join(work, "record-refused.tst")
    done, why = export(image, out)
    if done:
        failures.append("the record '%s' was exported" % record)
    elif reason not in why:
        failures.append("the refusal of '%s' does not say %s: %s" % (record, reason, why))
    image.delete()
for record, tile_type, expected in (("tile-type=2 tile-count=17", 0, (2, 17)),
                                    ("tile-count=17", 2, (2, 17)),
                                    ("tile-type=abc tile-count=17", 1, (1, 9))):
    image = tiles_image(record)
    out = os.path.join(work, "record.tst")
    done, _ = export_with(image, out, tile_type)
    if not done:
        failures.append("the record '%s' was not exported: %s" %
                        (record, Gimp.get_pdb().get_last_error()))
    elif header(out) != expected:
        failures.append("the record '%s' made type %d, %d tiles" % ((record,) + header(out)))
    image.delete()

with open(os.environ["TST_GIMP_RESULT"], "w") as result:
    result.write("\n".join(failures) if failures else "ok")
