// What the stage editor's tests and its measurements share: the desktop
// stage tool's figures (kelvaro-stage from the Linux build) and the page's,
// in one shape to compare, and the editor driven as a player would.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { required, waitFrames } from "./browser.mjs";

const tool = path.join(required("KELVARO_NATIVE_BUILD"), "tools/stage/kelvaro-stage");

// ---- the desktop tool ----

// Its output, whatever its exit status (2: unwinnable, 3: gave up).
export function runTool(...args) {
  try {
    return execFileSync(tool, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  } catch (failure) {
    if (failure.status === 2 || failure.status === 3) return failure.stdout;
    throw failure;
  }
}

// What `kelvaro-stage build` writes for stage text, made in `folder`.
export function built(text, folder) {
  const textFile = path.join(folder, "built.stage"), stageFile = path.join(folder, "built.txt");
  writeFileSync(textFile, text);
  runTool("build", textFile, stageFile);
  return readFileSync(stageFile);
}

const number = text => Number(text.replace(/,/g, ""));

// The figures of `kelvaro-stage rate`'s replay: the comment lines and the
// presses it plays from the title.
export function rateFigures(output) {
  const find = pattern => output.match(pattern);
  const figures = {
    verdict: find(/^# .*? \(played as stage \d+\): (.*)$/m)[1],
    statesSearched: number(find(/^# ([\d,]+) states searched for the fewest presses/m)[1]),
  };
  const fewest = find(/^# fewest-press plan: (\d+) press(?:es)?, narrowest window (\d+) frames, chance at ±1 frame (.*)$/m);
  if (!fewest) return figures;
  figures.fewest = { count: +fewest[1], chance: fewest[3], narrowest: +fewest[2] };
  const plan = find(/^# (\d+) press(?:es)?, (\d+) play frames to the goal$/m);
  figures.best = {
    count: +plan[1], framesToGoal: +plan[2],
    chance: find(/^# chance of clearing at ±1 frame: (.*)$/m)[1],
    narrowest: +find(/^# narrowest window (\d+) frames$/m)[1],
    presses: [...output.matchAll(/^# press \d+: play frame (\d+) \(replay frame (\d+)\) at \((\d+), (\d+)\), (planets? [\d, ]+); window (\d+)( or more)? frames \((\d+) to (\d+)\)$/gm)]
      .map(m => ({ frame: +m[1], replayFrame: +m[2], x: +m[3], y: +m[4], planets: m[5], window: +m[6], windowCut: !!m[7],
                   windowFirst: +m[8], windowLast: +m[9] })),
  };
  figures.replay = {
    presses: [...output.matchAll(/^press (\d+) (\d+) (\d+)$/gm)].map(m => ({ frame: +m[1], x: +m[2], y: +m[3] })),
    frames: +find(/^frames (\d+)$/m)[1],
  };
  return figures;
}

// The same figures from the page's verdict.
export function pageFigures(answer) {
  const figures = { verdict: answer.verdict, statesSearched: answer.statesSearched };
  if (!answer.solved) return figures;
  figures.fewest = { count: answer.fewest.count, chance: answer.fewest.chance, narrowest: answer.fewest.narrowest };
  const { count, framesToGoal, chance, narrowest, presses } = answer.best;
  figures.best = { count, framesToGoal, chance, narrowest, presses };
  figures.replay = { presses: answer.replay.presses, frames: answer.replay.frames };
  return figures;
}

// ---- the page ----

// A page of the site at `url` with the editor shown.
export async function openEditor(browser, url, viewport = { width: 1100, height: 900 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.kelvaroErrors = [];
  page.on("pageerror", error => page.kelvaroErrors.push(error.message));
  await page.goto(url);
  await waitFrames(page, 2);
  await page.click("#editor-toggle");
  await page.waitForFunction(() => window.kelvaroEditor.state && !document.getElementById("editor").hidden, { timeout: 30000 });
  return page;
}

// Where playfield point (x, y) of the editor's field lies on the screen.
export async function fieldPoint(page, x, y) {
  const box = await page.$eval("#editor-field", canvas => {
    const r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, scale: r.width / canvas.width };
  });
  return [box.left + (x + 0.5) * box.scale, box.top + (y + 0.5) * box.scale];
}

export async function clickField(page, x, y, options) { await page.mouse.click(...await fieldPoint(page, x, y), options); }

export async function dragField(page, from, to) {
  await page.mouse.move(...await fieldPoint(page, ...from));
  await page.mouse.down();
  await page.mouse.move(...await fieldPoint(page, ...to), { steps: 8 });
  await page.mouse.up();
}

export const editorState = page => page.evaluate(() => window.kelvaroEditor.state);

// Rates the stage being edited (at the bound given, or the one chosen) and
// gives the verdict, the bytes it rated as an array.
export async function rateOnPage(page, bound) {
  if (bound) await page.select("#editor-bound", String(bound));
  await page.evaluate(() => { window.kelvaroEditor.verdict = null; });
  await page.click("#editor-rate");
  await page.waitForFunction(() => window.kelvaroEditor.verdict, { timeout: 120000, polling: 50 });
  return page.evaluate(() => ({ ...window.kelvaroEditor.verdict, bytes: Array.from(window.kelvaroEditor.verdict.bytes) }));
}
