// The npm package as a program that installed it uses it: decodeTileset on
// the fixture table of the other front ends, the plug-in's lines the oracle.
// Run by tests/web/run.sh from a folder where the packed package is
// installed; TST_WEB_FIXTURES names the exported fixtures.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { decodeTileset } from "brackenfold-tileset";

const fixtures = process.env.TST_WEB_FIXTURES;
const index = JSON.parse(readFileSync(`${fixtures}/fixtures.json`, "utf8"));

for (const picture of index.pictures) {
  test(`${picture.name} decodes to the plug-in's lines`, () => {
    const tileset = decodeTileset(new Uint8Array(readFileSync(picture.tileset)));
    assert.equal(tileset.width, picture.width);
    assert.equal(tileset.height, picture.height);
    assert.ok(tileset.data instanceof Uint8ClampedArray);
    assert.equal(tileset.data.length, picture.width * picture.height * 4);
    const expected = readFileSync(`${fixtures}/${picture.name}.rgba`);
    // Every byte, the colour of transparent pixels included.
    assert.ok(Buffer.from(tileset.data.buffer, tileset.data.byteOffset, tileset.data.length)
      .equals(expected), "the pixels differ from the plug-in's lines");
    const header = readFileSync(picture.tileset);
    assert.equal(tileset.tileCount, header.readInt16LE(2));
    assert.equal(tileset.tileSize, header.readInt16LE(4) % 2 === 1 ? 32 : 16);
  });
}

for (const file of index.malformed) {
  test(`${file.name} is refused with its reason`, () => {
    assert.throws(() => decodeTileset(new Uint8Array(readFileSync(file.tileset))),
      (error) => error instanceof Error && error.message.includes(file.reason));
  });
}

test("the bytes must be a Uint8Array; a Buffer is one", () => {
  assert.throws(() => decodeTileset("tiles.tst"), TypeError);
  assert.throws(() => decodeTileset([20, 0, 1, 0, 1, 0]), TypeError);
  const first = index.pictures[0];
  assert.equal(decodeTileset(readFileSync(first.tileset)).width, first.width);
});
