// The search in the page against the desktop tool, on every shipped stage:
// for each, the editor copies the game's stage and rates it in its Web
// Worker (at the bound it offers first, the desktop tool's), and
// `kelvaro-stage rate` rates the same file on all cores and on one. Each
// side runs KELVARO_SEARCH_RUNS times (3), one after the other, a fresh page
// each time; the table gives medians, the worker's WebAssembly memory (which
// only grows, so it is the search's peak) beside the desktop's peak resident
// memory, and whether the page's plan, figures and replay are the desktop's.
//
//   scripts/bench-web-search   (builds what it needs, then runs this)
import { spawnSync } from "node:child_process";
import { loadavg, cpus } from "node:os";
import path from "node:path";
import { required, serve, launch } from "./browser.mjs";
import { rateFigures, pageFigures, openEditor, rateOnPage } from "./editor_lib.mjs";

const RUNS = Number(process.env.KELVARO_SEARCH_RUNS || 3);
const data = path.join(required("KELVARO_SOURCE_DIR"), "data");
const tool = path.join(required("KELVARO_NATIVE_BUILD"), "tools/stage/kelvaro-stage");

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The desktop tool under GNU time: its figures, seconds and peak memory.
function desktopRate(file, threads) {
  const args = ["-f", "%e %M", tool, "rate", file, ...(threads ? ["--threads", String(threads)] : [])];
  const run = spawnSync("/usr/bin/time", args, { encoding: "utf8" });
  const timed = run.stderr.trim().split("\n").pop().split(" ");
  return { figures: rateFigures(run.stdout), seconds: +timed[0], kilobytes: +timed[1] };
}

const server = await serve(required("KELVARO_SITE"));
const browser = await launch();
const load = [loadavg()[0]];
const rows = [];
const page0 = await openEditor(browser, server.url);
const stageFiles = await page0.evaluate(() => {
  return Array.from(document.querySelectorAll("#editor-game-stage option")).map(o => o.value);
});
await page0.close();

for (const [index, name] of stageFiles.entries()) {
  const file = path.join(data, name);
  const page = { seconds: [], megabytes: [] }, all = { seconds: [], kilobytes: [] }, one = { seconds: [], kilobytes: [] };
  let same = true, states = 0, verdict = "";
  for (let run = 0; run < RUNS; ++run) {
    const editor = await openEditor(browser, server.url);
    await editor.select("#editor-game-stage", name);
    await editor.click("#editor-copy-stage");
    const rated = await rateOnPage(editor);
    await editor.close();
    page.seconds.push(rated.ms / 1000);
    page.megabytes.push(rated.memory / 1048576);
    const desktop = desktopRate(file, 0), single = desktopRate(file, 1);
    all.seconds.push(desktop.seconds), all.kilobytes.push(desktop.kilobytes);
    one.seconds.push(single.seconds), one.kilobytes.push(single.kilobytes);
    same &&= JSON.stringify(pageFigures(rated.answer)) === JSON.stringify(desktop.figures);
    states = rated.answer.statesSearched ?? rated.answer.statesStored;
    verdict = rated.answer.outOfMemory ? "out of memory" : rated.answer.verdict;
    load.push(loadavg()[0]);
  }
  rows.push([index + 1, name, states.toLocaleString("en"), verdict, median(page.seconds).toFixed(2), median(page.megabytes).toFixed(0),
             median(all.seconds).toFixed(2), (median(all.kilobytes) / 1024).toFixed(0), median(one.seconds).toFixed(2),
             (median(one.kilobytes) / 1024).toFixed(0), (median(page.seconds) / median(one.seconds)).toFixed(2), same ? "yes" : "NO"]);
  console.error(`stage ${index + 1} done`);
}
await browser.close();
server.stop();

console.log(`The search in the page against kelvaro-stage rate: medians of ${RUNS} runs each, ${cpus().length} cores, ` +
            `load average ${Math.min(...load).toFixed(1)} to ${Math.max(...load).toFixed(1)} while measuring.`);
console.log("| stage | file | states searched | verdict | page s | page MB | desktop s (all cores) | desktop MB | desktop s (1 thread) | desktop MB (1 thread) | page / 1 thread | same plan and replay |");
console.log("|---|---|---|---|---|---|---|---|---|---|---|---|");
for (const row of rows) console.log(`| ${row.join(" | ")} |`);
process.exitCode = rows.every(row => row[11] === "yes") ? 0 : 1;
