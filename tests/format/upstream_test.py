"""The upstream entries in docs/upstream/ against files, as their programs
use them:

- the file(1) magic entry, alone (`file -m ENTRY`), names every tileset
  (the fixtures, the golden pairs, the conformance corpus) and nothing else
  (the malformed fixtures, the corpus's refused files, and PNG, JPEG and TGA
  pictures Pillow makes); put before the system's database it names the
  corpus's TGA look-alike, which the system's database alone and Pillow take
  for a TGA, and leaves the others their own names;
- the shared-mime-info entry is the one the build installs, and in a MIME
  database made with the system's types and it, GIO names every tileset by
  content and nothing else;
- the PRONOM-style signatures match every tileset and nothing else.

    python3 upstream_test.py WORK_FOLDER FIXTURES_FOLDER GENERATED_MIME_XML
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

from PIL import Image

SOURCE = Path(__file__).resolve().parents[2]
UPSTREAM = SOURCE / "docs" / "upstream"
MAGIC = UPSTREAM / "brackenfold-tileset.magic"
MIME_TYPE = "image/x-brackenfold-tileset"
NAME = "Brackenfold Tileset"
SYSTEM_MAGIC = "/usr/share/misc/magic.mgc"


def other_programs_pictures(folder):
    """PNG, JPEG and TGA pictures as Pillow writes them, in every mode and
    option that changes their first bytes (a TGA's ID length among them)."""
    folder.mkdir(parents=True, exist_ok=True)
    base = Image.new("RGB", (48, 20))
    base.putdata([(x * 5 % 256, y * 12 % 256, 20) for y in range(20) for x in range(48)])
    pictures = {
        "rgb.png": (base, {}), "rgba.png": (base.convert("RGBA"), {}),
        "grey.png": (base.convert("L"), {}), "palette.png": (base.convert("P"), {}),
        "bilevel.png": (base.convert("1"), {}),
        "rgb.jpg": (base, {}), "grey.jpg": (base.convert("L"), {}),
        "progressive.jpg": (base, {"progressive": True}),
        "rgb.tga": (base, {}), "rgba.tga": (base.convert("RGBA"), {}),
        "grey.tga": (base.convert("L"), {}), "palette.tga": (base.convert("P"), {}),
        "rle.tga": (base, {"compression": "tga_rle"}),
        "id-length-20.tga": (base, {"id_section": b"twenty bytes of text"}),
        "id-length-20-grey.tga": (base.convert("L"), {"id_section": b"twenty bytes of text"}),
        "id-length-20-palette-rle.tga": (base.convert("P"),
                                         {"id_section": b"twenty bytes of text",
                                          "compression": "tga_rle"}),
    }
    made = []
    for name, (image, options) in pictures.items():
        path = folder / name
        image.save(path, **options)
        made.append(path)
    return made


def file_says(paths, magic, *options):
    """`file`'s answer for each path, with the magic database(s) given."""
    out = subprocess.run(["file", "--no-pad", "--separator", "\t", "-m", magic, *options, "--",
                          *map(str, paths)], check=True, capture_output=True, text=True).stdout
    return {name: said.strip() for name, said in (line.split("\t", 1) for line in out.splitlines())}


def pronom_signatures():
    """The signatures docs/upstream/pronom-signature.md gives, as regular
    expressions over a file's first bytes."""
    text = (UPSTREAM / "pronom-signature.md").read_text()
    found = re.findall(r"^Signature \d+ +BOF, offset (\d+): (\S+)$", text, re.M)
    token = re.compile(r"\[([0-9A-F]{2}):([0-9A-F]{2})\]|\?\?|\{(\d+)\}|([0-9A-F]{2})")
    signatures = []
    for offset, sequence in found:
        pattern, at = b".{%d}" % int(offset), 0
        while at < len(sequence):
            m = token.match(sequence, at)
            if not m:
                raise ValueError(f"cannot read the signature {sequence} at {sequence[at:]}")
            if m.group(1):
                pattern += b"[" + re.escape(bytes([int(m.group(1), 16)])) + b"-" + \
                    re.escape(bytes([int(m.group(2), 16)])) + b"]"
            elif m.group(0) == "??":
                pattern += b"."
            elif m.group(3):
                pattern += b".{%d}" % int(m.group(3))
            else:
                pattern += re.escape(bytes([int(m.group(4), 16)]))
            at = m.end()
        signatures.append(re.compile(pattern, re.S))
    return signatures


def mime_entry(path):
    """A MIME XML file's mime-type element, as what it says: its type, names,
    icon, globs and magic (priority and the tree of matches)."""
    ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
    entry = ET.parse(path).getroot().find("m:mime-type", ns)

    def matches(node):
        return sorted((m.get("type"), m.get("value"), m.get("offset"), m.get("mask"),
                       tuple(matches(m))) for m in node.findall("m:match", ns))

    return {
        "type": entry.get("type"),
        "comment": [c.text for c in entry.findall("m:comment", ns)],
        "icon": [i.get("name") for i in entry.findall("m:generic-icon", ns)],
        "globs": sorted(g.get("pattern") for g in entry.findall("m:glob", ns)),
        "magic": sorted((m.get("priority"), tuple(matches(m))) for m in entry.findall("m:magic", ns)),
    }


def gio_types(work, xml, paths):
    """The content type GIO gives each file, found by content (copied under
    a name without an extension), in a MIME database made of the system's
    types and `xml`."""
    share = work / "share"
    shutil.rmtree(share, ignore_errors=True)
    (share / "mime" / "packages").mkdir(parents=True)
    shutil.copy("/usr/share/mime/packages/freedesktop.org.xml", share / "mime" / "packages")
    shutil.copy(xml, share / "mime" / "packages")
    env = dict(os.environ, XDG_DATA_DIRS=str(share), XDG_DATA_HOME=str(work / "no-user-data"),
               PKGSYSTEM_ENABLE_FSYNC="0")
    subprocess.run(["update-mime-database", str(share / "mime")], check=True, env=env)
    unnamed = work / "by-content"
    shutil.rmtree(unnamed, ignore_errors=True)
    unnamed.mkdir()
    copies = []
    for i, path in enumerate(paths):
        copies.append(unnamed / str(i))
        shutil.copy(path, copies[-1])
    out = subprocess.run(["gio", "info", "-a", "standard::content-type", *map(str, copies)],
                         check=True, capture_output=True, text=True, env=env).stdout
    found = re.findall(r"^\s*standard::content-type: (\S+)$", out, re.M)
    if len(found) != len(paths):
        raise RuntimeError(f"gio named {len(found)} of {len(paths)} files")
    return dict(zip(paths, found))


def count_is_the_only_fault(path):
    """Whether a file's header is version 20 and a tile type of 1 to 6, with a
    tile count below 1."""
    head = path.read_bytes()[:6]
    if len(head) < 6:
        return False
    version, count, tile_type = struct.unpack("<hhh", head)
    return version == 20 and 1 <= tile_type <= 6 and count < 1


def main():
    work, fixtures, generated_xml = map(Path, sys.argv[1:4])
    failures = []
    corpus = SOURCE / "tests" / "conformance"
    # The fixture export's index says which of its files are tilesets.
    index = json.loads((fixtures / "fixtures.json").read_text())
    tilesets = sorted(Path(p["tileset"]) for p in index["pictures"]) + \
        sorted((SOURCE / "tests" / "golden").glob("*.tst")) + sorted(corpus.glob("*.tst"))
    pictures = other_programs_pictures(work / "other-programs")
    others = sorted(Path(m["tileset"]) for m in index["malformed"]) + \
        sorted((corpus / "refused").glob("*.tst")) + pictures
    look_alike = corpus / "looks-like-tga.tst"

    # file(1): the entry alone, then before the system's database.
    alone = file_says(tilesets + others, str(MAGIC))
    mime = file_says(tilesets + others, str(MAGIC), "--mime-type")
    for path in tilesets:
        if not alone[str(path)].startswith(NAME) or mime[str(path)] != MIME_TYPE:
            failures.append(f"file -m: {path} is '{alone[str(path)]}' ({mime[str(path)]})")
    for path in others:
        if NAME in alone[str(path)] or mime[str(path)] == MIME_TYPE:
            failures.append(f"file -m: {path}, no tileset, is '{alone[str(path)]}'")
    system = file_says([look_alike] + pictures, SYSTEM_MAGIC)
    both = file_says([look_alike] + pictures, f"{MAGIC}:{SYSTEM_MAGIC}")
    if not system[str(look_alike)].startswith("Targa image data"):
        failures.append(f"the system's file: {look_alike} is '{system[str(look_alike)]}', no TGA")
    if not both[str(look_alike)].startswith(NAME):
        failures.append(f"file with the entry first: {look_alike} is '{both[str(look_alike)]}'")
    for path in pictures:
        if both[str(path)] != system[str(path)]:
            failures.append(f"the entry before the system's: {path} is '{both[str(path)]}', "
                            f"not '{system[str(path)]}'")
    with Image.open(look_alike) as pillows:
        if pillows.format != "TGA":
            failures.append(f"Pillow takes {look_alike} for {pillows.format}, not a TGA")
    print(f"file -m {MAGIC.name}: {len(tilesets)} tilesets named \"{NAME}\" "
          f"({MIME_TYPE}); {len(others)} other files not ({len(others) - len(pictures)} refused "
          f"or malformed, {len(pictures)} PNG, JPEG and TGA pictures made by Pillow); "
          f"{look_alike.name} is "
          f"'{system[str(look_alike)][:32]}…' to the system's database and a TGA to Pillow")

    # shared-mime-info: the same entry as the build's, and GIO by content.
    upstream_xml = UPSTREAM / "brackenfold-tileset.xml"
    if mime_entry(upstream_xml) != mime_entry(generated_xml):
        failures.append(f"{upstream_xml} and {generated_xml} describe different MIME types:\n"
                        f"  {mime_entry(upstream_xml)}\n  {mime_entry(generated_xml)}")
    types = gio_types(work, upstream_xml, tilesets + others)
    for path in tilesets:
        if types[path] != MIME_TYPE:
            failures.append(f"GIO: {path} is {types[path]}")
    # The entry's stated limit: it tests the version and the tile type, not
    # the count, so a header whose only fault is its count is named too.
    count_only = [p for p in others if count_is_the_only_fault(p)]
    for path in others:
        if (types[path] == MIME_TYPE) != (path in count_only):
            failures.append(f"GIO: {path}, no tileset, is {types[path]}")
    print(f"shared-mime-info: the entry is the build's; by content GIO names the "
          f"{len(tilesets)} tilesets {MIME_TYPE}, and of the {len(others)} other files only "
          f"the {len(count_only)} whose only fault is the tile count (the entry's stated limit)")

    # The PRONOM-style signatures.
    signatures = pronom_signatures()
    if len(signatures) != 2:
        failures.append(f"{len(signatures)} PRONOM signatures found, not 2")
    for path in tilesets + others:
        head = path.read_bytes()[:64]
        hits = sum(1 for s in signatures if s.match(head))
        if hits != (1 if path in tilesets else 0):
            failures.append(f"PRONOM: {path} matches {hits} signatures")
    print(f"PRONOM: each of the {len(tilesets)} tilesets matches one signature, "
          f"none of the {len(others)} other files any")

    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
