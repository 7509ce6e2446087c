// The viewer's time from choosing the largest tileset to its first painted
// strip, in headless Chromium: the median of several choices.
//   node viewer_bench.mjs PAGE TILESET [RUNS]   (puppeteer-core installed here)
import puppeteer from "puppeteer-core";

const [page, tileset, runs = "7"] = process.argv.slice(2);
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: "new",
  timeout: 120000,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});
const times = [];
for (let i = 0; i < Number(runs); ++i) {
  const tab = await browser.newPage();
  await tab.goto(`file://${page}`);
  await (await tab.$("#file")).uploadFile(tileset);
  await tab.waitForFunction(() => document.body.dataset.state === "done", { timeout: 120000 });
  times.push(await tab.evaluate(() => window.tilesetViewer.state.timing.firstStrip));
  await tab.close();
}
await browser.close();
times.sort((a, b) => a - b);
console.log(times[Math.floor(times.length / 2)].toFixed(1));
