// The npm package's decodeTileset on one file: the median of several runs.
//   node web_bench.mjs TILESET [RUNS]   (from a folder where the package is installed)
import { readFileSync } from "node:fs";
import { init, decodeTileset } from "brackenfold-tileset";

await init();
const bytes = new Uint8Array(readFileSync(process.argv[2]));
const runs = Number(process.argv[3] ?? 7);
const times = [];
for (let i = 0; i < runs; ++i) {
  const start = performance.now();
  decodeTileset(bytes);
  times.push(performance.now() - start);
}
times.sort((a, b) => a - b);
console.log(times[Math.floor(times.length / 2)].toFixed(2));
