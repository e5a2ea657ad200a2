// The page's screenshots in docs/screenshots/, at the four screens its tests
// try: the title as a player meets it on each, the whole page.
//
//   KELVARO_SITE=build-web/site KELVARO_SOURCE_DIR=. node screenshots.mjs   (scripts/web-screenshots)
import path from "node:path";
import { required, serve, launch, openGame, waitFrames } from "./browser.mjs";

const SCREENS = [
  { file: "page-phone-360x640.png", width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  { file: "page-phone-390x844.png", width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { file: "page-window-400x300.png", width: 400, height: 300, deviceScaleFactor: 1 },
  { file: "page-laptop-1280x800.png", width: 1280, height: 800, deviceScaleFactor: 1.5 },
];

const folder = path.join(required("KELVARO_SOURCE_DIR"), "docs/screenshots");
const server = await serve(required("KELVARO_SITE"));
const browser = await launch();
try {
  const page = await openGame(browser, server.url);
  for (const screen of SCREENS) {
    await page.setViewport(screen);
    await page.goto(server.url);
    await waitFrames(page, 3);
    await page.screenshot({ path: path.join(folder, screen.file) });
    console.log(path.join(folder, screen.file));
  }
} finally {
  await browser.close();
  server.stop();
}
