// Debian's Chromium, headless, as the browser tests drive it through
// puppeteer-core: no sandbox (the tests may run as root), and nothing that
// would reach the network by itself.
import puppeteer from "puppeteer-core";

export function launchChromium() {
  return puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: "new",
    timeout: 120000,  // a first start on a fresh machine builds its caches
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}
