// The stage editor's screenshots in docs/screenshots/editor-*.png, made as a
// player would make them: a stage drawn with the pointer, one planet chosen
// and a note showing; the verdict on the game's stage 4 after its search; the
// editor on a phone; and the word a damaged link gets.
//
//   KELVARO_SITE=build-web/site KELVARO_SOURCE_DIR=. KELVARO_NATIVE_BUILD=build \
//     node editor_screenshots.mjs      (scripts/editor-screenshots)
import path from "node:path";
import { required, serve, launch, waitFrames } from "./browser.mjs";
import { openEditor, clickField, dragField, rateOnPage } from "./editor_lib.mjs";

const folder = path.join(required("KELVARO_SOURCE_DIR"), "docs/screenshots");
const LAPTOP = { width: 1280, height: 800, deviceScaleFactor: 1 };
const server = await serve(required("KELVARO_SITE"));
const browser = await launch();

async function shoot(page, name) {
  await page.screenshot({ path: path.join(folder, name) });
  console.log(path.join(folder, name));
}

// Four planets placed, one grown by its rim and flipped, one too close to
// the goal, which has been dragged into its corner; the grown one chosen.
async function drawn(page) {
  for (const [x, y] of [[120, 120], [300, 100], [250, 300], [345, 338]]) {
    await page.click("#editor-add");
    await clickField(page, x, y);
  }
  await clickField(page, 300, 100);
  await dragField(page, [320, 100], [326, 100]);
  await clickField(page, 300, 100, { clickCount: 2 });
  await dragField(page, [50, 50], [360, 360]);
  await clickField(page, 300, 100);
}

try {
  const page = await openEditor(browser, server.url, LAPTOP);
  await drawn(page);
  await shoot(page, "editor-drawing.png");

  await page.select("#editor-game-stage", "St5.txt");
  await page.click("#editor-copy-stage");
  await rateOnPage(page);
  await page.$eval("#editor-verdict", box => box.scrollIntoView({ block: "center" }));
  await shoot(page, "editor-verdict.png");
  await page.close();

  const phone = await openEditor(browser, server.url, { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await phone.select("#editor-game-stage", "St5.txt");
  await phone.click("#editor-copy-stage");
  await shoot(phone, "editor-phone-390x844.png");
  await phone.close();

  const damaged = await browser.newPage();
  await damaged.setViewport(LAPTOP);
  await damaged.goto(server.url + "#kelvaro1.AQEAA3gAA8gACxQABwEAAywBAAJkAAsZAP8A_wAFcgEAAnIBAAoMAAtt_mQ");
  await waitFrames(damaged, 3);
  await shoot(damaged, "editor-link-damaged.png");
} finally {
  await browser.close();
  server.stop();
}
