// Takes docs/viewer.png: the viewer page in headless Chromium showing the
// bundled sample at 2x, the tile grid on and the pointer over a tile.
//   node viewer_screenshot.mjs PAGE SAMPLE OUTPUT   (puppeteer-core installed beside it)
import puppeteer from "puppeteer-core";

const [page_, sample, output] = process.argv.slice(2);
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: "new",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});
const page = await browser.newPage();
await page.setViewport({ width: 720, height: 520 });
await page.goto(`file://${page_}`);
await (await page.$("#file")).uploadFile(sample);
await page.waitForFunction(() => document.body.dataset.state === "done");
await page.keyboard.press("+");
const box = await page.$eval("#stage", (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top]; });
await page.mouse.move(box[0] + 2 * (32 * 8 + 12), box[1] + 2 * 20);
await page.screenshot({ path: output });
await browser.close();
