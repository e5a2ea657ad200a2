// What the browser tests and the page's measurements share: the site served
// on 127.0.0.1 by the site's server (web/serve.py), Debian's Chromium driven headless,
// the page's canvas read back, presses made at given frames, and the
// Linux build's own pictures to compare with.
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync, readFileSync, rmSync, readdirSync, copyFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export const SIDE = 450;      // the client area
export const FIELD_AT = 25;   // the playfield's corner in the client area

export function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must be set (scripts/web-test sets it)`);
  return value;
}

// The site's server on a free port; resolves once it says where it listens.
export function serve(site) {
  return new Promise((resolve, reject) => {
    const server = spawn("/usr/bin/python3", [path.join(required("KELVARO_SOURCE_DIR"), "web/serve.py"), site, "0", "--quiet"],
                         { stdio: ["ignore", "pipe", "inherit"] });
    let said = "";
    const timer = setTimeout(() => reject(new Error("the HTTP server did not start")), 10000);
    server.stdout.on("data", chunk => {
      said += chunk;
      const port = /127\.0\.0\.1:(\d+)\//.exec(said);
      if (port) {
        clearTimeout(timer);
        resolve({ url: `http://127.0.0.1:${port[1]}/`, stop: () => server.kill() });
      }
    });
    server.on("exit", code => reject(new Error(`the HTTP server ended (${code})`)));
  });
}

// Debian's Chromium ($KELVARO_CHROMIUM names another), and the flags every
// start of it here takes, through launch or run on its own: nothing that
// would reach the network on its own; without the sandbox only when run as
// root, where Chromium refuses to start with it.
export const CHROMIUM = process.env.KELVARO_CHROMIUM || "/usr/bin/chromium";
export const CHROMIUM_FLAGS = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                               "--disable-component-update", "--disable-sync",
                               ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])];

// Chromium, headless, in a fresh profile (puppeteer makes one and removes it
// at the end), with CHROMIUM_FLAGS. Unless `throttled`, a page that is
// not in front runs as one in front (the tests keep several pages open);
// `args` adds flags (--js-flags for a browser without WebAssembly SIMD).
export function launch({ throttled = false, args = [] } = {}) {
  const flags = [...CHROMIUM_FLAGS, "--disable-dev-shm-usage"];
  if (!throttled) {
    flags.push("--disable-background-timer-throttling", "--disable-renderer-backgrounding",
               "--disable-backgrounding-occluded-windows");
  }
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [...flags, ...args],
  });
}

// Runs in the page before its own script: presses due at a frame are made
// when that frame begins, so the game takes them after it, as a player's
// press during the frame's pause. `files` replace the game folder's before
// the game starts ("" removes one).
function preparePage({ presses, files }) {
  window.kelvaroBeforeStart = [fs => {
    for (const [name, base64] of Object.entries(files)) {
      if (base64 === "") fs.unlink("/game/" + name);
      else fs.writeFile("/game/" + name, Uint8Array.from(atob(base64), c => c.charCodeAt(0)));
    }
  }];
  window.kelvaroPresses = presses;
  window.kelvaroPress = (x, y, button) => {
    const canvas = document.getElementById("canvas");
    const rect = canvas.getBoundingClientRect();
    const scale = rect.width / 450;
    const at = { clientX: rect.left + (x + 25 + 0.5) * scale, clientY: rect.top + (y + 25 + 0.5) * scale,
                 button, bubbles: true, view: window };
    canvas.dispatchEvent(new MouseEvent("mousemove", at));
    canvas.dispatchEvent(new MouseEvent("mousedown", at));
    canvas.dispatchEvent(new MouseEvent("mouseup", at));
  };
  document.addEventListener("DOMContentLoaded", () => {
    window.kelvaro.onFrame.push(frame => {
      for (const p of window.kelvaroPresses) if (p.frame === frame) window.kelvaroPress(p.x, p.y, p.button);
    });
  });
}

const BUTTONS = { left: 0, middle: 1, right: 2 };

// A replay's presses and frame count, as the game's replay files give them.
export function readReplay(file) {
  const replay = { presses: [], frames: 0, data: null };
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const words = line.trim().split(/\s+/);
    if (words[0] === "press") {
      replay.presses.push({ frame: +words[1], x: +words[2], y: +words[3], button: BUTTONS[words[4] || "left"] });
    } else if (words[0] === "frames") {
      replay.frames = +words[1];
    } else if (words[0] === "data") {
      replay.data = path.resolve(path.dirname(file), words[1]);
    }
  }
  return replay;
}

export function fileAsBase64(file) { return readFileSync(file).toString("base64"); }

// Opens the page with the presses armed, on a touch screen if asked, or in
// the viewport given; every later load of the page arms them again.
export async function openGame(browser, url, { presses = [], files = {}, touch = false, viewport = null } = {}) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  else if (touch) await page.setViewport({ width: 800, height: 600, hasTouch: true });
  const errors = [];
  page.on("pageerror", error => errors.push(error.message));
  await page.evaluateOnNewDocument(preparePage, { presses, files });
  await page.goto(url);
  page.kelvaroErrors = errors;
  return page;
}

// Resolves once `frames` frames have begun.
export async function waitFrames(page, frames, timeout = 180000) {
  await page.waitForFunction(n => window.kelvaro.frames >= n, { timeout, polling: 20 }, frames);
}

export async function waitErrorBox(page, timeout = 30000) {
  await page.waitForFunction(() => document.getElementById("error-box").open, { timeout, polling: 20 });
}

// The canvas as 450 x 450 RGB bytes.
export async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const data = canvas.getContext("2d").getImageData(0, 0, 450, 450).data;
    let text = "";
    for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return btoa(text);
  });
  return Buffer.from(base64, "base64");
}

export function pixelAt(pixels, x, y) {
  const i = (y * SIDE + x) * 3;
  return [pixels[i], pixels[i + 1], pixels[i + 2]];
}

// The Linux build's picture of a replay's last frame, with where it ended
// ("state gsTitle", "box <text>", ...), from the native window_reference.
export function linuxPicture(replayText) {
  const folder = mkdtempSync(path.join(tmpdir(), "kelvaro-web-"));
  try {
    const replay = path.join(folder, "game.replay"), picture = path.join(folder, "game.ppm");
    writeFileSync(replay, replayText);
    const tool = path.join(required("KELVARO_NATIVE_BUILD"), "tests/window/window_reference");
    let said;
    try {
      said = execFileSync(tool, ["play", replay, picture], { encoding: "utf8" });
    } catch (failure) {
      said = failure.stdout;  // an expectation that does not hold still leaves the picture
    }
    const ppm = readFileSync(picture);
    return { pixels: ppm.subarray(ppm.length - SIDE * SIDE * 3), said: said.trim().split("\n") };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The pixels where two pictures differ, as "x,y".
export function differences(a, b) {
  const found = [];
  for (let i = 0; i < SIDE * SIDE; ++i) {
    if (a[3 * i] !== b[3 * i] || a[3 * i + 1] !== b[3 * i + 1] || a[3 * i + 2] !== b[3 * i + 2]) {
      found.push(`${i % SIDE},${Math.floor(i / SIDE)}`);
    }
  }
  return found;
}

// The Linux build's picture of `lines` played on a copy of `folder` in which
// `changes` replace files (a Buffer) or remove them (null).
export function linuxPictureWith(folder, changes, lines) {
  const copy = mkdtempSync(path.join(tmpdir(), "kelvaro-web-data-"));
  try {
    for (const name of readdirSync(folder)) {
      if (name === "Bk.bmp" || /^St\d+\.txt$/.test(name)) copyFileSync(path.join(folder, name), path.join(copy, name));
    }
    for (const [name, content] of Object.entries(changes)) {
      if (content === null) rmSync(path.join(copy, name), { force: true });
      else writeFileSync(path.join(copy, name), content);
    }
    return linuxPicture(`data ${copy}\n${lines.join("\n")}\n`);
  } finally {
    rmSync(copy, { recursive: true, force: true });
  }
}

// A picture file (PNG, ICO, …) as RGB bytes with its size, decoded by the
// browser that `page` belongs to.
export async function decodePicture(page, bytes) {
  const { width, height, base64 } = await page.evaluate(async encoded => {
    const blob = new Blob([Uint8Array.from(atob(encoded), c => c.charCodeAt(0))]);
    const picture = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const context = canvas.getContext("2d");
    context.drawImage(picture, 0, 0);
    const data = context.getImageData(0, 0, picture.width, picture.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return { width: picture.width, height: picture.height, base64: btoa(text) };
  }, Buffer.from(bytes).toString("base64"));
  return { width, height, pixels: Buffer.from(base64, "base64") };
}

// A 450 x 450 RGB picture with each pixel a `factor` x `factor` block.
export function scaleUp(pixels, factor) {
  const side = SIDE * factor;
  const scaled = Buffer.alloc(side * side * 3);
  for (let y = 0; y < side; ++y) {
    for (let x = 0; x < side; ++x) {
      const from = (Math.floor(y / factor) * SIDE + Math.floor(x / factor)) * 3, to = (y * side + x) * 3;
      pixels.copy(scaled, to, from, from + 3);
    }
  }
  return scaled;
}

// A replay of `lines` on `folder` for the Linux build's picture.
export function replayOn(folder, lines) { return `data ${folder}\n${lines.join("\n")}\n`; }

export function assertSamePicture(actual, expected, what) {
  const differ = differences(actual, expected);
  assert.equal(differ.length, 0, `${what}: ${differ.length} pixels differ from the Linux build, first ${differ.slice(0, 8)}`);
}

export async function dismissErrorBox(page) {
  await page.click("#error-ok");
  await page.waitForFunction(() => !document.getElementById("error-box").open, { timeout: 5000 });
}

// A real press through the browser at a playfield point: a mouse button,
// or a touch.
export async function pressAt(page, x, y, button) {
  const rect = await page.$eval("#canvas", canvas => {
    const r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, scale: r.width / 450 };
  });
  const at = [rect.left + (x + FIELD_AT + 0.5) * rect.scale, rect.top + (y + FIELD_AT + 0.5) * rect.scale];
  if (button === "touch") await page.touchscreen.tap(...at);
  else await page.mouse.click(...at, { button });
}

export async function framesNow(page) { return page.evaluate(() => window.kelvaro.frames); }

// Drops onto the page as a player's file manager makes them, one after the
// other at once: each drop a list of [name, base64 content].
export async function drop(page, ...drops) {
  await page.evaluate(async drops => {
    for (const files of drops) {
      const transfer = new DataTransfer();
      for (const [name, base64] of files) {
        transfer.items.add(new File([Uint8Array.from(atob(base64), c => c.charCodeAt(0))], name));
      }
      document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
  }, drops);
}

// The site served and a browser for one file of tests (its `before` hook),
// and their end (its `after`).
export async function startSite() {
  const server = await serve(required("KELVARO_SITE"));
  return { server, browser: await launch() };
}

export async function stopSite(server, browser) {
  await browser?.close();
  server?.stop();
}
