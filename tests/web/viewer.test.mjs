// The viewer page in real headless Chromium, driven with puppeteer-core, as
// a person uses it: a tileset chosen with the file input or dropped on the
// page, opened from disk (file://) and served over http on 127.0.0.1. The
// plug-in's lines are the picture the canvases must hold.
// Run by tests/web/run.sh; TST_WEB_FIXTURES names the exported fixtures,
// TST_WEB_PAGE the built index.html.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, statSync, truncateSync, unlinkSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, basename } from "node:path";
import { inflateSync } from "node:zlib";
import { launchChromium } from "./chromium.mjs";

const fixtures = process.env.TST_WEB_FIXTURES;
const pagePath = process.env.TST_WEB_PAGE;
const index = JSON.parse(readFileSync(`${fixtures}/fixtures.json`, "utf8"));
const pictures = index.pictures.filter((p) => p.name !== "Largest");
const largest = index.pictures.find((p) => p.name === "Largest");

let browser, server, urls;

before(async () => {
  // The page's folder over http, on the loopback address only: the page,
  // and the npm package's files for the browser's import of it.
  server = createServer((request, response) => {
    const path = new URL(request.url, "http://x").pathname;
    if (path === "/blank.html") {  // a page of no policy, to import the package in
      response.writeHead(200, { "content-type": "text/html" }).end("<!doctype html><title>blank</title>");
      return;
    }
    const file = path === "/" || path === "/index.html" ? pagePath
      : /^\/package\/[a-z.]+$/.test(path) ? `${dirname(pagePath)}${path}` : null;
    if (file === null || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const type = file.endsWith(".html") ? "text/html" : "text/javascript";
    response.writeHead(200, { "content-type": type }).end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  urls = { disk: `file://${pagePath}`, http: `http://127.0.0.1:${server.address().port}/index.html` };
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A page with the viewer, every request it makes recorded.
async function openViewer(where) {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  await page.goto(urls[where]);
  return { page, requests };
}

async function choose(page, path) {
  const input = await page.$("#file");
  await input.uploadFile(path);
  await page.waitForFunction(() => ["done", "refused"].includes(document.body.dataset.state),
    { timeout: 180000 });
  return page.evaluate(() => document.body.dataset.state);
}

// Lines [first, first + count) of the picture as the canvases hold them.
async function canvasLines(page, first, count) {
  const base64 = await page.evaluate((first, count) => {
    const canvases = [...document.querySelectorAll("#canvases canvas")];
    const canvas = canvases.find((c) => first >= Number(c.dataset.top) &&
                                        first < Number(c.dataset.top) + c.height);
    const data = canvas.getContext("2d")
      .getImageData(0, first - Number(canvas.dataset.top), canvas.width, count).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  }, first, count);
  return Buffer.from(base64, "base64");
}

// A canvas keeps no colour under alpha 0: opaque pixels must be exact, and
// transparent ones transparent.
function assertSamePicture(got, expected, what) {
  assert.equal(got.length, expected.length, what);
  for (let i = 0; i < got.length; i += 4) {
    if (expected[i + 3] !== got[i + 3] ||
        (expected[i + 3] === 255 && (expected[i] !== got[i] || expected[i + 1] !== got[i + 1] ||
                                     expected[i + 2] !== got[i + 2]))) {
      assert.fail(`${what}: pixel ${i / 4} is ${[...got.subarray(i, i + 4)]}, ` +
                  `the plug-in's is ${[...expected.subarray(i, i + 4)]}`);
    }
  }
}

for (const where of ["disk", "http"]) {
  test(`from ${where}, every fixture shows the plug-in's picture, and saves it as PNG`, async () => {
    const { page, requests } = await openViewer(where);
    for (const picture of pictures) {
      assert.equal(await choose(page, picture.tileset), "done", picture.name);
      const size = await page.$eval("#picture", (c) => [c.width, c.height]);
      assert.deepEqual(size, [picture.width, picture.height], picture.name);
      const expected = readFileSync(`${fixtures}/${picture.name}.rgba`);
      assertSamePicture(await canvasLines(page, 0, picture.height), expected, picture.name);
      const facts = await page.$eval("#facts", (e) => e.textContent);
      assert.match(facts, new RegExp(`${picture.width} px`), picture.name);
      // The PNG holds every byte of the picture, the colour of transparent pixels too.
      const png = Buffer.from(await page.evaluate(async () => {
        const bytes = await window.tilesetViewer.encodePng();
        let text = "";
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(text);
      }), "base64");
      assert.ok(decodePng(png).equals(expected), `${picture.name}: the saved PNG differs`);
    }
    const own = where === "disk" ? urls.disk : urls.http;
    assert.deepEqual(requests.filter((url) => url !== own && !url.startsWith("data:")), [],
      "the page asked for something outside its own folder");
    await page.close();
  });
}

// The pixels of an 8-bit RGBA PNG whose lines are all unfiltered.
function decodePng(png) {
  let at = 8, width = 0, height = 0;
  const idat = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString("latin1", at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      assert.deepEqual([...data.subarray(8)], [8, 6, 0, 0, 0]);
    } else if (type === "IDAT") {
      idat.push(data);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    assert.equal(raw[y * (width * 4 + 1)], 0, "a filtered line");
    raw.copy(out, y * width * 4, y * (width * 4 + 1) + 1, (y + 1) * (width * 4 + 1));
  }
  return out;
}

test("a file that is not a tileset shows why, and leaves no stale picture", async () => {
  const { page } = await openViewer("disk");
  assert.equal(await choose(page, pictures[0].tileset), "done");
  for (const file of index.malformed) {
    assert.equal(await choose(page, file.tileset), "refused", file.name);
    const alert = await page.$eval("[role=alert]", (e) => (e.hidden ? "" : e.textContent));
    assert.ok(alert.includes(file.reason), `${file.name}: the alert says "${alert}"`);
    assert.equal(await page.$("#picture"), null, `${file.name}: a picture stayed`);
  }
  await page.close();
});

test("a dropped file is shown; the keyboard zooms and toggles the grid", async () => {
  const { page } = await openViewer("http");
  const picture = pictures.find((p) => p.height > 32) ?? pictures[0];
  const bytes = readFileSync(picture.tileset).toString("base64");
  await page.evaluate((bytes, name) => {
    const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], name));
    document.querySelector("#viewport").dispatchEvent(
      new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, bytes, basename(picture.tileset));
  await page.waitForFunction(() => document.body.dataset.state === "done");
  assertSamePicture(await canvasLines(page, 0, picture.height),
    readFileSync(`${fixtures}/${picture.name}.rgba`), "dropped");
  await page.keyboard.press("+");
  await page.keyboard.press("+");
  const style = await page.$eval("#picture", (c) => [c.style.width, c.width]);
  assert.deepEqual(style, [`${picture.width * 3}px`, picture.width], "zoom scales only the display");
  assert.equal(await page.$eval("#grid-lines", (e) => e.hidden), false);
  await page.keyboard.press("g");
  assert.equal(await page.$eval("#grid-lines", (e) => e.hidden), true);
  // The tile under the pointer, and the empty places past the tile count.
  const box = await page.$eval("#stage", (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top]; });
  await page.mouse.move(box[0] + 1, box[1] + 1);
  assert.match(await page.$eval("#pointer-tile", (e) => e.textContent), /^tile 0 /);
  await page.close();
});

test("the largest tileset: stacked canvases, each 1:1, the plug-in's picture", { skip: !largest }, async () => {
  const { page } = await openViewer("disk");
  assert.equal(await choose(page, largest.tileset), "done");
  const heights = await page.$$eval("#canvases canvas", (list) => list.map((c) => [c.width, c.height, c.id]));
  assert.ok(heights.length > 1, "one canvas taller than a canvas may be");
  assert.equal(heights[0][2], "picture");
  assert.equal(heights.reduce((sum, [, h]) => sum + h, 0), largest.height);
  for (const [w, h] of heights) assert.ok(w === largest.width && h <= 65535);
  assert.equal(await page.$eval("#split-note", (e) => e.hidden), false);
  const expected = readFileSync(`${fixtures}/Largest.rgba`);
  const lineBytes = largest.width * 4;
  for (const y of [0, 1, 31, 32, 65503, 65504, 65505, 99999, largest.height - 1]) {
    assertSamePicture(await canvasLines(page, y, 1), expected.subarray(y * lineBytes, (y + 1) * lineBytes),
      `line ${y}`);
  }
  const timing = await page.evaluate(() => window.tilesetViewer.state.timing);
  console.log(`# viewer, largest tileset (${statSync(largest.tileset).size} bytes): first strip painted ` +
              `after ${timing.firstStrip.toFixed(0)} ms, the whole picture after ${timing.whole.toFixed(0)} ms`);
  await page.close();
});

test("the npm package, imported by a browser, decodes as in Node", async () => {
  const page = await browser.newPage();
  await page.goto(urls.http.replace("index.html", "blank.html"));
  for (const picture of pictures.slice(0, 4)) {
    const bytes = readFileSync(picture.tileset).toString("base64");
    const got = await page.evaluate(async (bytes) => {
      const { init, decodeTileset } = await import("/package/index.js");
      await init();
      const t = decodeTileset(Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0)));
      let text = "";
      for (let i = 0; i < t.data.length; i += 0x8000) text += String.fromCharCode(...t.data.subarray(i, i + 0x8000));
      return { width: t.width, height: t.height, data: btoa(text) };
    }, bytes);
    assert.deepEqual([got.width, got.height], [picture.width, picture.height], picture.name);
    assert.ok(Buffer.from(got.data, "base64").equals(readFileSync(`${fixtures}/${picture.name}.rgba`)),
      `${picture.name}: the browser's decode differs from the plug-in's lines`);
  }
  await page.close();
});

test("a file of 2.2 GB, a valid header and a little data, shows its picture", async () => {
  const path = `${fixtures}/huge.tst`;
  const start = readFileSync(pictures.find((p) => p.name === "NineteenTiles").tileset).subarray(0, 6 + 40000);
  writeFileSync(path, start);
  truncateSync(path, 2.2e9);  // a hole: zero bytes, opaque black, past what was written
  const { page } = await openViewer("disk");
  assert.equal(await choose(page, path), "done");
  const size = await page.$eval("#picture", (c) => [c.width, c.height]);
  assert.deepEqual(size, [288, 96]);
  const first = await canvasLines(page, 0, 1);
  assert.deepEqual([...first.subarray(0, 4)], [...readFileSync(`${fixtures}/NineteenTiles.rgba`).subarray(0, 4)]);
  assert.deepEqual([...(await canvasLines(page, 95, 1)).subarray(0, 4)], [0, 0, 0, 255]);
  unlinkSync(path);
  await page.close();
});

test("a file that cannot be read says so, with its name and the reason", async () => {
  const { page } = await openViewer("disk");
  await page.evaluate(() => {
    Blob.prototype.arrayBuffer = () =>
      Promise.reject(new DOMException("The file could not be read.", "NotReadableError"));
  });
  assert.equal(await choose(page, pictures[0].tileset), "refused");
  const alert = await page.$eval("[role=alert]", (e) => (e.hidden ? "" : e.textContent));
  assert.equal(alert, `${basename(pictures[0].tileset)}: cannot be read: The file could not be read.`);
  await page.close();
});

test("the page needs nothing beside it", () => {
  const html = readFileSync(pagePath, "utf8");
  assert.doesNotMatch(html, /<script[^>]+src=|<link[^>]+href=|https?:\/\//i);
  assert.equal(dirname(pagePath).length > 0, true);
});
