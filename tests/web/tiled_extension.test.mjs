// The Tiled extension (src/tiled/brackenfold-tileset.js), a second reader and
// writer of the format in plain JavaScript, held against the project's own:
// on every fixture, golden pair and fuzz seed, the same bytes give the same
// picture or the same refusal (code and sentence), and the same pictures
// give the same files or refusals. The pixels' oracle is the plug-in's lines
// (export_fixtures), the golden pairs' their committed PNGs; the refusals'
// and the files' the core, compiled to WebAssembly in the npm package. The
// extension runs as Tiled runs it, over stand-ins for Tiled's BinaryFile,
// Image and Tileset (tiled_host.mjs), and its reader and writer also
// directly. Run by tests/web/run.sh; TST_WEB_FIXTURES names the exported
// fixtures, TST_TILED_EXTENSION the extension's file.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import * as core from "brackenfold-tileset";
import { BinaryFile, Image, Tileset, loadExtension } from "./tiled_host.mjs";

const fixtures = process.env.TST_WEB_FIXTURES;
const { format, api } = loadExtension(process.env.TST_TILED_EXTENSION);
const json = (name) => JSON.parse(readFileSync(`${fixtures}/${name}`, "utf8"));
const table = json("fixtures.json"), golden = json("golden.json").golden, seeds = json("files.json").files;
const scratch = mkdtempSync(path.join(fixtures, "tiled-"));
process.on("exit", () => rmSync(scratch, { recursive: true, force: true }));

// Every input file, with the picture its oracle gives (null: refused).
const picture = (width, height, rgba) => ({ width, height, rgba });
const inputs = [
  ...table.pictures.map((p) => ({ label: p.name, tileset: p.tileset,
    picture: picture(p.width, p.height, `${fixtures}/${p.name}.rgba`) })),
  ...table.malformed.map((m) => ({ label: m.name, tileset: m.tileset, picture: null, reason: m.reason })),
  ...golden.map((g) => ({ label: `golden ${g.name}`, tileset: g.tileset,
    picture: picture(g.width, g.height, g.rgba) })),
  ...seeds.map((s) => ({ label: `seed ${path.basename(path.dirname(s.tileset))}/${path.basename(s.tileset)}`,
    tileset: s.tileset, picture: s.width === 0 ? null : picture(s.width, s.height, s.rgba) })),
];
// Pictures of more bytes (the largest tileset's) are read only as Tiled
// reads them, and written back only where the file must come back byte for
// byte: each pass over them takes a second.
const HUGE = 1 << 24;

// What a call gives: { value } or { error }.
function attempt(call) {
  try {
    return { value: call() };
  } catch (error) {
    return { error };
  }
}

function sameBytes(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: ${actual.length} bytes, not ${expected.length}`);
  assert.ok(Buffer.from(actual.buffer, actual.byteOffset, actual.length)
    .equals(Buffer.from(expected.buffer, expected.byteOffset, expected.length)), `${what}: other bytes`);
}

// The same refusal: the core's code and sentence.
function sameRefusal(actual, expected, what) {
  assert.ok(actual.error, `${what}: accepted, but the core refuses: ${expected.message}`);
  assert.equal(actual.error.code, expected.code, what);
  assert.equal(actual.error.message, expected.message, what);
  assert.equal(String(actual.error), expected.message, `${what}: as Tiled shows it`);
}

// Encoding: the extension's file or refusal, then the core's, for one request.
function sameEncoding(image, request, what) {
  const ours = attempt(() => api.saveTileset(image, request).bytes);
  const theirs = attempt(() => core.encodeTileset(image, request));
  const label = `${what}, ${JSON.stringify(request)}`;
  if (theirs.error) sameRefusal(ours, theirs.error, label);
  else if (ours.error) assert.fail(`${label}: refused (${ours.error.message}), but the core writes it`);
  else sameBytes(ours.value, theirs.value, label);
  return theirs;
}

// The requests a decoded picture is encoded with: none, each type, the
// file's own type and count, and counts that do not fit.
function requestsFor(decoded) {
  const own = { tileType: decoded.tileType, tileCount: decoded.tileCount };
  return [{}, own, { tileCount: decoded.tileCount }, { tileCount: decoded.tileCount + 9 },
    { tileCount: 32768 }, ...[1, 2, 3, 4, 5, 6, 7].map((tileType) => ({ tileType })),
    { tileType: decoded.tileType % 2 === 1 ? 2 : 1, tileCount: decoded.tileCount }];
}

let pictures = 0, writtenBack = 0, encodings = 0;

for (const [i, input] of inputs.entries()) {
  test(`${input.label}: the extension reads and writes what the core does`, async () => {
    await core.init();
    const bytes = readFileSync(input.tileset);
    const oracle = attempt(() => core.decodeTileset(bytes));
    assert.equal(oracle.error === undefined, input.picture !== null,
      `${input.label}: the plug-in and the core disagree on whether it is a tileset`);
    const huge = oracle.value && oracle.value.data.length > HUGE;
    const decoded = huge ? { value: { ...oracle.value, data: null } }
      : attempt(() => api.decodeTileset(new Uint8Array(bytes)));
    const read = attempt(() => format.read(input.tileset));
    if (oracle.error) {
      if (input.reason) assert.ok(oracle.error.message.includes(input.reason), input.label);
      sameRefusal(decoded, oracle.error, input.label);
      sameRefusal(read, oracle.error, `${input.label} in Tiled`);
      return;
    }
    const expected = readFileSync(input.picture.rgba);
    assert.ok(!decoded.error, `${input.label}: refused: ${decoded.error && decoded.error.message}`);
    const { value } = decoded;
    for (const key of ["width", "height", "tileSize", "tileType", "tileCount"]) {
      assert.equal(value[key], oracle.value[key], `${input.label}: ${key}`);
    }
    if (!huge) sameBytes(value.data, expected, `${input.label}: the picture against the plug-in's lines`);

    // As Tiled opens it: an image tileset of the picture, tiles of the
    // file's size, the file its source, its type and count recorded.
    assert.ok(!read.error, `${input.label}: Tiled's read refused: ${read.error && read.error.message}`);
    const tileset = read.value;
    assert.ok(tileset instanceof Tileset);
    assert.equal(tileset.tileWidth, value.tileSize);
    assert.equal(tileset.tileHeight, value.tileSize);
    assert.equal(tileset.image, input.tileset);
    assert.equal(tileset.tileCount, (value.width / value.tileSize) * (value.height / value.tileSize));
    assert.equal(tileset.property("tile-type"), value.tileType);
    assert.equal(tileset.property("tile-count"), value.tileCount);
    assert.equal(tileset.loadedImage.format, Image.Format_RGBA8888);
    sameBytes(tileset.loadedImage.data, expected, `${input.label}: Tiled's image, against the plug-in's`);

    // Written back: the core's file of that picture, type and count; a
    // complete file byte for byte.
    pictures += 1;
    const complete = bytes.length === 6 + value.tileCount * value.tileSize * value.tileSize * 3;
    if (huge && !complete) return;
    const own = { tileType: value.tileType, tileCount: value.tileCount };
    const out = path.join(scratch, `${i}.tst`);
    assert.equal(format.write(tileset, out), "", input.label);
    const written = readFileSync(out);
    rmSync(out);
    writtenBack += 1;
    if (complete) sameBytes(written, bytes, `${input.label}: a complete file written back`);
    if (huge) return;
    sameBytes(written, core.encodeTileset(oracle.value, own), `${input.label}: written back`);

    for (const request of requestsFor(value)) {
      sameEncoding(value, request, input.label);
      encodings += 1;
    }
  });
}

// A small deterministic random source, so that a failure can be replayed.
function randomSource(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const below = (n) => Math.floor(next() * n);
  return { next, below, pick: (list) => list[below(list.length)] };
}

// Pictures that never were tilesets: sizes that fit and sizes that do not,
// tile places empty or drawn, with now and then a partial alpha or an
// opaque pixel in the key colour, encoded with random requests.
test("random pictures give the same files or refusals as the core's", async () => {
  await core.init();
  const random = randomSource(20);
  const sizes = [[32, 32], [96, 32], [288, 32], [16, 16], [144, 16], [160, 16], [288, 64], [288, 96],
    [288, 48], [288, 16], [33, 32], [64, 48], [300, 64], [16, 32], [32, 16], [288, 288], [288, 1040]];
  const outcomes = new Map();
  for (let n = 0; n < 400; ++n) {
    const [width, height] = random.pick(sizes);
    const data = new Uint8Array(width * height * 4);
    const placeSize = random.pick([16, 32]);
    const drawn = random.next();  // the share of tile places drawn
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const place = Math.floor(y / placeSize) * 97 + Math.floor(x / placeSize);
        if (((place * 2654435761) >>> 0) / 4294967296 >= drawn) continue;
        const at = (y * width + x) * 4;
        data.set([random.below(256), random.below(256), random.below(256), 255], at);
      }
    }
    const faults = random.below(4);
    for (let k = 0; k < faults; ++k) {
      const at = random.below(width * height) * 4;
      if (random.next() < 0.5) data[at + 3] = 1 + random.below(254);
      else data.set([0, 1, 2, 255], at);
    }
    const request = {};
    if (random.next() < 0.6) request.tileType = 1 + random.below(7);  // 7: no such type
    if (random.next() < 0.5) request.tileCount = random.pick([1, 9, 10, 18, 19, 27, 28, 36, 80, 162]);
    const what = `random picture ${n}, ${width} x ${height}`;
    const theirs = sameEncoding({ width, height, data }, request, what);
    const outcome = theirs.error ? theirs.error.code : "written";
    outcomes.set(outcome, (outcomes.get(outcome) || 0) + 1);
  }
  // The cases reach every way a picture is written or refused.
  for (const outcome of ["written", "SIZE_MISMATCH", "PARTIAL_ALPHA", "OPAQUE_KEY_COLOUR",
    "TILE_COUNT_NEEDED", "BAD_TILE_TYPE"]) {
    assert.ok(outcomes.get(outcome) > 0, `no random picture came out ${outcome}`);
  }
});

// The tallest pictures: past 3,640 rows of 16-pixel tiles, the count the
// height allows meets the most a header holds, 32,767.
test("the tallest pictures count at most 32767 tiles, as the core's do", async () => {
  await core.init();
  for (const height of [58256, 58272]) {
    const data = new Uint8Array(288 * height * 4);
    data.fill(255, (288 * (height - 1) + 287) * 4, 288 * height * 4);  // the last pixel, white
    for (const request of [{}, { tileType: 2 }, { tileType: 2, tileCount: 32767 }]) {
      sameEncoding({ width: 288, height, data }, request, `a 288 x ${height} picture`);
    }
  }
});

// ---- Tiled's tilesets that were not read from a tileset file ----

// A picture of `width` x `height` whose every pixel is opaque, its colour
// telling it apart, none the key colour.
function drawn(width, height) {
  const data = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) data.set([i & 0xff, 40 + (i >> 8) % 200, 7, 255], 4 * i);
  return { width, height, data };
}

// A tileset Tiled loaded from a .tsx whose image is `image`, a picture
// "on disk" under the name tiles.png.
function tsxTileset({ tileSize = 32, image, props = {}, ...more }) {
  const tileset = new Tileset("tiles");
  tileset.setTileSize(tileSize, tileSize);
  tileset.image = path.join(scratch, "tiles.png");
  Image.files.set(tileset.image, image);
  for (const [key, value] of Object.entries(props)) tileset.setProperty(key, value);
  return Object.assign(tileset, more);
}

test("a tileset of one picture is exported as the core writes that picture", async () => {
  await core.init();
  const magenta = drawn(288, 64);
  for (let i = 0; i < 288 * 10; ++i) magenta.data.set([255, 0, 255, 255], 4 * i * 3);
  const clear = { ...magenta, data: magenta.data.slice() };
  for (let at = 0; at < clear.data.length; at += 4) {
    const [r, g, b] = clear.data.subarray(at, at + 3);
    if (r === 255 && g === 0 && b === 255) clear.data[at + 3] = 0;
  }
  const partial = drawn(64, 32);
  partial.data[4 * 100 + 3] = 128;
  const halfEmpty = drawn(288, 64);
  halfEmpty.data.fill(0, 288 * 32 * 4);
  const cases = [
    { what: "32-pixel tiles: type 1, the fewest tiles", tileset: { image: drawn(288, 64) },
      core: { tileType: 1 } },
    { what: "16-pixel tiles: type 2", tileset: { tileSize: 16, image: drawn(288, 48) },
      core: { tileType: 2 } },
    { what: "a row of tiles", tileset: { image: drawn(96, 32) }, core: { tileType: 1 } },
    { what: "the count from the last place that shows anything", tileset: { tileSize: 16, image: halfEmpty },
      core: { tileType: 2 } },
    { what: "the recorded type and count", tileset: { image: drawn(288, 64), props: { "tile-type": 5,
      "tile-count": 14 } }, core: { tileType: 5, tileCount: 14 } },
    { what: "a record written as text", tileset: { tileSize: 16, image: drawn(288, 48),
      props: { "tile-type": "4", "tile-count": "25" } }, core: { tileType: 4, tileCount: 25 } },
    { what: "a recorded type of the other tile size is not taken, nor its count", tileset: {
      image: drawn(288, 64), props: { "tile-type": 2, "tile-count": 14 } }, core: { tileType: 1 } },
    { what: "a record that is no number is none", tileset: { image: drawn(288, 64),
      props: { "tile-type": "five", "tile-count": -3 } }, core: { tileType: 1 } },
    { what: "Tiled's transparent colour is transparent", tileset: { image: magenta,
      transparentColor: "#ff00ff" }, picture: clear, core: { tileType: 1 } },
    { what: "a recorded count that does not fit the picture", tileset: { image: drawn(288, 64),
      props: { "tile-type": 1, "tile-count": 30 } }, core: { tileType: 1, tileCount: 30 } },
    { what: "a picture of no tileset's size", tileset: { image: drawn(300, 64) }, core: { tileType: 1 } },
    { what: "partial alpha", tileset: { image: partial }, core: { tileType: 1 } },
  ];
  for (const c of cases) {
    const tileset = tsxTileset(c.tileset);
    const out = path.join(scratch, "exported.tst");
    rmSync(out, { force: true });
    const said = format.write(tileset, out);
    const theirs = attempt(() => core.encodeTileset(c.picture || c.tileset.image, c.core));
    if (theirs.error) {
      assert.equal(said, `${out}: ${theirs.error.message}`, c.what);
      assert.ok(!existsSync(out), `${c.what}: a file was written`);
    } else {
      assert.equal(said, "", c.what);
      sameBytes(readFileSync(out), theirs.value, c.what);
    }
  }
});

test("what is no picture of 16- or 32-pixel tiles is refused, and nothing is written", () => {
  const cases = [
    { what: "24-pixel tiles", tileset: { tileSize: 24, image: drawn(96, 24) },
      says: "the tiles are 24 x 24 pixels; a Brackenfold tileset's are 32 x 32 or 16 x 16" },
    { what: "tiles that are not square", tileset: { image: drawn(96, 32), tileHeight: 16 },
      says: "the tiles are 32 x 16 pixels" },
    { what: "a margin", tileset: { image: drawn(96, 32), margin: 2 },
      says: "the tiles have a margin of 2 and a spacing of 0 pixels" },
    { what: "spacing", tileset: { image: drawn(96, 32), tileSpacing: 1 }, says: "a spacing of 1 pixels" },
    { what: "an image collection", tileset: { image: drawn(32, 32), isCollection: true },
      says: "an image collection is no Brackenfold tileset" },
    { what: "an image collection in Tiled 1.8", tileset: { image: drawn(32, 32), isCollection: undefined,
      collection: true }, says: "an image collection is no Brackenfold tileset" },
  ];
  for (const c of cases) {
    const out = path.join(scratch, "refused.tst");
    const said = format.write(tsxTileset(c.tileset), out);
    assert.ok(said.startsWith(`${out}: `) && said.includes(c.says), `${c.what}: ${said}`);
    assert.ok(!existsSync(out), `${c.what}: a file was written`);
  }
  const noImage = tsxTileset({ image: drawn(32, 32) });
  noImage.image = "";
  assert.equal(format.write(noImage, path.join(scratch, "refused.tst")),
    `${path.join(scratch, "refused.tst")}: the tileset has no image`);
  const unreadable = tsxTileset({ image: drawn(32, 32) });
  unreadable.image = path.join(scratch, "nowhere.png");
  assert.match(format.write(unreadable, path.join(scratch, "refused.tst")),
    /the image .*nowhere\.png cannot be read$/);
  assert.ok(!existsSync(path.join(scratch, "refused.tst")));
});

test("a tileset whose image is a tileset file takes that file's header as its record", async () => {
  await core.init();
  // As a .tsx made with the Qt plug-in names it: no properties, the image a .tst.
  const source = table.pictures.find((p) => p.name === "Type6");
  const tileset = new Tileset("tiles");
  tileset.setTileSize(16, 16);
  tileset.image = source.tileset;
  const out = path.join(scratch, "from-tsx.tst");
  assert.equal(format.write(tileset, out), "");
  sameBytes(readFileSync(out), readFileSync(source.tileset), "the image's own file back");

  // A tileset file that is its image and is no tileset: the image's refusal.
  const bad = table.malformed.find((m) => m.name === "Version19");
  tileset.image = bad.tileset;
  const said = format.write(tileset, path.join(scratch, "bad.tst"));
  assert.equal(said, `${path.join(scratch, "bad.tst")}: the image ${bad.tileset}: ` +
    `not a Brackenfold tileset: ${bad.reason}`);
});

test("saving a tileset over the file it was read from gives that file back", () => {
  const source = table.pictures.find((p) => p.name === "NineteenTiles");
  const copy = path.join(scratch, "saved-in-place.tst");
  writeFileSync(copy, readFileSync(source.tileset));
  const tileset = format.read(copy);
  assert.equal(format.write(tileset, copy), "");
  sameBytes(readFileSync(copy), readFileSync(source.tileset), "saved in place");
});

test("reading takes only the bytes the picture shows, whatever follows", () => {
  const source = table.pictures.find((p) => p.name === "TenTilesExtraTilesInTheFile");
  const long = path.join(scratch, "long.tst");
  const bytes = readFileSync(source.tileset);
  writeFileSync(long, Buffer.concat([bytes, Buffer.alloc(5 << 20, 77)]));
  BinaryFile.bytesRead = 0;
  const tileset = format.read(long);
  assert.equal(BinaryFile.bytesRead, 6 + 2 * 288 * 32 * 3);
  sameBytes(tileset.loadedImage.data, readFileSync(`${fixtures}/${source.name}.rgba`), "a long file");
});

test("files that cannot be read or written say so, with their names", () => {
  const missing = path.join(scratch, "missing.tst");
  const read = attempt(() => format.read(missing));
  assert.equal(read.error.code, "READ_FAILED");
  assert.equal(read.error.message, `cannot be read: Unable to open file '${missing}': ENOENT`);

  const tileset = format.read(table.pictures[0].tileset);
  const nowhere = path.join(scratch, "no-such-folder", "out.tst");
  assert.equal(format.write(tileset, nowhere),
    `${nowhere}: cannot be written: Unable to open file '${nowhere}': ENOENT`);
  assert.ok(!existsSync(path.dirname(nowhere)));

  // A write that fails halfway leaves the file as it was, and nothing beside it.
  const folder = mkdtempSync(path.join(scratch, "full-"));
  const target = path.join(folder, "kept.tst");
  writeFileSync(target, "what was there");
  BinaryFile.failWrites = true;
  try {
    assert.equal(format.write(tileset, target), `${target}: cannot be written: No space left on device`);
  } finally {
    BinaryFile.failWrites = false;
  }
  assert.equal(readFileSync(target, "utf8"), "what was there");
  assert.deepEqual(readdirSync(folder), ["kept.tst"]);
});

test("what the differential tests covered", (t) => {
  const refused = seeds.filter((s) => s.width === 0).length;
  t.diagnostic(`${table.pictures.length} fixture pictures, ${table.malformed.length} malformed fixtures, ` +
    `${golden.length} golden pairs, ${seeds.length} fuzz seeds (${refused} refused): ${pictures} ` +
    `pictures read, ${writtenBack} written back, ${encodings} encodings, and 400 random pictures`);
  assert.equal(pictures, inputs.filter((input) => input.picture !== null).length);
});
