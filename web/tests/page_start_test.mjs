// The page around the game in a real Chromium: the loading word and its
// progress, the panels for a page that cannot start, the keys the page
// keeps, the error box's keys, the favicon, the compressed copies the
// server sends, and a page that idles (a screenshot after virtual time).
//
//   KELVARO_SITE=build-web/site KELVARO_NATIVE_BUILD=build KELVARO_SOURCE_DIR=. \
//     node --test web/tests/page_start_test.mjs
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { get } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { brotliDecompressSync, gunzipSync } from "node:zlib";
import {
  SIDE, CHROMIUM, CHROMIUM_FLAGS, required, serve, launch, openGame, waitFrames, waitErrorBox, linuxPicture,
  differences, decodePicture, replayOn, framesNow, drop, startSite, stopSite,
} from "./browser.mjs";

const source = required("KELVARO_SOURCE_DIR");
const site = required("KELVARO_SITE");
let server, browser;
before(async () => ({ server, browser } = await startSite()));
after(() => stopSite(server, browser));

async function panelShown(page) {
  await page.waitForFunction(() => window.kelvaro.panel !== null, { timeout: 30000, polling: 20 });
  return page.evaluate(() => {
    const panel = document.getElementById("panel").getBoundingClientRect();
    return { ...window.kelvaro.panel, inView: panel.top >= 0 && panel.left >= 0 && panel.bottom <= innerHeight &&
             panel.right <= innerWidth && panel.height > 0,
             loading: !document.getElementById("loading").hidden, frames: window.kelvaro.frames };
  });
}

test("while the files come the page says so, with progress, until the first frame", async () => {
  const page = await browser.newPage();
  // What the loading word showed, every 20 ms from the start.
  await page.evaluateOnNewDocument(() => {
    window.loadingSeen = [];
    document.addEventListener("DOMContentLoaded", () => {
      const look = () => {
        const progress = document.getElementById("loading-progress");
        window.loadingSeen.push({ shown: !document.getElementById("loading").hidden,
                                  done: progress.hasAttribute("value") ? progress.value : null,
                                  text: document.getElementById("loading-text").textContent,
                                  framed: window.kelvaro.firstFrameAt !== null });
        if (window.kelvaro.firstFrameAt === null) setTimeout(look, 20);
      };
      look();
    });
  });
  // About two seconds of download for the compressed files.
  await page.emulateNetworkConditions({ download: 300 * 1024, upload: 300 * 1024, latency: 20 });
  await page.goto(server.url);
  await page.waitForFunction(() => window.kelvaro.firstFrameAt !== null, { timeout: 60000, polling: 20 });
  await waitFrames(page, 2);
  const seen = await page.evaluate(() => window.loadingSeen);
  const before = seen.filter(look => !look.framed);
  assert.ok(before.length > 20 && before.every(look => look.shown), "the loading word shows until the first frame");
  const amounts = before.map(look => look.done).filter(done => done !== null);
  assert.ok(amounts.some(done => done > 0.1 && done < 0.9), `progress between its ends: ${amounts.join(" ")}`);
  assert.ok(amounts.every((done, i) => i === 0 || done >= amounts[i - 1]), "progress never goes back");
  assert.ok(before.some(look => /Starting/.test(look.text)), "it says when the game starts");
  assert.equal(await page.$eval("#loading", node => node.hidden), true, "the word goes with the first frame");
  await page.close();
});

// A copy of the site without a file and its compressed copies, or with the
// file cut to its first `keep` bytes.
function siteWithout(name, keep = 0) {
  const copy = mkdtempSync(path.join(tmpdir(), "kelvaro-site-"));
  cpSync(site, copy, { recursive: true, filter: file => !path.basename(file).startsWith(name) });
  if (keep > 0) writeFileSync(path.join(copy, name), readFileSync(path.join(site, name)).subarray(0, keep));
  return copy;
}

const PANELS = [
  { name: "a browser without WebAssembly", title: "Kelvaro needs WebAssembly", text: /Chrome and Edge 91, Firefox 89, Safari 16\.4/,
    prepare: page => page.evaluateOnNewDocument(() => { delete window.WebAssembly; }) },
  { name: "Kelvaro.wasm missing from the site", title: "A file of the game did not load", text: /Kelvaro\.wasm: 404/,
    without: "Kelvaro.wasm" },
  { name: "Kelvaro.data missing from the site", title: "A file of the game did not load", text: /Kelvaro\.data: 404/,
    without: "Kelvaro.data" },
  { name: "Kelvaro.wasm cut short", title: "Kelvaro could not start", text: /could not run the game's program: WebAssembly\.Module\(\): .*past end/,
    without: "Kelvaro.wasm", keep: 100000 },
  { name: "the page opened from disk", title: "Kelvaro cannot start from a file on disk", text: /web server/,
    url: () => "file://" + path.join(site, "index.html") },
];

test("a page that cannot start says why in a panel", async t => {
  for (const panel of PANELS) {
    await t.test(panel.name, async () => {
      const copy = panel.without ? siteWithout(panel.without, panel.keep) : null;
      const copyServer = copy ? await serve(copy) : null;
      const page = await browser.newPage();
      try {
        if (panel.prepare) await panel.prepare(page);
        await page.goto(panel.url ? panel.url() : (copyServer || server).url);
        const shown = await panelShown(page);
        assert.equal(shown.title, panel.title);
        assert.match(shown.text, panel.text);
        assert.ok(shown.inView && !shown.loading && shown.frames === 0, JSON.stringify(shown));
      } finally {
        await page.close();
        copyServer?.stop();
        if (copy) rmSync(copy, { recursive: true, force: true });
      }
    });
  }
});

test("a browser without WebAssembly SIMD gets its panel, and could not have run the game", async () => {
  // V8 offers SIMD only where the processor has SSE4.1.
  const noSimd = await launch({ args: ["--js-flags=--no-enable-sse4-1"] });
  try {
    const page = await noSimd.newPage();
    await page.goto(server.url);
    const shown = await panelShown(page);
    assert.equal(shown.title, "Kelvaro needs WebAssembly SIMD");
    assert.match(shown.text, /Chrome and Edge 91, Firefox 89, Safari 16\.4/);
    const compiled = await page.evaluate(async () => {
      try {
        await WebAssembly.compile(await (await fetch("Kelvaro.wasm")).arrayBuffer());
        return "compiled";
      } catch (error) {
        return error.message;
      }
    });
    assert.match(compiled, /SIMD unsupported/, "this browser cannot compile the game");
  } finally {
    await noSimd.close();
  }
});

// Whether a key reached the page's own handling, for each key the page
// keeps: a key event that some handler prevented would not.
const PAGE_KEYS = ["Space", "Enter", "ArrowDown", "ArrowUp", "PageDown", "Escape", "Backspace", "Tab"];

test("the game takes no key: the page keeps its own, and Tab moves the focus", async () => {
  const page = await openGame(browser, server.url);
  await page.bringToFront();  // the keys go to the page in front
  await waitFrames(page, 2);
  await page.evaluate(() => {
    window.prevented = [];
    window.addEventListener("keydown", event => { if (event.defaultPrevented) window.prevented.push(event.code); });
  });
  for (const key of PAGE_KEYS) await page.keyboard.press(key);
  assert.deepEqual(await page.evaluate(() => window.prevented), []);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "Licences", "Tab moved the focus");
  // F5 as a key event only: a real one would reload the page.
  const f5 = await page.evaluate(() => document.body.dispatchEvent(
    new KeyboardEvent("keydown", { key: "F5", code: "F5", bubbles: true, cancelable: true })));
  assert.equal(f5, true, "F5 is left to the browser");
  await page.close();
});

const NOT_A_STAGE = Buffer.from("not a stage at all\n").toString("base64");
const boxOpen = page => page.evaluate(() => document.getElementById("error-box").open);

test("the error box closes with Enter, Space and Escape and keeps the focus on OK", async t => {
  const page = await openGame(browser, server.url);
  await page.bringToFront();
  await waitFrames(page, 3);
  for (const key of ["Enter", "Space", "Escape"]) {
    await t.test(key, async () => {
      await drop(page, [["notes.pdf", NOT_A_STAGE]]);
      await waitErrorBox(page);
      await page.keyboard.press("Tab");
      await page.click("#error-text");
      await page.keyboard.press("Tab");
      assert.equal(await page.evaluate(() => document.activeElement.id), "error-ok", "OK keeps the focus");
      await page.keyboard.press(key);
      await page.waitForFunction(() => !document.getElementById("error-box").open, { timeout: 5000 });
      await waitFrames(page, (await framesNow(page)) + 2);  // the frames go on
    });
  }
  await t.test("a key held down from before the box dismisses nothing", async () => {
    await page.keyboard.down("Enter");
    await drop(page, [["notes.pdf", NOT_A_STAGE]]);
    await waitErrorBox(page);
    for (let repeat = 0; repeat < 5; ++repeat) await page.keyboard.down("Enter");  // the key's repeats
    await page.keyboard.up("Enter");
    await new Promise(resolve => setTimeout(resolve, 300));
    assert.equal(await boxOpen(page), true, "the held key's repeats and release left the box open");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => !document.getElementById("error-box").open, { timeout: 5000 });
  });
  await page.close();
});

// One picture of an ICO file as an ICO file of its own.
function iconEntry(ico, index) {
  const entry = ico.subarray(6 + 16 * index, 22 + 16 * index);
  const size = entry.readUInt32LE(8), offset = entry.readUInt32LE(12);
  const header = Buffer.alloc(22);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(1, 4);
  entry.copy(header, 6);
  header.writeUInt32LE(22, 18);
  return Buffer.concat([header, ico.subarray(offset, offset + size)]);
}

test("the favicon is the window icon's two pictures, pixel for pixel the desktop's icons", async () => {
  const page = await openGame(browser, server.url);
  assert.equal(await page.$eval("link[rel=icon]", link => link.href), server.url + "favicon.ico");
  const ico = readFileSync(path.join(site, "favicon.ico"));
  assert.equal(ico.readUInt16LE(4), 2, "two pictures");
  for (const [index, side] of [[0, 16], [1, 32]]) {
    const favicon = await decodePicture(page, iconEntry(ico, index));
    const icon = await decodePicture(page, readFileSync(
      path.join(required("KELVARO_NATIVE_BUILD"), `desktop/icons/${side}x${side}/apps/kelvaro.png`)));
    assert.deepEqual([favicon.width, favicon.height], [side, side]);
    assert.ok(favicon.pixels.equals(icon.pixels), `the ${side} x ${side} picture`);
  }
  await page.close();
});

function fetchRaw(url, encoding) {
  return new Promise((resolve, reject) => {
    get(url, { headers: encoding ? { "Accept-Encoding": encoding } : {} }, response => {
      const chunks = [];
      response.on("data", chunk => chunks.push(chunk));
      response.on("end", () => resolve({ headers: response.headers, body: Buffer.concat(chunks) }));
    }).on("error", reject);
  });
}

test("the server sends brotli or gzip to a browser that asks for it, the same files once unpacked", async () => {
  const unpack = { br: brotliDecompressSync, gzip: gunzipSync, identity: body => body };
  for (const name of ["index.html", "Kelvaro.js", "Kelvaro.wasm", "Kelvaro.data"]) {
    const original = readFileSync(path.join(site, name));
    for (const [asked, sent] of [["br, gzip", "br"], ["gzip, deflate", "gzip"], ["br;q=0, gzip", "gzip"], [null, "identity"]]) {
      const { headers, body } = await fetchRaw(server.url + name, asked);
      assert.equal(headers["content-encoding"] || "identity", sent, `${name} for ${asked}`);
      assert.ok(unpack[sent](body).equals(original), `${name} for ${asked} unpacks to the file`);
      if (sent !== "identity") assert.ok(body.length < original.length / 2, `${name} is smaller sent as ${sent}`);
    }
  }
  const page = await browser.newPage();
  const sent = new Map();
  page.on("response", response => sent.set(new URL(response.url()).pathname, response.headers()["content-encoding"]));
  await page.goto(server.url);
  await page.waitForFunction(() => window.kelvaro.firstFrameAt !== null, { timeout: 30000, polling: 20 });
  assert.equal(sent.get("/Kelvaro.wasm"), "br", "Chromium gets the brotli copy");
  await page.close();
});

test("the page idles between frames: a screenshot after virtual time shows the title", async () => {
  const folder = mkdtempSync(path.join(tmpdir(), "kelvaro-shot-"));
  try {
    const shotFile = path.join(folder, "title.png");
    const flags = ["--headless", ...CHROMIUM_FLAGS, `--user-data-dir=${path.join(folder, "profile")}`,
                   "--window-size=800,600", "--virtual-time-budget=5000", `--screenshot=${shotFile}`];
    const started = Date.now();
    await new Promise((resolve, reject) => {
      execFile(CHROMIUM, [...flags, server.url], { timeout: 60000 },
               error => error ? reject(error) : resolve());
    });
    assert.ok(statSync(shotFile).size > 0, `a screenshot after ${Date.now() - started} ms`);

    // The canvas where the page puts it in the same window.
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    await page.goto(server.url);
    await waitFrames(page, 3);
    const box = await page.$eval("#canvas", canvas => {
      const r = canvas.getBoundingClientRect();
      return { left: r.left, top: r.top, side: r.width };
    });
    assert.equal(box.side, SIDE);
    const shot = await decodePicture(page, readFileSync(shotFile));
    const shown = Buffer.alloc(SIDE * SIDE * 3);
    for (let y = 0; y < SIDE; ++y) {
      const from = ((y + box.top) * shot.width + box.left) * 3;
      shot.pixels.copy(shown, y * SIDE * 3, from, from + SIDE * 3);
    }
    const title = linuxPicture(replayOn(path.join(source, "data"), ["frames 3", "expect state gsTitle"])).pixels;
    assert.equal(differences(shown, title).length, 0, "the screenshot shows the title");
    await page.close();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
