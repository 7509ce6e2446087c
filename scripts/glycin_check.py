"""Loads every fixture through glycin itself (libglycin, through GObject
introspection), as GNOME's image viewer does: the installed loader in
glycin's bubblewrap sandbox. Each picture, found by content (named .dat),
must equal the plug-in's lines; each malformed file, named .tst (its header
is no tileset's, so only its name leads glycin to the loader), must fail
with the loader's reason.
   glycin_check.py FIXTURES_DIR   (written by export_fixtures)"""
import json
import os
import shutil
import sys

import gi

gi.require_version("Gly", "1")
from gi.repository import Gio, GLib, Gly  # noqa: E402


def load(path):
    loader = Gly.Loader.new(Gio.File.new_for_path(path))
    # glycin's real sandbox, or no load at all.
    loader.set_sandbox_selector(Gly.SandboxSelector.BWRAP)
    return loader.load()


def rgba(frame):
    """The frame's pixels as tightly packed RGBA lines."""
    data = frame.get_buf_bytes().get_data()
    width, height, stride = frame.get_width(), frame.get_height(), frame.get_stride()
    if frame.get_memory_format() != Gly.MemoryFormat.R8G8B8A8:
        sys.exit("glycin: the frame is %s, not R8G8B8A8" % frame.get_memory_format())
    return b"".join(data[y * stride:y * stride + 4 * width] for y in range(height))


def main():
    fixtures = sys.argv[1]
    index = json.load(open(os.path.join(fixtures, "fixtures.json")))
    work = os.path.join(fixtures, "glycin")
    os.makedirs(work, exist_ok=True)
    failures = []
    checked = 0
    for picture in index["pictures"]:
        path = os.path.join(work, picture["name"] + ".dat")
        shutil.copyfile(picture["tileset"], path)
        frame = load(path).next_frame()
        expected = open(os.path.join(fixtures, picture["name"] + ".rgba"), "rb").read()
        size = (frame.get_width(), frame.get_height())
        if size != (picture["width"], picture["height"]) or rgba(frame) != expected:
            failures.append("%s: %d x %d, not the plug-in's picture" % ((picture["name"],) + size))
        checked += 1
    for bad in index["malformed"]:
        path = os.path.join(work, bad["name"] + ".tst")
        shutil.copyfile(bad["tileset"], path)
        try:
            load(path).next_frame()
            failures.append(bad["name"] + ": glycin loaded it")
        except GLib.Error as error:
            if bad["reason"] not in error.message:
                failures.append("%s: the error does not say '%s': %s" %
                                (bad["name"], bad["reason"], error.message))
        checked += 1
    if failures:
        sys.exit("glycin: " + "\n  ".join(failures))
    print("glycin: %d fixtures through glycin's sandbox, each the plug-in's picture or its "
          "reason" % checked)


main()
