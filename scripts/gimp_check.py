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

with open(os.environ["TST_GIMP_RESULT"], "w") as result:
    result.write("\n".join(failures) if failures else "ok")
