// The npm package as an ES module, as a program that installed it uses it:
// every input kind, every error code, Blobs read only as far as the picture
// goes, strips as they come, and tilesets made from pictures; the plug-in's
// lines the oracle. Run by tests/web/run.sh from a folder where the packed
// package is installed; TST_WEB_FIXTURES names the exported fixtures.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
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

// The codes these tests have seen thrown, which the declarations and the
// README must each name (the last test).
const seen = new Set();
// Whether `error` is a TilesetError (or, for `kind`, that class) with `code`
// and a message that holds `reason`; the code is noted as seen.
function coded(code, reason = "", kind = TilesetError) {
  return (error) => {
    assert.ok(error instanceof kind, `${error}: not a ${kind.name}`);
    assert.equal(error.code, code, error.message);
    assert.ok(error.message.includes(reason), `"${error.message}" does not say "${reason}"`);
    seen.add(code);
    return true;
  };
}

test("before init, a synchronous call says to await init(), with the code INIT_NEEDED", () => {
  assert.throws(() => decodeTileset(new Uint8Array(6)), coded("INIT_NEEDED", "await init()"));
  assert.throws(() => encodeTileset({ width: 1, height: 1, data: new Uint8Array(4) }),
    coded("INIT_NEEDED", "await init() before calling encodeTileset"));
});

test("a WebAssembly that cannot be loaded fails init() with INIT_FAILED and the reason", () => {
  // Without a JIT, Node.js has no WebAssembly at all.
  const script = `import("brackenfold-tileset").then((m) => m.init()).then(() => console.log("loaded"),
    (e) => console.log(JSON.stringify({ code: e.code, message: e.message, kind: e.name, cause: !!e.cause })));`;
  const printed = execFileSync(process.execPath, ["--jitless", "-e", script],
    { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();
  const failure = JSON.parse(printed);
  assert.deepEqual(failure, { code: "INIT_FAILED", kind: "TilesetError", cause: true,
    message: failure.message });
  assert.match(failure.message, /^the WebAssembly could not be loaded: .*WebAssembly/);
  seen.add(failure.code);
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
  for (const code of index.malformed.map((file) => codeFor(file.reason))) seen.add(code);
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

// A Blob that counts what is read of it, and can pretend to be larger (its
// bytes past its parts read as zeros) or to fail, as a File on a large or
// vanished disk would.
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
    const part = super.slice(start, end);
    return new Blob([part, new Uint8Array(Math.min(end, this.size) - start - part.size)]);
  }
}

test("a Blob that gives fewer bytes than its size says fails with READ_FAILED", async () => {
  const file = readFileSync(twoStrips.tileset);
  // It says it holds the whole file, and holds 20,000 bytes of it.
  class ShrunkBlob extends Blob {
    get size() {
      return file.length;
    }
  }
  const blob = new ShrunkBlob([file.subarray(0, 20000)]);
  await assert.rejects(decodeTilesetAsync(blob),
    coded("READ_FAILED", `the file shrank from ${file.length} to 20000 bytes while it was read`));
});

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
    assert.throws(() => encodeTileset(picture, options), coded(code, reason));
  }
  const cutoff = encodeTileset(changed(3, 4, [10, 20, 30, 128]), { alphaCutoff: 100 });
  assert.equal(decodeTileset(cutoff).data[(4 * 32 + 3) * 4 + 3], 255);
  for (const bad of [null, { width: 2, height: 2, data: new Uint8Array(3) }, { width: 0, height: 1, data: [] }]) {
    assert.throws(() => encodeTileset(bad), { code: "BAD_INPUT", name: "TypeError" });
  }
});

// ---- The caller's buffers and values, taken as they are when used ----

const detach = (buffer) => structuredClone(buffer, { transfer: [buffer] });
const resizable = new ArrayBuffer(1, { maxByteLength: 2 }).resizable === true;
const needsResizable = resizable ? {} : { skip: `Node.js ${process.versions.node} has no resizable ArrayBuffer` };
// An opaque width x height picture, each pixel its own colour from `seed`.
function opaquePicture(width, height, seed) {
  const data = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) data.set([(i + seed) & 255, (i >> 8) & 255, 7 + seed, 255], i * 4);
  return { width, height, data };
}
const twoStrips = pictures.find((p) => p.name === "TenTilesExtraTilesInTheFile");

test("an option's getter that shrinks the picture's buffer gets BAD_INPUT, not the picture encoded before", needsResizable, async () => {
  await init();
  const before = opaquePicture(32, 32, 1);
  encodeTileset(before);  // its pixels are what WebAssembly's memory last held
  const buffer = new ArrayBuffer(32 * 32 * 4, { maxByteLength: 32 * 32 * 4 });
  const picture = { width: 32, height: 32, data: new Uint8Array(buffer) };
  picture.data.set(opaquePicture(32, 32, 2).data);
  const shrinking = { get tileType() { buffer.resize(24); return 1; } };
  assert.throws(() => encodeTileset(picture, shrinking), coded("BAD_INPUT", "not 24 bytes for 32 x 32", TypeError));
  // A buffer grown by a getter is read as it then is: the picture's own pixels.
  buffer.resize(32 * 32 * 4);
  picture.data.set(opaquePicture(32, 32, 3).data);
  const growing = new ArrayBuffer(16, { maxByteLength: 32 * 32 * 4 });
  const late = { width: 32, height: 32, data: new Uint8Array(growing) };
  const made = encodeTileset(late, { get tileCount() {
    growing.resize(32 * 32 * 4);
    new Uint8Array(growing).set(picture.data);
    return 1;
  } });
  assert.ok(Buffer.from(decodeTileset(made).data).equals(Buffer.from(picture.data)));
});

test("an option's getter that detaches the picture's buffer gets BAD_INPUT", async () => {
  await init();
  const picture = opaquePicture(32, 32, 4);
  const options = { get alphaCutoff() { detach(picture.data.buffer); return 0; } };
  assert.throws(() => encodeTileset(picture, options), coded("BAD_INPUT", "detached"));
});

test("option values are never wrapped to 32 bits: each one refused has its code and reason", async () => {
  await init();
  const picture = opaquePicture(32, 32, 5);
  const cases = [
    [{ tileType: 2 ** 32 + 1 }, "BAD_TILE_TYPE", "there is no tile type 4294967297"],
    [{ tileType: -(2 ** 32) + 1 }, "BAD_TILE_TYPE", "there is no tile type -4294967295"],
    [{ tileType: 0 }, "BAD_TILE_TYPE", "there is no tile type 0"],
    [{ tileType: -1 }, "BAD_TILE_TYPE", "there is no tile type -1"],
    [{ tileType: 1.5 }, "BAD_TILE_TYPE", "tileType must be a whole number (a safe integer), not 1.5"],
    [{ tileType: NaN }, "BAD_TILE_TYPE", "not NaN"],
    [{ tileType: Infinity }, "BAD_TILE_TYPE", "not Infinity"],
    [{ tileType: 2 ** 60 }, "BAD_TILE_TYPE", `not ${2 ** 60}`],
    [{ tileType: 1, tileCount: 2 ** 32 + 1 }, "BAD_TILE_COUNT", "not 4294967297"],
    [{ tileType: 1, tileCount: 0 }, "BAD_TILE_COUNT", "not 0"],
    [{ tileType: 1, tileCount: -4 }, "BAD_TILE_COUNT", "not -4"],
    [{ tileCount: 2.5 }, "BAD_TILE_COUNT", "tileCount must be a whole number (a safe integer), not 2.5"],
  ];
  for (const [options, code, reason] of cases) {
    assert.throws(() => encodeTileset(picture, options), coded(code, reason), JSON.stringify(options));
  }
  // Values of the wrong kind, and options that are no object.
  const wrongKinds = [
    [{ tileType: "2" }, "encodeTileset's tileType takes a number"],
    [{ tileCount: 1n }, "encodeTileset's tileCount takes a number"],
    [{ alphaCutoff: 256 }, "not 256"],
    [{ alphaCutoff: 2 ** 32 + 100 }, "not 4294967396"],
    [{ alphaCutoff: 0.5 }, "not 0.5"],
    [null, "options"],
    [5, "options"],
  ];
  for (const [options, reason] of wrongKinds) {
    assert.throws(() => encodeTileset(picture, options), coded("BAD_INPUT", reason, TypeError), String(options));
  }
  // What is allowed still is: no options, empty ones, undefined values.
  const file = encodeTileset(picture);
  for (const options of [{}, { tileType: undefined, tileCount: undefined }, { tileType: 1, tileCount: 1 }]) {
    assert.ok(Buffer.from(encodeTileset(picture, options)).equals(Buffer.from(file)));
  }
});

test("a picture too large for WebAssembly's memory is OUT_OF_MEMORY, never a wrapped allocation", async () => {
  await init();
  // 65536 x 16384 x 4 bytes is 2 ** 32, which a 32-bit size wraps to 0; the
  // data is that long where the machine lends the address space (its pages
  // are never touched), so that only the size can stop it.
  let data;
  try {
    data = new Uint8Array(2 ** 32);
  } catch {
    data = new Uint8Array(4);
  }
  for (const [width, height] of [[65536, 16384], [2 ** 32 + 32, 32], [16384, 32768]]) {
    assert.throws(() => encodeTileset({ width, height, data }),
      coded("OUT_OF_MEMORY", `not enough memory for a ${width} x ${height} picture`), `${width} x ${height}`);
  }
  assert.throws(() => encodeTileset({ width: 1.5, height: 2, data: new Uint8Array(12) }),
    coded("BAD_INPUT", "width", TypeError));
});

test("detached buffers are BAD_INPUT, whichever call takes them", async () => {
  await init();
  const file = readFileSync(twoStrips.tileset);
  const detached = () => {
    const buffer = new Uint8Array(file).buffer;
    const view = new DataView(buffer, 3);
    detach(buffer);
    return [buffer, view];
  };
  for (const input of detached()) {
    assert.throws(() => decodeTileset(input), coded("BAD_INPUT", "detached"));
    await assert.rejects(decodeTilesetAsync(input), coded("BAD_INPUT", "detached"));
    await assert.rejects(decodeTilesetStrips(input).next(), coded("BAD_INPUT", "detached"));
  }
  assert.throws(() => encodeTileset({ width: 32, height: 32, data: detached()[1] }), coded("BAD_INPUT", "detached"));
  // Detached after the call, while the WebAssembly is awaited.
  const buffer = new Uint8Array(file).buffer;
  const decoding = decodeTilesetAsync(buffer);
  detach(buffer);
  await assert.rejects(decoding, coded("BAD_INPUT", "detached"));
});

// The strips of `input`, until the decoding fails: `between` runs after each.
async function stripsUntilFailure(input, between) {
  const strips = [];
  try {
    for await (const strip of decodeTilesetStrips(input)) {
      strips.push(Buffer.from(strip.data));
      between();
    }
  } catch (error) {
    return { strips, error };
  }
  return { strips, error: null };
}

test("bytes whose buffer is detached or shrunk between two strips fail with BAD_INPUT after the first", async (t) => {
  const file = readFileSync(twoStrips.tileset);
  const expected = readFileSync(`${fixtures}/${twoStrips.name}.rgba`);
  const firstStrip = expected.subarray(0, twoStrips.width * 32 * 4);
  const changes = { detached: () => {
    const buffer = new Uint8Array(file).buffer;
    return [new Uint8Array(buffer, 0), () => detach(buffer)];
  } };
  if (resizable) {
    changes.shrunk = () => {
      const buffer = new ArrayBuffer(file.length, { maxByteLength: file.length });
      new Uint8Array(buffer).set(file);
      return [buffer, () => buffer.resize(file.length - 1000)];
    };
  } else {
    t.diagnostic(`no resizable ArrayBuffer in Node.js ${process.versions.node}: shrinking not tried`);
  }
  for (const [name, make] of Object.entries(changes)) {
    const [input, change] = make();
    const { strips, error } = await stripsUntilFailure(input, change);
    assert.equal(strips.length, 1, name);
    assert.ok(strips[0].equals(firstStrip), name);
    assert.ok(error, `${name}: no failure`);
    coded("BAD_INPUT", "detached or resized while it was in use")(error);
  }
  if (resizable) {
    // Grown, the bytes it held are still there: every strip as it should be.
    const buffer = new ArrayBuffer(file.length, { maxByteLength: 2 * file.length });
    new Uint8Array(buffer).set(file);
    const { strips, error } = await stripsUntilFailure(buffer, () => buffer.resize(2 * file.length));
    assert.equal(error, null);
    assert.ok(Buffer.concat(strips).equals(expected));
  }
});

test("the declarations and the README name every code these tests have seen", () => {
  const installed = "node_modules/brackenfold-tileset";
  const declarations = readFileSync(`${installed}/index.d.ts`, "utf8");
  const union = /export type TilesetErrorCode =([^;]*);/.exec(declarations)[1];
  const declared = new Set([...union.matchAll(/"([A-Z_]+)"/g)].map((m) => m[1]));
  const readme = readFileSync(`${installed}/README.md`, "utf8");
  assert.ok(seen.size >= 12, [...seen].join(" "));
  for (const code of seen) {
    assert.ok(declared.has(code), `${code} is not in TilesetErrorCode`);
    assert.ok(readme.includes(`\`${code}\``), `${code} is not in the README`);
  }
});

test("the package ships its changelog, whose newest entry is its version and says how to migrate", () => {
  const installed = "node_modules/brackenfold-tileset";
  const { version } = JSON.parse(readFileSync(`${installed}/package.json`, "utf8"));
  const changelog = readFileSync(`${installed}/CHANGELOG.md`, "utf8");
  assert.equal(/^## (\S+)/m.exec(changelog)[1], version);
  const migration = /### Migrating from 1\.x\n([\s\S]*?)\n###/.exec(changelog);
  assert.ok(migration, "no migration note");
  assert.match(migration[1], /await init\(\)/);
  assert.equal(version.split(".")[0], "2");
});
