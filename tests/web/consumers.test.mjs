// The npm package as web developers build with it, each consumer a fresh
// project in this folder where the packed package is installed: esbuild in
// every output format for es2020, Vite and webpack pages (and a Vite worker)
// in headless Chromium, TypeScript 5.0, 5.9 and 7 in strict mode, module and
// classic workers (the README's recipe), and publint and attw on the package.
// Each picture is checked against the plug-in's lines by a digest.
// Run by tests/web/run.sh; TST_WEB_FIXTURES names the exported fixtures,
// TST_WEB_PACKAGE the built package.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join } from "node:path";
import { launchChromium } from "./chromium.mjs";

const work = process.cwd();
const fixtures = process.env.TST_WEB_FIXTURES;
const packageDir = process.env.TST_WEB_PACKAGE;
const index = JSON.parse(readFileSync(`${fixtures}/fixtures.json`, "utf8"));
const sample = index.pictures.find((p) => p.name === "TenTilesExtraTilesInTheFile");

// What every consumer prints of the picture it decoded.
const DIGEST = `function digest(t) {
  let h = 0;
  for (let i = 0; i < t.data.length; ++i) h = (Math.imul(h, 31) + t.data[i]) >>> 0;
  return t.width + "x" + t.height + ":" + h;
}`;
const expected = (() => {
  const data = readFileSync(`${fixtures}/${sample.name}.rgba`);
  let h = 0;
  for (let i = 0; i < data.length; ++i) h = (Math.imul(h, 31) + data[i]) >>> 0;
  return `${sample.width}x${sample.height}:${h}`;
})();

function run(command, args, cwd = work) {
  try {
    return execFileSync(command, args, { cwd, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  } catch (error) {
    assert.fail(`${command} ${args.join(" ")} failed:\n${error.stdout}\n${error.stderr}`);
  }
}
const bin = (name) => join(work, "node_modules", ".bin", name);

function project(name, files) {
  const dir = join(work, name);
  mkdirSync(dir, { recursive: true });
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(join(dir, path, ".."), { recursive: true });
    writeFileSync(join(dir, path), text);
  }
  return dir;
}

let browser, server, serving = work;
before(async () => {
  // Whatever folder `serving` names, over http on the loopback address.
  server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = join(serving, path === "/" ? "index.html" : path);
    if (!file.startsWith(serving) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const types = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript",
      ".cjs": "text/javascript" };
    response.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" })
      .end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// The title a page sets once its consumer has decoded the sample, or failed.
async function titleOf(folder, path = "/index.html") {
  serving = folder;
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`http://127.0.0.1:${server.address().port}${path}`);
  try {
    await page.waitForFunction(() => document.title !== "", { timeout: 60000 });
  } catch {
    assert.fail(`the page never answered; its errors: ${errors.join("; ")}`);
  }
  const title = await page.title();
  await page.close();
  return title;
}

test("esbuild bundles it as iife, cjs and esm for es2020, and each bundle decodes", () => {
  const dir = project("esbuild-app", {
    "entry.mjs": `import { init, decodeTileset } from "brackenfold-tileset";
import { readFileSync } from "node:fs";
${DIGEST}
init().then(() => console.log(digest(decodeTileset(readFileSync(process.env.SAMPLE)))));
`,
  });
  for (const format of ["iife", "cjs", "esm"]) {
    const out = join(dir, `out-${format}.${format === "esm" ? "mjs" : "cjs"}`);
    run(bin("esbuild"), [join(dir, "entry.mjs"), "--bundle", "--platform=node", `--format=${format}`,
      "--target=es2020", "--log-level=error", `--outfile=${out}`]);
    const printed = execFileSync(process.execPath, [out], { env: { ...process.env, SAMPLE: sample.tileset },
      encoding: "utf8" }).trim();
    assert.equal(printed, expected, format);
  }
});

const pageMain = `${DIGEST}
const worker = new Worker(new URL("./worker.js", import.meta.url), { type: "module" });
fetch("/sample.tst").then((r) => r.arrayBuffer()).then(async (bytes) => {
  const main = digest(await decodeTilesetAsync(bytes));
  worker.onmessage = (event) => { document.title = main + " " + event.data; };
  worker.postMessage(bytes);
}).catch((error) => { document.title = "error: " + error.message; });
`;
const pageWorker = `import { decodeTilesetAsync } from "brackenfold-tileset";
${DIGEST}
self.onmessage = async (event) => self.postMessage(digest(await decodeTilesetAsync(event.data)));
`;

// Vite 8 and webpack-cli 7 run on Node.js 20.19 and later; Debian 12's own
// Node.js is 18, where these two say why they did not run.
const [nodeMajor, nodeMinor] = process.versions.node.split(".").map(Number);
const bundlers = nodeMajor > 20 || (nodeMajor === 20 && nodeMinor >= 19) ? {}
  : { skip: `Vite 8 and webpack-cli 7 need Node.js 20.19 or later, not ${process.versions.node}` };

test("a Vite page and its worker, with Vite's defaults, decode in Chromium", bundlers, async () => {
  const dir = project("vite-app", {
    "index.html": `<!doctype html><script type="module" src="/main.js"></script>`,
    "main.js": `import { decodeTilesetAsync } from "brackenfold-tileset";\n${pageMain}`,
    "worker.js": pageWorker,
  });
  mkdirSync(join(dir, "public"), { recursive: true });
  copyFileSync(sample.tileset, join(dir, "public", "sample.tst"));
  run(bin("vite"), ["build", "--logLevel", "error"], dir);
  assert.equal(await titleOf(join(dir, "dist")), `${expected} ${expected}`);
});

test("a webpack page and its worker decode in Chromium", bundlers, async () => {
  const dir = project("webpack-app", {
    "src/index.js": `import { decodeTilesetAsync } from "brackenfold-tileset";\n${pageMain}`,
    "src/worker.js": pageWorker,
    "dist/index.html": `<!doctype html><script src="/main.js"></script>`,
  });
  copyFileSync(sample.tileset, join(dir, "dist", "sample.tst"));
  run(bin("webpack"), ["--mode", "production", "--entry", "./src/index.js", "--output-path", "dist",
    "--no-stats"], dir);
  assert.equal(await titleOf(join(dir, "dist")), `${expected} ${expected}`);
});

// The worker recipe of the package's README, as it stands there.
function readmeRecipe() {
  const readme = readFileSync(join(work, "package-readme.md"), "utf8");
  const recipe = /<!-- worker\.js -->\s*```js\n([\s\S]*?)```/.exec(readme);
  assert.ok(recipe, "the README has no worker recipe");
  return recipe[1];
}

test("the README's module worker, and a classic worker, answer a message posted at once", async () => {
  const recipe = readmeRecipe().replace('"brackenfold-tileset"', '"/node_modules/brackenfold-tileset/index.js"');
  project("workers", {
    "module-worker.mjs": recipe,
    "classic-worker.js": `importScripts("/node_modules/brackenfold-tileset/brackenfold-tileset.iife.js");
self.onmessage = async (event) => {
  await BrackenfoldTileset.init();
  const t = BrackenfoldTileset.decodeTileset(event.data);
  self.postMessage({ width: t.width, height: t.height, data: t.data });
};
`,
    "index.html": `<!doctype html><script type="module">
${DIGEST}
const bytes = await (await fetch("/workers/sample.tst")).arrayBuffer();
const answer = (worker) => new Promise((resolve, reject) => {
  worker.onmessage = (event) => resolve(digest(event.data));
  worker.onerror = (event) => reject(new Error(event.message));
});
// Each message posted right after the worker is made.
const module = new Worker("/workers/module-worker.mjs", { type: "module" });
const moduleAnswer = answer(module);
module.postMessage(bytes.slice(0));
const classic = new Worker("/workers/classic-worker.js");
const classicAnswer = answer(classic);
classic.postMessage(bytes.slice(0));
Promise.all([moduleAnswer, classicAnswer]).then((answers) => { document.title = answers.join(" "); },
  (error) => { document.title = "error: " + error.message; });
</script>`,
  });
  copyFileSync(sample.tileset, join(work, "workers", "sample.tst"));
  assert.equal(await titleOf(work, "/workers/index.html"), `${expected} ${expected}`);
});

test("TypeScript 5.0, 5.9 and 7 take its declarations in strict mode, ESM and CommonJS", () => {
  project("ts-app", {
    "consumer.mts": `import { init, decodeTileset, decodeTilesetAsync, decodeTilesetStrips, encodeTileset,
  TilesetError, type Tileset } from "brackenfold-tileset";
await init();
const tileset: Tileset = decodeTileset(new Uint8Array(6));
const image = new ImageData(tileset.data, tileset.width, tileset.height);
const file = encodeTileset({ width: image.width, height: image.height, data: image.data },
  { tileType: 1 });
try {
  await decodeTilesetAsync(new Blob([file]));
} catch (error) {
  if (error instanceof TilesetError && error.code === "BAD_VERSION") console.log(error.message);
}
for await (const strip of decodeTilesetStrips(file.buffer)) new ImageData(strip.data, strip.width, strip.lines);
`,
    "consumer.cts": `import tilesets = require("brackenfold-tileset");
tilesets.init().then(() => {
  const t = tilesets.decodeTileset(new DataView(new ArrayBuffer(6)));
  const image: ImageData = new ImageData(t.data, t.width, t.height);
  console.log(image.width);
});
`,
    "bundler.ts": `import { decodeTileset } from "brackenfold-tileset";
export const image = (bytes: ArrayBuffer) => {
  const t = decodeTileset(bytes);
  return new ImageData(t.data, t.width, t.height);
};
`,
  });
  // Strict, the DOM's types, and nothing else (no @types from anywhere).
  const config = (module, resolution, files) => JSON.stringify({
    compilerOptions: { strict: true, noEmit: true, skipLibCheck: false, target: "es2022",
      lib: ["es2022", "dom", "dom.iterable"], types: [], module, moduleResolution: resolution },
    files,
  });
  writeFileSync(join(work, "ts-app", "node.json"),
    config("nodenext", "nodenext", ["consumer.mts", "consumer.cts"]));
  writeFileSync(join(work, "ts-app", "bundler.json"), config("esnext", "bundler", ["bundler.ts"]));
  for (const version of ["5.0", "5.9", "7"]) {
    const tsc = join(work, "node_modules", `typescript-${version}`, "bin", "tsc");
    for (const project of ["node.json", "bundler.json"]) {
      run(process.execPath, [tsc, "-p", join("ts-app", project)]);
    }
  }
});

test("publint and attw find nothing to say of the package", () => {
  run(bin("publint"), [packageDir, "--strict"]);
  run(bin("attw"), ["--pack", packageDir, "--format", "ascii"]);
});
