// The page's figures for scripts/bench-web, all from one run in headless
// Chromium, with the browser's own timer rules (no flag keeps a hidden tab
// running as if in front):
//   download     every file the page loads: its size in the site and the
//                bytes the server sent for it, as Chromium asked (its own
//                count of the bytes on the wire, headers included)
//   first frame  from navigation to the first frame on the canvas, median of
//                LOADS loads
//   CPU          the game's page and its floor, an empty page of the same SDL
//                build with the same 50 ms pause (bench/empty_window.cpp), in
//                two browsers side by side: every process of each browser
//                read at the same instants (the scheduler's nanoseconds), in
//                STRETCHES stretches of SPAN seconds on the title, in play
//                (the winning replay of the whole game, from its first stage
//                on) and with the tab hidden behind another
//   period       the frame period on both pages in each of those phases,
//                from the start of one frame's pause to the next
//
//   KELVARO_SITE=build-web/site KELVARO_EMPTY_PAGE=build-web/empty-page node measure.mjs
//
// Prints "name value" lines and last a table of the targets; exits 1 when a
// target is missed.
import { readFileSync, readdirSync, statSync } from "node:fs";
import path from "node:path";
import { required, serve, launch, openGame, waitFrames, readReplay } from "./browser.mjs";

const LOADS = +(process.env.KELVARO_BENCH_LOADS || 20);
const STRETCHES = +(process.env.KELVARO_BENCH_STRETCHES || 9);
const SPAN = +(process.env.KELVARO_BENCH_SPAN || 4);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// The process ids of a browser: its own and every descendant's.
function browserProcesses(browser) {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parents.set(+name, +stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    } catch {
      // gone meanwhile
    }
  }
  const found = [browser.process().pid];
  for (let i = 0; i < found.length; ++i) {
    for (const [pid, parent] of parents) if (parent === found[i]) found.push(pid);
  }
  return found;
}

function isRenderer(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer");
  } catch {
    return false;
  }
}

// CPU nanoseconds of every thread of each process of a browser, by pid.
function cpuOf(browser) {
  const spent = new Map();
  for (const pid of browserProcesses(browser)) {
    let ns = 0;
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        ns += +readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8").split(" ")[0];
      }
    } catch {
      continue;  // gone meanwhile
    }
    spent.set(pid, { ns, renderer: isRenderer(pid) });
  }
  return spent;
}

// What the processes spent from one reading to the next, all and renderers
// apart: a process that came meanwhile counts from its start, one that went
// counts for nothing (its last part is lost).
function spentBetween(before, after) {
  const spent = { all: 0, renderer: 0 };
  for (const [pid, { ns, renderer }] of after) {
    const delta = ns - (before.get(pid)?.ns ?? 0);
    spent.all += delta;
    if (renderer) spent.renderer += delta;
  }
  return spent;
}

// STRETCHES stretches of SPAN seconds, both sides read at the same instants;
// each side's share of one core per stretch, all processes and renderers.
async function cpuStretches(sides) {
  const shares = sides.map(() => ({ all: [], renderer: [] }));
  let before = sides.map(side => cpuOf(side.browser)), then = process.hrtime.bigint();
  for (let stretch = 0; stretch < STRETCHES; ++stretch) {
    await sleep(SPAN * 1000);
    const after = sides.map(side => cpuOf(side.browser)), now = process.hrtime.bigint();
    const wall = Number(now - then);
    sides.forEach((side, i) => {
      const spent = spentBetween(before[i], after[i]);
      shares[i].all.push(100 * spent.all / wall);
      shares[i].renderer.push(100 * spent.renderer / wall);
    });
    before = after;
    then = now;
  }
  return shares;
}

// From now on every frame's start is kept, until framePeriods takes them.
async function startFrameLog(page) {
  await page.evaluate(() => {
    if (!window.frameTimes) window.kelvaro.onFrame.push(() => window.frameTimes.push(performance.now()));
    window.frameTimes = [];
  });
}

async function framePeriods(page) {
  const times = await page.evaluate(() => window.frameTimes.splice(0));
  return times.slice(1).map((t, i) => t - times[i]);
}

const figures = [];
function say(name, value) {
  console.log(`${name} ${value}`);
}

function spread(values, digits = 2) {
  return `median ${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)} to ` +
         `${Math.max(...values).toFixed(digits)}, ${values.length} values)`;
}

// Each phase: CPU of both sides over the stretches, and both frame periods.
async function phase(name, sides) {
  for (const side of sides) await startFrameLog(side.page);
  const shares = await cpuStretches(sides);
  for (const [i, side] of sides.entries()) {
    const periods = await framePeriods(side.page);
    say(`cpu ${name} ${side.name} renderer %`, spread(shares[i].renderer));
    say(`cpu ${name} ${side.name} browser %`, spread(shares[i].all));
    if (periods.length > 0) say(`period ${name} ${side.name} ms`, spread(periods));
    else say(`period ${name} ${side.name} ms`, "no frame");
    figures.push({ phase: name, side: side.name, renderer: median(shares[i].renderer), all: median(shares[i].all),
                   period: periods.length ? median(periods) : Infinity,
                   frameRate: (periods.length + 1) / (STRETCHES * SPAN) });
  }
}

// Every file the page loads, with the bytes sent for it.
async function downloads(browser, url) {
  const page = await browser.newPage();
  const client = await page.createCDPSession();
  await client.send("Network.enable");
  await client.send("Network.setCacheDisabled", { cacheDisabled: true });
  const responses = new Map();
  client.on("Network.responseReceived", ({ requestId, response }) => {
    responses.set(requestId, { url: response.url, encoding: response.headers["content-encoding"] || response.headers["Content-Encoding"] || "none" });
  });
  client.on("Network.loadingFinished", ({ requestId, encodedDataLength }) => {
    if (responses.has(requestId)) responses.get(requestId).sent = encodedDataLength;
  });
  await page.goto(url);
  await page.waitForFunction(() => window.kelvaro.firstFrameAt !== null, { timeout: 60000, polling: 20 });
  await sleep(500);
  await page.close();
  let raw = 0, sent = 0;
  for (const file of responses.values()) {
    if (!file.url.startsWith("http")) continue;  // the program, run from the bytes fetched
    const name = new URL(file.url).pathname.slice(1) || "index.html";
    let size = 0;
    try {
      size = statSync(path.join(site, name)).size;
    } catch {
      // not a file of the site
    }
    raw += size;
    sent += file.sent || 0;
    say(`download ${name}`, `${size} bytes in the site, ${file.sent} sent (${file.encoding})`);
  }
  say("download total", `${raw} bytes in the site, ${sent} sent`);
}

const site = required("KELVARO_SITE");
const emptyPage = required("KELVARO_EMPTY_PAGE");
const gameServer = await serve(site), floorServer = await serve(emptyPage);
const gameBrowser = await launch({ throttled: true }), floorBrowser = await launch({ throttled: true });
try {
  await downloads(gameBrowser, gameServer.url);

  const firstFrames = [];
  for (let load = 0; load < LOADS; ++load) {
    const page = await openGame(gameBrowser, gameServer.url);
    await page.waitForFunction(() => window.kelvaro.firstFrameAt !== null, { timeout: 60000, polling: 5 });
    firstFrames.push(await page.evaluate(() => window.kelvaro.firstFrameAt));
    await page.close();
  }
  say("first frame ms after navigation", spread(firstFrames, 1));

  const sides = [
    { name: "game", browser: gameBrowser, page: await openGame(gameBrowser, gameServer.url) },
    { name: "floor", browser: floorBrowser, page: await openGame(floorBrowser, floorServer.url) },
  ];
  for (const side of sides) await waitFrames(side.page, 20);
  await phase("title", sides);

  // The whole game as its winning replay plays it, from the press that
  // leaves the title; the measure begins once the first countdown is over.
  const replay = readReplay(path.join(required("KELVARO_SOURCE_DIR"), "tests/replays/stages/whole_game.replay"));
  if (replay.frames * 50 < (STRETCHES * SPAN + 5) * 1000) throw new Error("the replay is shorter than the play phase");
  await sides[0].page.close();
  sides[0].page = await openGame(gameBrowser, gameServer.url, { presses: replay.presses });
  await waitFrames(sides[0].page, 35);
  await phase("play", sides);

  for (const side of sides) {
    const cover = await side.browser.newPage();
    await cover.bringToFront();
    const visibility = await side.page.evaluate(() => document.visibilityState);
    if (visibility !== "hidden") throw new Error(`the ${side.name} page is ${visibility} behind another tab`);
  }
  await sleep(2000);
  await phase("hidden", sides);
} finally {
  await gameBrowser.close();
  await floorBrowser.close();
  gameServer.stop();
  floorServer.stop();
}

// The targets: the page's own process at most 2 % of a core on the title and
// in play, the frame period's median 50 to 52 ms, and a hidden tab costing no
// more than the floor's hidden tab does.
const of = (phaseName, side) => figures.find(f => f.phase === phaseName && f.side === side);
const rows = [
  ["title: the page's CPU (renderer), % of a core", of("title", "game").renderer, "<= 2", v => v <= 2],
  ["play: the page's CPU (renderer), % of a core", of("play", "game").renderer, "<= 2", v => v <= 2],
  ["title: frame period, ms", of("title", "game").period, "50 to 52", v => v >= 50 && v <= 52],
  ["play: frame period, ms", of("play", "game").period, "50 to 52", v => v >= 50 && v <= 52],
  ["hidden: the page's CPU / the floor's (browser)", of("hidden", "game").all / of("hidden", "floor").all, "<= 1.5",
   v => v <= 1.5],
];
console.log("\n| measure | game | floor | target | met |\n|---|---|---|---|---|");
let missed = 0;
for (const [name, value, target, met] of rows) {
  const [phaseName] = name.split(":");
  const floor = name.includes("/") ? "" :
    name.includes("period") ? of(phaseName, "floor").period.toFixed(2) : of(phaseName, "floor").renderer.toFixed(2);
  const ok = met(value);
  if (!ok) ++missed;
  console.log(`| ${name} | ${value.toFixed(2)} | ${floor} | ${target} | ${ok ? "yes" : "NO"} |`);
}
for (const f of figures.filter(f => f.phase === "hidden")) {
  console.log(`hidden: ${f.side} ran ${f.frameRate.toFixed(2)} frames a second`);
}
process.exit(missed ? 1 : 0);
