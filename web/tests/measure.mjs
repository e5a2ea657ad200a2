// The page's figures, measured in headless Chromium: the download (gzipped,
// as a static host serves it), the time from navigation to the first frame
// on the canvas (median of 20 loads), and the frame period while the title
// runs (median of the periods of 200 frames).
//
//   KELVARO_SITE=build-web/site node web/tests/measure.mjs   (scripts/web-measure)
import { readFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import path from "node:path";
import { required, serve, launch, openGame, waitFrames } from "./browser.mjs";

const LOADS = 20, PERIOD_FRAMES = 200;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const site = required("KELVARO_SITE");
let total = 0;
for (const name of ["index.html", "Kelvaro.js", "Kelvaro.wasm", "Kelvaro.data"]) {
  const bytes = readFileSync(path.join(site, name));
  const packed = gzipSync(bytes, { level: 9 }).length;
  total += packed;
  console.log(`download ${name}: ${bytes.length} bytes, ${packed} gzipped`);
}
console.log(`download total: ${total} bytes gzipped`);

const server = await serve(site);
const browser = await launch();
try {
  const firstFrames = [];
  for (let load = 0; load < LOADS; ++load) {
    const page = await openGame(browser, server.url);
    await page.waitForFunction(() => window.kelvaro.firstFrameAt !== null, { timeout: 30000, polling: 5 });
    firstFrames.push(await page.evaluate(() => window.kelvaro.firstFrameAt));
    await page.close();
  }
  console.log(`first frame: median ${median(firstFrames).toFixed(1)} ms after navigation over ${LOADS} loads ` +
              `(${Math.min(...firstFrames).toFixed(1)} to ${Math.max(...firstFrames).toFixed(1)})`);

  const page = await openGame(browser, server.url);
  await page.evaluate(() => {
    window.frameTimes = [];
    window.kelvaro.onFrame.push(() => window.frameTimes.push(performance.now()));
  });
  await waitFrames(page, PERIOD_FRAMES + 5);
  const times = await page.evaluate(() => window.frameTimes);
  const periods = times.slice(1).map((t, i) => t - times[i]);
  console.log(`frame period: median ${median(periods).toFixed(2)} ms over ${periods.length} frames ` +
              `(${Math.min(...periods).toFixed(2)} to ${Math.max(...periods).toFixed(2)})`);
  await page.close();
} finally {
  await browser.close();
  server.stop();
}
