// The stage editor on its page in a real Chromium, against the desktop
// stage tool (kelvaro-stage from the Linux build) and the Linux build's
// pictures: a stage drawn with the pointer, its file and its verdict, the
// search on shipped stages, Show me, links that play, and bad input.
//
//   KELVARO_SITE=build-web/site KELVARO_NATIVE_BUILD=build KELVARO_SOURCE_DIR=. \
//     node --test web/editor/tests/editor_test.mjs      (scripts/web-test runs it)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, writeFileSync, existsSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import {
  required, startSite, stopSite, launch, openGame, waitFrames, canvasPixels, linuxPictureWith, assertSamePicture,
  fileAsBase64, drop,
} from "./browser.mjs";
import {
  runTool, built, rateFigures, pageFigures, openEditor, clickField, dragField, editorState, rateOnPage,
} from "./editor_lib.mjs";

const source = required("KELVARO_SOURCE_DIR");
const data = path.join(source, "data");
let server, browser, scratch;

before(async () => {
  ({ server, browser } = await startSite());
  scratch = mkdtempSync(path.join(tmpdir(), "kelvaro-editor-"));
});
after(async () => {
  await stopSite(server, browser);
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

async function downloadStage(page) {
  const folder = mkdtempSync(path.join(scratch, "download-"));
  const session = await browser.target().createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  await page.click("#editor-download");
  const file = path.join(folder, "St2.txt");
  for (let waited = 0; !existsSync(file) && waited < 10000; waited += 50) await new Promise(r => setTimeout(r, 50));
  await new Promise(r => setTimeout(r, 100));
  return readFileSync(file);
}

// A stage that takes three presses, drawn as a player would on the new stage
// the editor opens with: three planets
// added where they go, one grown by its rim and flipped, one too many added
// and removed with a key, the goal dragged into its corner and its radius
// typed.
// "Ready?" and the stage's caption lie in the field's top 45 rows.
const CAPTIONS_END = 45;
const DRAWN = "planet 0 120 120 20 1\nplanet 1 300 100 25 0\nplanet 2 250 300 20 1\ngoal 360 360 12\n";

async function drawStage(page) {
  for (const [x, y] of [[120, 120], [300, 100], [200, 200], [250, 300]]) {
    await page.click("#editor-add");
    await clickField(page, x, y);
  }
  await clickField(page, 200, 200);
  await page.focus("#editor-field");
  await page.keyboard.press("Delete");
  await clickField(page, 300, 100);
  await dragField(page, [320, 100], [325, 100]);
  await clickField(page, 300, 100, { clickCount: 2 });
  await dragField(page, [50, 50], [360, 360]);
  await page.click("#editor-radius", { clickCount: 3 });
  await page.keyboard.type("12");
  await page.keyboard.press("Enter");
}

test("a stage drawn with the pointer is the file kelvaro-stage builds, and gets the verdict kelvaro-stage rate gives it", async () => {
  const page = await openEditor(browser, server.url);
  await drawStage(page);
  const state = await editorState(page);
  assert.deepEqual(state.planets.map(p => [p.x, p.y, p.radius, p.attract]), [[120, 120, 20, 1], [300, 100, 25, 0], [250, 300, 20, 1]]);
  const file = await downloadStage(page);
  assert.deepEqual(file, built(DRAWN, scratch), "the downloaded file is kelvaro-stage build's, byte for byte");
  // The field as the game draws it: the Linux build's "Ready?" below its caption.
  await page.focus("#editor-field");
  await page.keyboard.press("Escape");
  const field = await page.$eval("#editor-field", canvas => Array.from(canvas.getContext("2d").getImageData(0, 0, 400, 400).data));
  const ready = linuxPictureWith(data, { "St2.txt": file }, ["press 0 200 200", "frames 2"]).pixels;
  const apart = [];
  for (let y = CAPTIONS_END; y < 400; ++y) {
    for (let x = 0; x < 400; ++x) {
      const shown = field.slice(4 * (400 * y + x), 4 * (400 * y + x) + 3);
      const linux = Array.from(ready.subarray(3 * (450 * (y + 25) + x + 25), 3 * (450 * (y + 25) + x + 25) + 3));
      if (shown.some((c, k) => c !== linux[k])) apart.push(`${x},${y}`);
    }
  }
  assert.deepEqual(apart.slice(0, 8), [], `${apart.length} pixels of the editor's field differ from the game's`);

  const progress = [];
  await page.exposeFunction("kelvaroSawProgress", text => progress.push(text));
  await page.evaluate(() => new MutationObserver(() => window.kelvaroSawProgress(document.getElementById("editor-progress").textContent))
    .observe(document.getElementById("editor-progress"), { childList: true, characterData: true, subtree: true }));
  const verdict = await rateOnPage(page);
  const downloaded = path.join(scratch, "drawn.txt");
  writeFileSync(downloaded, file);
  const desktop = rateFigures(runTool("rate", downloaded));
  assert.equal(desktop.best?.count, 3, "the drawn stage takes three presses");
  assert.deepEqual(pageFigures(verdict.answer), desktop);
  const shown = await page.$eval("#editor-verdict", box => box.innerText);
  assert.match(shown, new RegExp(`Chance of clearing .*: ${desktop.best.chance.replace(/[().%]/g, "\\$&")}`));
  assert.ok(progress.some(text => /^Searching \d+ press/.test(text)), `a progress line showed: ${progress.join(" | ")}`);
  assert.deepEqual(page.kelvaroErrors, []);
  await page.close();
});

test("the worker's search on the shipped stages that fit quickly gives kelvaro-stage rate's plans and replays", async () => {
  const page = await openEditor(browser, server.url);
  for (const name of ["St2.txt", "St3.txt", "St4.txt", "St5.txt", "St6.txt", "St8.txt"]) {
    await page.select("#editor-game-stage", name);
    await page.click("#editor-copy-stage");
    const verdict = await rateOnPage(page);
    assert.deepEqual(pageFigures(verdict.answer), rateFigures(runTool("rate", path.join(data, name))), name);
    await page.click("#editor-remove-stage");
  }
  await page.close();
});

test("a state bound that is hit is said with its caveat, as kelvaro-stage rate --max-states says it, and so is the memory running out", async () => {
  const page = await openEditor(browser, server.url);
  await page.select("#editor-game-stage", "St5.txt");
  await page.click("#editor-copy-stage");
  const bound = await page.$$eval("#editor-bound option", options => Math.min(...options.map(o => +o.value)));
  const verdict = await rateOnPage(page, bound);
  const desktop = rateFigures(runTool("rate", path.join(data, "St5.txt"), "--max-states", String(bound)));
  assert.match(desktop.verdict, /gave up at the state limit/);
  assert.deepEqual(pageFigures(verdict.answer), desktop);
  const shown = await page.$eval("#editor-verdict", box => box.innerText);
  assert.match(shown, /^No: gave up at the state limit.*The page searched at most 1\.0 million states; a larger bound/s);
  assert.equal(await page.$eval("#editor-show", button => button.disabled), true);
  await page.close();

  // A browser that gives WebAssembly 128 MB at most: the search stops when
  // it runs out, and says so.
  const small = await launch({ args: ["--js-flags=--wasm-max-mem-pages=2048"] });
  try {
    const tight = await openEditor(small, server.url);
    await tight.select("#editor-game-stage", "St11.txt");  // the last stage, the largest search
    await tight.click("#editor-copy-stage");
    const stopped = await rateOnPage(tight);
    assert.equal(stopped.answer.outOfMemory, true);
    assert.ok(stopped.memory <= 128 * 1048576, `${stopped.memory} bytes`);
    assert.match(await tight.$eval("#editor-verdict", box => box.innerText),
                 /^Not known: the search ran out of the memory this browser gives the page \(\d+ MB\) after at least [\d.]+ million states\./);
    assert.deepEqual(tight.kelvaroErrors, []);
  } finally {
    await small.close();
  }
});

test("the page answers while a search runs, and Stop ends it", async () => {
  const page = await openEditor(browser, server.url);
  await page.select("#editor-game-stage", "St11.txt");  // the last stage, the largest search
  await page.click("#editor-copy-stage");
  await page.evaluate(() => { window.kelvaroEditor.verdict = null; });
  await page.click("#editor-rate");
  await page.waitForFunction(() => /^Searching \d+ press/.test(document.getElementById("editor-progress").textContent), { timeout: 30000 });
  // The editor still takes presses and keys: the search is the worker's.
  await page.click("#editor-bodies button");
  assert.equal(await page.$eval("#editor-chosen", legend => legend.textContent), "Planet 0");
  const before = (await editorState(page)).planets[0].x;
  await page.focus("#editor-field");
  await page.keyboard.press("ArrowRight");
  assert.equal((await editorState(page)).planets[0].x, before + 1);
  await page.click("#editor-stop");
  assert.equal(await page.$eval("#editor-progress", p => p.textContent), "Stopped.");
  assert.equal(await page.evaluate(() => window.kelvaroEditor.search), null);
  await new Promise(resolve => setTimeout(resolve, 500));
  assert.equal(await page.evaluate(() => window.kelvaroEditor.verdict), null, "a stopped search gives no verdict");
  await page.close();
});

// The Linux build's picture of a replay from the title on the game folder
// with `stages` as stages 1, 2, ...
function linuxPictureOf(stages, replay) {
  const files = Object.fromEntries(stages.map((bytes, i) => [["St2.txt", "St3.txt"][i], Buffer.from(bytes)]));
  const lines = [...replay.presses.map(p => `press ${p.frame} ${p.x} ${p.y}`), `frames ${replay.frames}`];
  return linuxPictureWith(data, files, lines);
}

test("Show me plays the found plan in the game, to the Linux build's picture of its replay", async () => {
  const page = await openEditor(browser, server.url);
  await drawStage(page);
  const verdict = await rateOnPage(page);
  await page.click("#editor-show");
  assert.equal(await page.$eval("#editor", section => section.hidden), true, "the game is in view");
  await page.waitForFunction(() => window.kelvaro.frames < 5, { timeout: 10000, polling: 10 });
  // "Complete!!" from the frame after the goal on, and the picture stands still.
  const replay = { ...verdict.answer.replay, frames: verdict.answer.replay.frames + 3 };
  await waitFrames(page, replay.frames);
  const expected = linuxPictureOf([Buffer.from(verdict.bytes)], replay);
  assert.ok(expected.said.includes("state gsComplete"), expected.said.join(" | "));
  assertSamePicture(await canvasPixels(page), expected.pixels, "the plan played");
  await page.close();
});

test("a link made in the editor plays its stages from the title, to the Linux build's picture with those files", async () => {
  const page = await openEditor(browser, server.url);
  await drawStage(page);
  await page.select("#editor-game-stage", "St2.txt");
  await page.click("#editor-copy-stage");
  await page.click("#editor-link-make");
  const link = await page.$eval("#editor-link", field => field.value);
  const stages = await page.evaluate(() => window.kelvaroEditor.stages.map(bytes => Array.from(bytes)));
  await page.close();
  assert.match(link, /^http:\/\/127\.0\.0\.1:\d+\/#kelvaro1\.[A-Za-z0-9_-]+$/);
  assert.deepEqual(Buffer.from(stages[0]), built(DRAWN, scratch));

  // Stage 1 is the drawn stage, cleared by its plan; the press after it moves
  // on to stage 2, the game's own first stage, whose "Ready?" stands still.
  const drawn = path.join(scratch, "linked.txt");
  writeFileSync(drawn, Buffer.from(stages[0]));
  const plan = rateFigures(runTool("rate", drawn)).replay;
  const replay = { presses: [...plan.presses, { frame: plan.frames + 1, x: 200, y: 200 }], frames: plan.frames + 12 };
  const game = await openGame(browser, link, { presses: replay.presses.map(p => ({ ...p, button: 0 })) });
  await waitFrames(game, replay.frames);
  const expected = linuxPictureOf(stages, replay);
  assert.ok(expected.said.includes("stage 1"), expected.said.join(" | "));
  assertSamePicture(await canvasPixels(game), expected.pixels, "stage 2 of the link");
  assert.deepEqual(game.kelvaroErrors, []);
  assert.equal(await game.$("#editor-notice"), null, "no word about the link");
  await game.close();

  // The same link pasted into a tab that plays the game's own stages.
  const tab = await openGame(browser, server.url);
  await waitFrames(tab, 10);
  await tab.evaluate(link => { location.hash = new URL(link).hash; }, link);
  await tab.waitForFunction(() => window.kelvaro.frames < 5, { timeout: 10000, polling: 10 });
  const folder = await tab.evaluate(() => ["St2.txt", "St3.txt"].map(name => Array.from(FS.readFile("/game/" + name))));
  assert.deepEqual(folder, stages);
  await tab.close();
});

test("a damaged or foreign link gets its word, and the game plays its own stages, its files untouched", async () => {
  const good = runTool("link", path.join(data, "St3.txt")).trim();
  const changed = good.slice(0, 14) + (good[14] === "A" ? "B" : "A") + good.slice(15);
  const cases = [
    ["#top", "This link's stages cannot be played: the part after '#' is not a stage link. The game plays its own stages."],
    ["#kelvaro1.AAAA", "This link's stages cannot be played: the link is damaged: it was cut short. The game plays its own stages."],
    ["#kelvaro7.AAAA", "This link's stages cannot be played: the link was made by another version of the page (kelvaro7); " +
                       "this page reads kelvaro1 links. The game plays its own stages."],
    [`#${good.slice(0, -3)}`, /^This link's stages cannot be played: the link is damaged: .*\. The game plays its own stages\.$/],
    [`#${changed}`, /^This link's stages cannot be played: the link is damaged: .*\. The game plays its own stages\.$/],
    ["#kelvaro1." + "A".repeat(1000000), "This link's stages cannot be played: the link is damaged: it is longer than any link of 11 stages. " +
                                        "The game plays its own stages."],
    [`#${good.slice(0, 20)}%E2%80%A6`, "This link's stages cannot be played: the link is damaged: it holds '%' where only letters, " +
                                        "digits, '-' and '_' belong. The game plays its own stages."],
  ];
  for (const [fragment, word] of cases) {
    const page = await openGame(browser, server.url + fragment);
    await waitFrames(page, 3);
    const notice = await page.$eval("#editor-notice", n => n.querySelector("p").textContent);
    if (typeof word === "string") assert.equal(notice, word, fragment);
    else assert.match(notice, word, fragment);
    const folder = await page.evaluate(() => ["St2.txt", "St3.txt"].map(name => btoa(String.fromCharCode(...FS.readFile("/game/" + name)))));
    assert.deepEqual(folder, [fileAsBase64(path.join(data, "St2.txt")), fileAsBase64(path.join(data, "St3.txt"))], fragment);
    assert.deepEqual(page.kelvaroErrors, [], fragment);
    await page.close();
  }

  // A good link, but the editor's program does not load: the game starts
  // with its own stages all the same.
  const page = await browser.newPage();
  await page.setRequestInterception(true);
  page.on("request", request => (request.url().endsWith("KelvaroStage.wasm") ? request.respond({ status: 404, body: "" }) : request.continue()));
  await page.goto(`${server.url}#${good}`);
  await waitFrames(page, 3);
  assert.equal(await page.$eval("#editor-notice p", p => p.textContent),
               "This link's stages cannot be played: the stage editor's program did not load (editor/KelvaroStage.wasm did not load). " +
               "The game plays its own stages.");
  assert.equal(await page.evaluate(() => btoa(String.fromCharCode(...FS.readFile("/game/St2.txt")))), fileAsBase64(path.join(data, "St2.txt")));
  await page.close();
});

test("bad input in the editor gets a clear word and changes nothing", async () => {
  const page = await openEditor(browser, server.url);
  await page.click("#editor-add");
  await clickField(page, 100, 100);
  const before = await editorState(page);
  for (const [field, text, word] of [
    ["x", "abc", "x: 'abc' is not a whole number"],
    ["x", "400", "x: 400 lies outside 0 to 399, the playfield"],
    ["radius", "0", "radius: 0 lies outside 1 to 400"],
    ["y", "1e9", "y: '1e9' is not a whole number"],
  ]) {
    await page.click(`#editor-${field}`, { clickCount: 3 });
    await page.keyboard.type(text);
    await page.keyboard.press("Enter");
    assert.equal(await page.$eval("#editor-message", m => m.textContent), word);
    assert.equal(await page.$eval(`#editor-${field}`, input => input.value), String(before.planets[0][field]), "the field shows the value kept");
  }
  // Planets added by double-clicks on empty places, one more than a stage holds.
  for (let i = 1; i <= 20; ++i) await clickField(page, 30 + 45 * (i % 8), 200 + 45 * Math.floor(i / 8), { clickCount: 2 });
  assert.equal((await editorState(page)).planets.length, 20);
  assert.equal(await page.$eval("#editor-message", m => m.textContent), "a stage holds at most 20 planets");

  // Files dropped onto the editor: one that is no stage, one of stage text.
  const dropText = (name, text) => drop(page, [[name, Buffer.from(text).toString("base64")]]);
  const stagesBefore = await page.evaluate(() => window.kelvaroEditor.stages.length);
  await dropText("notes.pdf", "not a stage at all\n");
  await page.waitForFunction(() => document.getElementById("editor-message").textContent.startsWith("notes.pdf"));
  assert.equal(await page.$eval("#editor-message", m => m.textContent),
               "notes.pdf is not a stage: a stage file holds 592 bytes and this one 19, and as stage text, " +
               "line 1: unknown word 'not' (planet, slot, goal or high). Nothing was changed.");
  assert.equal(await page.evaluate(() => window.kelvaroEditor.stages.length), stagesBefore);
  await dropText("mine.stage", "planet 0 10 300 15 0\ngoal 200 20 9\n");
  await page.waitForFunction(n => window.kelvaroEditor.stages.length === n + 1, {}, stagesBefore);
  assert.deepEqual((await editorState(page)).goal, { x: 200, y: 20, radius: 9 });
  await dropText("long.stage", "# " + "x".repeat(100000) + "\n");
  await page.waitForFunction(() => document.getElementById("editor-message").textContent.startsWith("long.stage"));
  assert.equal(await page.$eval("#editor-message", m => m.textContent),
               "long.stage is not a stage: a stage file holds 592 bytes and this one 100003, and it is far longer than stage text. " +
               "Nothing was changed.");
  assert.equal(await page.evaluate(() => window.kelvaro.frames > 0 && document.getElementById("error-box").open), false,
               "the game took no drop");

  // Stage text with a mistake, and a twelfth stage.
  await page.click("#editor-text-details summary");
  await page.waitForFunction(() => document.getElementById("editor-text").value.startsWith("# Kelvaro stage"));
  await page.$eval("#editor-text", area => { area.value = "planet 0 10 10 20 1\nplanet 1 x 2 3 1\ngoal 1 2 3\n"; });
  await page.click("#editor-text-apply");
  assert.equal(await page.$eval("#editor-message", m => m.textContent),
               "The text is not a stage: line 2: x 'x' is not a whole number. Nothing was changed.");
  await page.$eval("#editor-text", area => { area.value = "planet 0 10 10 20 1\n".repeat(20000); });
  await page.click("#editor-text-apply");
  assert.equal(await page.$eval("#editor-message", m => m.textContent),
               "The text is not a stage: it is far longer than stage text. Nothing was changed.");
  while (await page.evaluate(() => window.kelvaroEditor.stages.length) < 11) await page.click("#editor-new-stage");
  assert.equal(await page.$eval("#editor-new-stage", button => button.disabled), true);
  await page.evaluate(() => document.getElementById("editor-copy-stage").removeAttribute("disabled"));
  await page.click("#editor-copy-stage");
  assert.equal(await page.$eval("#editor-message", m => m.textContent), "The editor holds at most 11 stages, as many as the game has.");
  assert.equal(await page.evaluate(() => window.kelvaroEditor.stages.length), 11);
  assert.deepEqual(page.kelvaroErrors, []);
  await page.close();
});

test("the editor opens from the keyboard and its field takes keys; without its program the page says so", async () => {
  const page = await browser.newPage();
  await page.goto(server.url);
  await waitFrames(page, 2);
  // The page's own stops come first (the licences), then the editor's button.
  for (let tabs = 0; tabs < 4 && await page.evaluate(() => document.activeElement.id) !== "editor-toggle"; ++tabs) {
    await page.keyboard.press("Tab");
  }
  assert.equal(await page.evaluate(() => document.activeElement.id), "editor-toggle");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.activeElement.id === "editor-field", { timeout: 30000 });
  await page.keyboard.press("n");  // the goal: the new stage has no planet
  await page.keyboard.press("ArrowRight");
  await page.keyboard.down("Shift");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.up("Shift");
  assert.deepEqual((await editorState(page)).goal, { x: 51, y: 60, radius: 10 });
  await page.close();

  const missing = await browser.newPage();
  await missing.setRequestInterception(true);
  missing.on("request", request => (request.url().endsWith("KelvaroStage.wasm") ? request.respond({ status: 404, body: "" }) : request.continue()));
  await missing.goto(server.url);
  await waitFrames(missing, 2);
  await missing.click("#editor-toggle");
  await missing.waitForSelector("#editor-notice:not([hidden])", { timeout: 30000 });
  assert.equal(await missing.$eval("#editor-notice p", p => p.textContent),
               "The stage editor cannot start: its program did not load (editor/KelvaroStage.wasm did not load).");
  await waitFrames(missing, (await missing.evaluate(() => window.kelvaro.frames)) + 3);  // the game goes on
  await missing.close();
});
