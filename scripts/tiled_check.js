// Run by scripts/tiled_check.sh inside Tiled itself:
//   tiled --evaluate scripts/tiled_check.js FIXTURES OUT
// Through the format the Brackenfold Tileset extension registers, every
// fixture of FIXTURES (fixtures.json, golden.json, files.json, as
// export_fixtures writes them) is read as Tiled's File > Open reads it: an
// image tileset of the file's tile size, its picture (drawn through a map,
// as Tiled draws the tiles) the plug-in's lines; each tileset read afresh is
// then written to OUT, as File > Export As writes it, and OUT/manifest.tsv
// pairs each input with its output for the shell to compare. Files the
// plug-in refuses must be refused. OUT/result says "passed N" or why not.
// (A tileset whose tiles a script touched must not then be written: Tiled's
// assertions abort it. The drawing and the writing take two readings.)
"use strict";

const [fixtures, out] = tiled.scriptArguments;
const format = tiled.tilesetFormat("tst");
const failures = [];
let checked = 0;

function readText(file) {
  const text = new TextFile(file, TextFile.ReadOnly);
  const content = text.readAll();
  text.close();
  return content;
}

function readBytes(file) {
  const binary = new BinaryFile(file, BinaryFile.ReadOnly);
  const bytes = new Uint8Array(binary.readAll());
  binary.close();
  return bytes;
}

// The first pixel where Tiled's drawing of the tileset differs from the
// plug-in's lines (rgba), or "". Tiled draws premultiplied: a transparent
// pixel is 0 whatever its colour.
function drawingDiffers(tileset, width, height, rgba) {
  const columns = tileset.imageWidth / tileset.tileWidth, rows = tileset.imageHeight / tileset.tileHeight;
  const map = new TileMap();
  map.setSize(columns, rows);
  map.setTileSize(tileset.tileWidth, tileset.tileHeight);
  map.addTileset(tileset);
  const layer = new TileLayer();
  map.addLayer(layer);
  const edit = layer.edit();
  for (let id = 0; id < columns * rows; ++id) {
    edit.setTile(id % columns, Math.floor(id / columns), tileset.tile(id));
  }
  edit.apply();
  const image = map.toImage();
  if (image.width !== width || image.height !== height) return `drawn ${image.width} x ${image.height}`;
  for (let y = 0, at = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x, at += 4) {
      const expected = rgba[at + 3] === 0 ? 0
        : ((0xff000000 | (rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2]) >>> 0);
      if (image.pixel(x, y) !== expected) {
        return `the pixel at (${x}, ${y}) is ${image.pixel(x, y).toString(16)}, not ${expected.toString(16)}`;
      }
    }
  }
  return "";
}

function check(entry, index, manifest) {
  const { tileset: file, width, height } = entry;
  checked += 1;
  if (width === 0) {
    // Refused; the shell finds the sentence in Tiled's output.
    let tileset = null;
    try {
      tileset = format.read(file);
    } catch (error) {
      return;
    }
    failures.push(`${file}: read as a ${tileset.imageWidth} x ${tileset.imageHeight} tileset, ` +
      "but the plug-in refuses it");
    return;
  }
  const shown = format.read(file);
  const size = shown.tileWidth;
  const problems = [];
  if (shown.tileHeight !== size || (size !== 16 && size !== 32)) {
    problems.push(`tiles of ${size} x ${shown.tileHeight}`);
  }
  if (shown.imageWidth !== width || shown.imageHeight !== height) {
    problems.push(`a ${shown.imageWidth} x ${shown.imageHeight} image, not ${width} x ${height}`);
  }
  if (shown.tileCount !== (width / size) * (height / size)) problems.push(`${shown.tileCount} tiles`);
  const header = readBytes(file);
  const type = header[4] | (header[5] << 8), count = header[2] | (header[3] << 8);
  if (shown.property("tile-type") !== type || shown.property("tile-count") !== count) {
    const recorded = `${shown.property("tile-type")}/${shown.property("tile-count")}`;
    problems.push(`recorded type/count ${recorded}, not ${type}/${count}`);
  }
  if (problems.length === 0) {
    const differs = drawingDiffers(shown, width, height, readBytes(entry.rgba));
    if (differs !== "") problems.push(differs);
  }
  const written = `${out}/${index}.tst`;
  const said = format.write(format.read(file), written);
  if (said) problems.push(`written back: ${said}`);
  manifest.push(`${file}\t${written}`);
  if (problems.length > 0) failures.push(`${file}: ${problems.join("; ")}`);
}

const entries = [];
const table = JSON.parse(readText(`${fixtures}/fixtures.json`));
for (const p of table.pictures) {
  entries.push({ tileset: p.tileset, width: p.width, height: p.height, rgba: `${fixtures}/${p.name}.rgba` });
}
for (const m of table.malformed) entries.push({ tileset: m.tileset, width: 0, height: 0 });
for (const g of JSON.parse(readText(`${fixtures}/golden.json`)).golden) entries.push(g);
for (const f of JSON.parse(readText(`${fixtures}/files.json`)).files) entries.push(f);

const manifest = [];
entries.forEach((entry, index) => {
  try {
    check(entry, index, manifest);
  } catch (error) {
    failures.push(`${entry.tileset}: ${error}`);
  }
});
const lines = new TextFile(`${out}/manifest.tsv`, TextFile.WriteOnly);
lines.write(manifest.map((line) => line + "\n").join(""));
lines.commit();
const result = new TextFile(`${out}/result`, TextFile.WriteOnly);
result.write(failures.length === 0 ? `passed ${checked}\n` : failures.join("\n") + "\n");
result.commit();
