// The npm package as an ES module, as a program that installed it uses it:
// every input kind, every error code, Blobs read only as far as the picture
// goes, strips as they come, and tilesets made from pictures; the plug-in's
// lines the oracle. Run by tests/web/run.sh from a folder where the packed
// package is installed; TST_WEB_FIXTURES names the exported fixtures.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import * as tilesets from "brackenfold-tileset";

const { init, decodeTileset, decodeTilesetAsync, decodeTilesetStrips, encodeTileset, TilesetError } =
  tilesets;
const fixtures = process.env.TST_WEB_FIXTURES;
const index = JSON.parse(readFileSync(`${fixtures}/fixtures.json`, "utf8"));
const pictures = index.pictures.filter((p) => p.name !== "Largest");

function expectPicture(tileset, picture) {
  assert.equal(tileset.width, picture.width, picture.name);
  assert.equal(tileset.height, picture.height, picture.name);
  assert.ok(tileset.data instanceof Uint8ClampedArray);
  // Every byte, the colour of transparent pixels included.
  assert.ok(Buffer.from(tileset.data.buffer, tileset.data.byteOffset, tileset.data.length)
    .equals(readFileSync(`${fixtures}/${picture.name}.rgba`)), `${picture.name}: not the plug-in's lines`);
}

// The code a malformed fixture's reason calls for.
function codeFor(reason) {
  if (reason.includes("the file holds")) return "TOO_SHORT";
  if (reason.includes("version")) return "BAD_VERSION";
  if (reason.includes("tile type")) return "BAD_TILE_TYPE";
  return "BAD_TILE_COUNT";
}

test("before init, a synchronous call says to await init()", () => {
  assert.throws(() => decodeTileset(new Uint8Array(6)), /await init\(\)/);
  assert.throws(() => encodeTileset({ width: 1, height: 1, data: new Uint8Array(4) }), /await init\(\)/);
});

test("init is one load, whoever asks and however often", async () => {
  const calls = [init(), init(), init()];
  assert.equal(calls[0], calls[1]);
  await Promise.all(calls);
  await init();
});

for (const picture of pictures) {
  test(`${picture.name}: every kind of bytes decodes to the plug-in's lines`, async () => {
    await init();
    const file = readFileSync(picture.tileset);
    // The file in the middle of a larger buffer: only the view's bytes count.
    const padded = new ArrayBuffer(file.length + 100);
    new Uint8Array(padded).fill(9);
    new Uint8Array(padded, 40, file.length).set(file);
    const header = new DataView(padded, 40, 6);
    const inputs = {
      Buffer: file,
      Uint8Array: new Uint8Array(file),
      ArrayBuffer: new Uint8Array(file).buffer,
      DataView: new DataView(padded, 40, file.length),
      Uint8ClampedArray: new Uint8ClampedArray(padded, 40, file.length),
      Uint16Array: file.length % 2 === 0 ? new Uint16Array(padded, 40, file.length / 2) : file,
    };
    for (const [kind, input] of Object.entries(inputs)) {
      const tileset = decodeTileset(input);
      expectPicture(tileset, picture);
      assert.equal(tileset.tileCount, header.getInt16(2, true), kind);
      assert.equal(tileset.tileType, header.getInt16(4, true), kind);
      assert.equal(tileset.tileSize, tileset.tileType % 2 === 1 ? 32 : 16, kind);
    }
    expectPicture(await decodeTilesetAsync(new Blob([file])), picture);
  });
}

test("each malformed file and empty input fails with its code and reason", async () => {
  await init();
  for (const file of index.malformed) {
    assert.throws(() => decodeTileset(readFileSync(file.tileset)), (error) =>
      error instanceof TilesetError && error.code === codeFor(file.reason) &&
      error.message.includes(file.reason), file.name);
    await assert.rejects(decodeTilesetAsync(new Blob([readFileSync(file.tileset)])),
      (error) => error.code === codeFor(file.reason), file.name);
  }
  assert.throws(() => decodeTileset(new Uint8Array(0)), { code: "TOO_SHORT" });
});

test("anything but bytes, a Blob or a File is a TypeError with the code BAD_INPUT", async () => {
  await init();
  // An object whose length says more than it holds is not taken for bytes.
  for (const input of ["tiles.tst", [20, 0, 1, 0, 1, 0], 42, null, undefined, { length: 100 }]) {
    assert.throws(() => decodeTileset(input), (error) => error instanceof TypeError &&
      error.code === "BAD_INPUT" && /Uint8Array/.test(error.message), String(input));
    await assert.rejects(decodeTilesetAsync(input), { code: "BAD_INPUT" });
  }
});

// A Blob that counts what is read of it, and can pretend to be larger or to
// fail, as a File on a large or vanished disk would.
class WatchedBlob extends Blob {
  constructor(parts, { size, failing } = {}) {
    super(parts);
    this.fakeSize = size;
    this.failing = failing;
    this.read = 0;
  }
  get size() {
    return this.fakeSize ?? super.size;
  }
  slice(start, end) {
    if (this.failing) return { arrayBuffer: () => Promise.reject(new Error("the disk is gone")) };
    this.read += end - start;
    return super.slice(start, end);
  }
}

test("a Blob is read only as far as the picture can show, whatever its size", async () => {
  const picture = pictures.find((p) => p.name === "TenTilesExtraTilesInTheFile");
  const file = readFileSync(picture.tileset);
  const junk = new Uint8Array(5 << 20).fill(77);
  const blob = new WatchedBlob([file, junk]);
  const tileset = await decodeTilesetAsync(blob);
  // Two strips of 288 x 32 pixels: 6 + 2 * 27,648 bytes, and never the junk.
  assert.equal(blob.read, 6 + 2 * 27648);
  assert.equal(tileset.height, picture.height);
  // A header and a little data in a Blob of 2.2 GB.
  const huge = new WatchedBlob([file.subarray(0, 6 + 5000)], { size: 2.2e9 });
  await assert.doesNotReject(decodeTilesetStrips(huge).next());
});

test("a Blob that cannot be read fails with READ_FAILED and the reason", async () => {
  await assert.rejects(decodeTilesetAsync(new WatchedBlob([new Uint8Array(10)], { failing: true })),
    (error) => error instanceof TilesetError && error.code === "READ_FAILED" &&
      error.message === "cannot be read: the disk is gone");
});

test("strips come in order, each its lines of the plug-in's picture", async () => {
  for (const picture of pictures) {
    const expected = readFileSync(`${fixtures}/${picture.name}.rgba`);
    let y = 0;
    for await (const strip of decodeTilesetStrips(new Blob([readFileSync(picture.tileset)]))) {
      assert.equal(strip.y, y, picture.name);
      assert.equal(strip.lines, strip.tileSize);
      const lineBytes = strip.width * 4;
      assert.ok(Buffer.from(strip.data).equals(expected.subarray(y * lineBytes, (y + strip.lines) * lineBytes)),
        `${picture.name}: strip at ${y}`);
      y += strip.lines;
    }
    assert.equal(y, picture.height, picture.name);
  }
  // Stopping early is allowed.
  for await (const strip of decodeTilesetStrips(readFileSync(pictures[5].tileset))) {
    assert.equal(strip.y, 0);
    break;
  }
});

test("encodeTileset makes every complete file again, byte for byte", async () => {
  await init();
  for (const picture of pictures) {
    const file = readFileSync(picture.tileset);
    const tileset = decodeTileset(file);
    const complete = file.length === 6 + tileset.tileCount * tileset.tileSize ** 2 * 3;
    const made = encodeTileset(tileset, { tileType: tileset.tileType, tileCount: tileset.tileCount });
    assert.ok(made instanceof Uint8Array);
    if (complete) assert.ok(Buffer.from(made).equals(file), picture.name);
    expectPicture(decodeTileset(made), picture);
  }
});

test("encodeTileset refuses what cannot be a tileset, with the code and the reason", async () => {
  await init();
  const tileset = decodeTileset(readFileSync(pictures[0].tileset));  // one 32-pixel tile
  const changed = (x, y, pixel) => {
    const data = new Uint8ClampedArray(tileset.data);
    data.set(pixel, (y * tileset.width + x) * 4);
    return { width: tileset.width, height: tileset.height, data };
  };
  const cases = [
    [changed(3, 4, [10, 20, 30, 128]), {}, "PARTIAL_ALPHA", "the pixel at (3, 4) has alpha 128"],
    [changed(5, 6, [0, 1, 2, 255]), {}, "OPAQUE_KEY_COLOUR", "the pixel at (5, 6) is opaque"],
    [tileset, { tileType: 1, tileCount: 3 }, "SIZE_MISMATCH", "is no tileset of 3 tiles"],
    [tileset, { tileType: 9, tileCount: 1 }, "BAD_TILE_TYPE", "there is no tile type 9"],
    [tileset, { tileType: 1, tileCount: 40000 }, "BAD_TILE_COUNT", "not 40000"],
  ];
  for (const [picture, options, code, reason] of cases) {
    assert.throws(() => encodeTileset(picture, options), (error) =>
      error instanceof TilesetError && error.code === code && error.message.includes(reason), code);
  }
  const cutoff = encodeTileset(changed(3, 4, [10, 20, 30, 128]), { alphaCutoff: 100 });
  assert.equal(decodeTileset(cutoff).data[(4 * 32 + 3) * 4 + 3], 255);
  for (const bad of [null, { width: 2, height: 2, data: new Uint8Array(3) }, { width: 0, height: 1, data: [] }]) {
    assert.throws(() => encodeTileset(bad), { code: "BAD_INPUT", name: "TypeError" });
  }
});
