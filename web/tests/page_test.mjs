// The game on its page in a real Chromium: its pictures against the Linux
// build's, presses of every button, the whole game played from the winning
// replays, the page's error box, and files dropped onto the page.
//
//   KELVARO_SITE=build-web/site KELVARO_NATIVE_BUILD=build KELVARO_SOURCE_DIR=. \
//     node --test web/tests/page_test.mjs
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { readFileSync } from "node:fs";
import {
  SIDE, FIELD_AT, required, openGame, waitFrames, waitErrorBox, canvasPixels, pixelAt,
  linuxPicture, linuxPictureWith, differences, readReplay, fileAsBase64, decodePicture, scaleUp, replayOn,
  assertSamePicture, dismissErrorBox, pressAt, framesNow, drop, startSite, stopSite,
} from "./browser.mjs";

const source = required("KELVARO_SOURCE_DIR");
const data = path.join(source, "data");
const replays = path.join(source, "tests/replays");
let server, browser;
before(async () => ({ server, browser } = await startSite()));
after(() => stopSite(server, browser));

test("the title is the Linux build's picture, band and playfield alike", async () => {
  const page = await openGame(browser, server.url);
  await waitFrames(page, 3);
  const expected = linuxPicture(replayOn(data, ["frames 3", "expect state gsTitle"]));
  assertSamePicture(await canvasPixels(page), expected.pixels, "title");
  assert.equal(await page.title(), "Kelvaro");
  assert.deepEqual(page.kelvaroErrors, []);
  await page.close();
});

// Stage 1's small planet at (360, 79), radius 15, attracts: drawn red until
// pressed, then green.
const SMALL_PLANET = { x: 360, y: 79, radius: 15 };
const RED = [255, 0, 0], GREEN = [0, 255, 0];

// How many pixels of the planet's box show a colour.
function planetPixels(pixels, colour) {
  let count = 0;
  for (let y = SMALL_PLANET.y - SMALL_PLANET.radius; y <= SMALL_PLANET.y + SMALL_PLANET.radius; ++y) {
    for (let x = SMALL_PLANET.x - SMALL_PLANET.radius; x <= SMALL_PLANET.x + SMALL_PLANET.radius; ++x) {
      if (pixelAt(pixels, x + FIELD_AT, y + FIELD_AT).every((c, i) => c === colour[i])) ++count;
    }
  }
  return count;
}


for (const button of ["left", "right", "middle", "touch"]) {
  test(`a ${button} press leaves the title and flips a planet in play`, async () => {
    const page = await openGame(browser, server.url, { touch: button === "touch" });
    await waitFrames(page, 2);
    await pressAt(page, 200, 200, button);
    await waitFrames(page, (await framesNow(page)) + 3);
    const ready = linuxPicture(replayOn(data, ["press 0 200 200", "frames 3", "expect state gsReady"]));
    assertSamePicture(await canvasPixels(page), ready.pixels, "Ready?");
    await waitFrames(page, (await framesNow(page)) + 32);
    const before = await canvasPixels(page);
    assert.ok(planetPixels(before, RED) > 0 && planetPixels(before, GREEN) === 0, "the planet attracts");
    await pressAt(page, SMALL_PLANET.x, SMALL_PLANET.y, button);
    await waitFrames(page, (await framesNow(page)) + 2);
    const after = await canvasPixels(page);
    assert.ok(planetPixels(after, GREEN) > 0 && planetPixels(after, RED) === 0, "the planet repels");
    assert.equal(await page.evaluate(() => window.kelvaro.errorBoxes.length), 0);
    await page.close();
  });
}

test("a press after a crash tries the stage again", async () => {
  const crash = path.join(replays, "crash");
  const files = { "Bk.bmp": fileAsBase64(path.join(crash, "Bk.bmp")), "St2.txt": fileAsBase64(path.join(crash, "St2.txt")) };
  // The crash comes on the 42nd step after the 30 frames of "Ready?".
  const page = await openGame(browser, server.url, { files, presses: [{ frame: 0, x: 200, y: 200, button: 0 }] });
  await waitFrames(page, 80);
  const bomb = await canvasPixels(page);
  const playfieldDrawn = linuxPicture(replayOn(crash, ["press 0 200 200", "frames 20"])).pixels;
  assert.notEqual(differences(bomb, playfieldDrawn).length, 0, "the crash screen shows");
  await pressAt(page, 10, 10, "right");
  await waitFrames(page, (await page.evaluate(() => window.kelvaro.frames)) + 3);
  assertSamePicture(await canvasPixels(page), playfieldDrawn, "Ready? again, the ball back at the start");
  await page.close();
});

test("the whole game plays to the closing screen from the winning replay", async () => {
  const file = path.join(replays, "stages/whole_game.replay");
  const replay = readReplay(file);
  const page = await openGame(browser, server.url, { presses: replay.presses });
  await waitFrames(page, replay.frames + 2, 300000);
  const expected = linuxPicture(readFileSync(file, "utf8").replace(/^data .*$/m, `data ${replay.data}`));
  assert.ok(expected.said.includes("state gsAllClear"), expected.said.join(" | "));
  assertSamePicture(await canvasPixels(page), expected.pixels, "closing screen");
  assert.deepEqual(page.kelvaroErrors, []);
  await page.close();
});

test("without Bk.bmp the page's box says so before any frame, and stops the frames", async () => {
  const page = await openGame(browser, server.url, { files: { "Bk.bmp": "" } });
  await waitErrorBox(page);
  const expected = linuxPictureWith(data, { "Bk.bmp": null }, ["frames 1"]);
  const box = await page.evaluate(() => ({
    caption: document.getElementById("error-caption").textContent,
    text: document.getElementById("error-text").textContent,
    buttons: document.querySelectorAll("#error-box button").length,
    icon: document.querySelector("#error-box svg").getAttribute("aria-label"),
  }));
  assert.deepEqual(box, { caption: "Kelvaro", text: "ファイル Bk.bmp は開けません.", buttons: 1, icon: "Stop" });
  assert.ok(expected.said.some(line => line === "box " + box.text), expected.said.join(" | "));
  await new Promise(resolve => setTimeout(resolve, 400));
  assert.equal(await page.evaluate(() => window.kelvaro.frames), 0, "no frame runs while the box is open");
  await dismissErrorBox(page);
  await waitFrames(page, 3);
  // The window colour where the background would be.
  const pixels = await canvasPixels(page);
  assert.deepEqual(pixelAt(pixels, 5, 5), pixelAt(pixels, SIDE - 1, SIDE - 1));
  await page.close();
});

test("a dropped stage file and background restart the game, which plays them", async () => {
  const quick = path.join(replays, "quick");
  const replay = readReplay(path.join(replays, "title_to_goal.replay"));
  const page = await openGame(browser, server.url);
  await waitFrames(page, 5);
  await page.evaluate(presses => { window.kelvaroPresses = presses; }, replay.presses);
  await drop(page, [["St2.txt", fileAsBase64(path.join(quick, "St2.txt"))],
                    ["my-picture.BMP", fileAsBase64(path.join(quick, "Bk.bmp"))]]);
  await page.waitForFunction(() => window.kelvaro.frames < 5, { timeout: 10000, polling: 10 });
  await waitFrames(page, replay.frames + 2);
  const expected = linuxPicture(replayOn(quick, [...replay.presses.map(p => `press ${p.frame} ${p.x} ${p.y}`),
                                                 `frames ${replay.frames + 2}`]));
  assertSamePicture(await canvasPixels(page), expected.pixels, "the dropped stage cleared");
  await page.close();
});

test("a dropped file that is no stage gets the game's own text for such a file", async () => {
  const page = await openGame(browser, server.url);
  await waitFrames(page, 3);
  const notes = Buffer.from("not a stage at all\n");
  await drop(page, [["notes.pdf", notes.toString("base64")]]);
  await waitErrorBox(page);
  const text = await page.$eval("#error-text", node => node.textContent);
  const expected = linuxPictureWith(data, { "St2.txt": notes }, ["frames 1"]);
  assert.ok(expected.said.includes("box " + text), `page said ${text}; Linux said ${expected.said.join(" | ")}`);
  const layout = await page.evaluate(() => document.body.children.length);
  await dismissErrorBox(page);
  assert.equal(await page.evaluate(() => document.body.children.length), layout, "nothing else on the page changes");
  await page.close();
});

// The screens players meet, each with the game pixels' size it must get:
// `factor` whole device pixels per game pixel, or the largest side that fits
// the game view (a phone, a small window), scaled nearest-neighbour.
const SCREENS = [
  { name: "the smallest phone, 320 x 568 at 2", width: 320, height: 568, deviceScaleFactor: 2, isMobile: true,
    factor: 1 },  // 450 of the 640 device pixels that fit: more than two thirds
  { name: "a phone, 360 x 640 at 2", width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, factor: null },
  { name: "a tall phone, 390 x 844 at 3", width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, factor: 2 },
  { name: "a small window, 400 x 300 at 1", width: 400, height: 300, deviceScaleFactor: 1, factor: null },
  { name: "a laptop, 1280 x 800 at 1.5", width: 1280, height: 800, deviceScaleFactor: 1.5, factor: 2 },
];

// Where the page put the canvas, the page line and the game view, in CSS
// pixels, and how far the page could scroll.
async function pageLayout(page) {
  return page.evaluate(() => {
    const box = id => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const root = document.documentElement;
    return { canvas: box("canvas"), line: box("page-line"), view: box("game-view"), width: innerWidth,
             height: innerHeight, ratio: devicePixelRatio,
             scroll: [root.scrollWidth - innerWidth, root.scrollHeight - innerHeight] };
  });
}

test("on every screen from a phone up the whole client shows, centred, and takes touches and clicks", async t => {
  const title = linuxPicture(replayOn(data, ["frames 3", "expect state gsTitle"])).pixels;
  const page = await openGame(browser, server.url);
  for (const screen of SCREENS) {
    await t.test(screen.name, async () => {
      await page.setViewport({ ...screen, hasTouch: true });
      await page.goto(server.url);
      await waitFrames(page, 3);
      const layout = await pageLayout(page);
      const { canvas, line, view } = layout;
      assert.deepEqual(layout.scroll, [0, 0], "the page does not scroll");
      assert.ok(canvas.left >= 0 && canvas.top >= 0 && canvas.right <= layout.width && canvas.bottom <= line.top,
                `the canvas ${JSON.stringify(canvas)} lies in the viewport, above the page line at ${line.top}`);
      assert.ok(line.bottom <= layout.height, "the page line shows");
      assert.ok(Math.abs(canvas.left - (layout.width - canvas.right)) <= 1 &&
                Math.abs(canvas.top - view.top - (view.bottom - canvas.bottom)) <= 1, "the canvas is centred");
      const side = canvas.width * layout.ratio;  // in device pixels
      if (screen.factor) assert.equal(side, SIDE * screen.factor);
      else assert.equal(side, Math.floor(Math.min(view.width, view.height) * layout.ratio));

      // Where the factor is whole, the screen shows the Linux build's title
      // with each pixel a square block; elsewhere the canvas holds it.
      assert.equal(differences(await canvasPixels(page), title).length, 0, "the canvas holds the title");
      const shot = await decodePicture(page, await page.screenshot({
        clip: { x: canvas.left, y: canvas.top, width: canvas.width, height: canvas.height } }));
      assert.deepEqual([shot.width, shot.height], [side, side]);
      if (screen.factor) {
        const expected = scaleUp(title, screen.factor);
        let differ = 0;
        for (let i = 0; i < expected.length; ++i) if (expected[i] !== shot.pixels[i]) ++differ;
        assert.equal(differ, 0, `the screen shows the title at ${screen.factor} device pixels a game pixel`);
      }

      // A touch leaves the title; in play a touch flips the planet, a click
      // flips it back.
      await pressAt(page, 200, 200, "touch");
      await waitFrames(page, (await framesNow(page)) + 33);
      assert.ok(planetPixels(await canvasPixels(page), RED) > 0, "the planet attracts");
      await pressAt(page, SMALL_PLANET.x, SMALL_PLANET.y, "touch");
      await waitFrames(page, (await framesNow(page)) + 2);
      const touched = await canvasPixels(page);
      assert.ok(planetPixels(touched, GREEN) > 0 && planetPixels(touched, RED) === 0, "a touch flipped the planet");
      await pressAt(page, SMALL_PLANET.x, SMALL_PLANET.y, "left");
      await waitFrames(page, (await framesNow(page)) + 2);
      const clicked = await canvasPixels(page);
      assert.ok(planetPixels(clicked, RED) > 0 && planetPixels(clicked, GREEN) === 0, "a click flipped it back");
    });
  }
  await page.close();
});
