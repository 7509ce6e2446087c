// The npm package required from CommonJS, as older Node programs and
// bundlers take it: no top-level await stands in the way, and the calls are
// those of the ES module. Run by tests/web/run.sh.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { readFileSync } = require("node:fs");
const tilesets = require("brackenfold-tileset");

const fixtures = process.env.TST_WEB_FIXTURES;
const index = JSON.parse(readFileSync(`${fixtures}/fixtures.json`, "utf8"));

test("require gives the API, and init() then the pictures", async () => {
  assert.deepEqual(Object.keys(tilesets).sort(), ["TilesetError", "decodeTileset",
    "decodeTilesetAsync", "decodeTilesetStrips", "encodeTileset", "init"]);
  await tilesets.init();
  for (const picture of index.pictures.filter((p) => p.name !== "Largest")) {
    const file = readFileSync(picture.tileset);
    const tileset = tilesets.decodeTileset(file);
    assert.ok(Buffer.from(tileset.data).equals(readFileSync(`${fixtures}/${picture.name}.rgba`)),
      picture.name);
    assert.equal(tilesets.decodeTileset(tilesets.encodeTileset(tileset)).width, picture.width);
  }
  assert.throws(() => tilesets.decodeTileset(new Uint8Array([19, 0, 1, 0, 1, 0])),
    (error) => error instanceof tilesets.TilesetError && error.code === "BAD_VERSION");
});
