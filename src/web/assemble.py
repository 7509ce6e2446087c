"""Puts the browser build together from what emscripten made:
  OUT/index.html         the viewer: one page, everything inside it;
  OUT/package/           the npm package: the ES module (index.js, decoder.mjs),
                         the CommonJS module (index.cjs, decoder.cjs), the IIFE
                         (brackenfold-tileset.iife.js), their declarations, the
                         README, the changelog, the licence, package.json.
   assemble.py SOURCE_DIR LICENSE VERSION DECODER_MJS DECODER_JS OUT"""
import os
import shutil
import sys

source, licence, version, decoder_mjs, decoder_js, out = sys.argv[1:7]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read().rstrip("\n")


def fill(template, output, **parts):
    text = read(template) + "\n"
    for name, value in parts.items():
        text = text.replace("@" + name + "@", value)
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


package = os.path.join(out, "package")
os.makedirs(package, exist_ok=True)
api = read(os.path.join(source, "tileset_api.js"))
script = read(decoder_js)
fill(os.path.join(source, "package", "index.js.in"), os.path.join(package, "index.js"),
     TILESET_API=api)
fill(os.path.join(source, "package", "index.cjs.in"), os.path.join(package, "index.cjs"),
     TILESET_API=api)
fill(os.path.join(source, "package", "iife.js.in"),
     os.path.join(package, "brackenfold-tileset.iife.js"), DECODER_SCRIPT=script, TILESET_API=api)
fill(os.path.join(source, "package", "package.json.in"), os.path.join(package, "package.json"),
     VERSION=version)
shutil.copyfile(decoder_mjs, os.path.join(package, "decoder.mjs"))
shutil.copyfile(decoder_js, os.path.join(package, "decoder.cjs"))
declarations = os.path.join(source, "package", "index.d.ts")
shutil.copyfile(declarations, os.path.join(package, "index.d.ts"))
shutil.copyfile(declarations, os.path.join(package, "index.d.cts"))
for document in ("README.md", "CHANGELOG.md"):
    shutil.copyfile(os.path.join(source, "package", document), os.path.join(package, document))
shutil.copyfile(licence, os.path.join(package, "LICENSE"))
viewer = os.path.join(source, "viewer")
fill(os.path.join(viewer, "index.html"), os.path.join(out, "index.html"),
     VIEWER_CSS=read(os.path.join(viewer, "viewer.css")), DECODER_MODULE=script,
     TILESET_API=api, VIEWER_JS=read(os.path.join(viewer, "viewer.js")))
