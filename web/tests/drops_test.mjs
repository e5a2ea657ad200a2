// Files dropped onto the page in a real Chromium: which name each one takes
// in the game folder, and drops taken one at a time, in order.
//
//   KELVARO_SITE=build-web/site KELVARO_NATIVE_BUILD=build KELVARO_SOURCE_DIR=. \
//     node --test web/tests/drops_test.mjs
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { required, openGame, waitFrames, waitErrorBox, drop, startSite, stopSite } from "./browser.mjs";

const data = path.join(required("KELVARO_SOURCE_DIR"), "data");
let server, browser;
before(async () => ({ server, browser } = await startSite()));
after(() => stopSite(server, browser));

// The page on the title, counting the files written into the game folder
// from now on, each as [name, its first bytes as text].
async function watchWrites(page) {
  await waitFrames(page, 3);
  await page.evaluate(() => {
    window.written = [];
    const write = FS.writeFile;
    FS.writeFile = (file, bytes, ...rest) => {
      window.written.push([file.replace("/game/", ""), new TextDecoder().decode(bytes.subarray(0, 16))]);
      return write(file, bytes, ...rest);
    };
  });
  return page;
}

async function pageOnTitle() { return watchWrites(await openGame(browser, server.url)); }

// A dropped file whose bytes say its own name.
const named = name => [name, Buffer.from(name).toString("base64")];

// Each drop's files, and what each writes: [game file, dropped file].
const DROPS = [
  { name: "a file named like a stage keeps it; another takes the first stage the drop does not name",
    files: ["St2.txt", "notes.md"], written: [["St2.txt", "St2.txt"], ["St3.txt", "notes.md"]] },
  { name: "a game name in another case is the game's; the others take free stages in name order",
    files: ["b.stage", "ST5.TXT", "a.stage", "st2.txt"],
    written: [["St2.txt", "st2.txt"], ["St5.txt", "ST5.TXT"], ["St3.txt", "a.stage"], ["St4.txt", "b.stage"]] },
  { name: "of many pictures Bk.bmp in any case wins, the others go nowhere",
    files: ["x.bmp", "bK.BMP", "a.BMP", "St3.txt"], written: [["Bk.bmp", "bK.BMP"], ["St3.txt", "St3.txt"]] },
  { name: "without Bk.bmp the first picture in name order is the background",
    files: ["z.bmp", "m.BMP", "n.bmp"], written: [["Bk.bmp", "m.BMP"]] },
  { name: "more files than free stages: the first in name order fill them, in stage order",
    files: ["St13.txt", ...Array.from({ length: 12 }, (_, i) => `f${String(i).padStart(2, "0")}`)],
    written: [["St13.txt", "St13.txt"], ...["St2.txt", "St3.txt", "St4.txt", "St5.txt", "St6.txt", "St7.txt", "St8.txt",
                                           "St12.txt", "St10.txt", "St11.txt"].map((stage, i) => [stage, `f0${i}`])] },
  { name: "two files of one game name: the first in name order has it",
    files: ["st4.TXT", "St4.txt"], written: [["St4.txt", "St4.txt"]] },
];

test("each dropped file takes its place in the game folder", async t => {
  const page = await pageOnTitle();
  for (const { name, files, written } of DROPS) {
    await t.test(name, async () => {
      await page.reload();  // the game's own files again, and no box
      await watchWrites(page);
      await drop(page, files.map(named));
      await page.waitForFunction(() => window.kelvaro.runs > 1 || window.kelvaro.errorBoxes.length > 0,
                                 { timeout: 30000, polling: 20 });
      assert.deepEqual(new Set(await page.evaluate(() => window.written)), new Set(written));
    });
  }
  await page.close();
});

test("five thousand pictures write one background", async () => {
  const page = await pageOnTitle();
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    for (let i = 4999; i >= 0; --i) transfer.items.add(new File([`picture ${i}`], `p${String(i).padStart(4, "0")}.bmp`));
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  await waitErrorBox(page);  // not a bitmap
  assert.deepEqual(await page.evaluate(() => window.written), [["Bk.bmp", "picture 0"]]);
  await page.close();
});

test("drops are taken one at a time, in order: a big one, then a small one at once", async () => {
  const page = await pageOnTitle();
  // Stage 2's record with 64 MB after it, then stage 3's alone, both as
  // stage 1's file.
  const [big, small] = ["St3.txt", "St4.txt"].map(name => readFileSync(path.join(data, name)).toString("base64"));
  await page.evaluate((big, small) => {
    const bytes = base64 => Uint8Array.from(atob(base64), c => c.charCodeAt(0));
    for (const parts of [[bytes(big), new Uint8Array(64 << 20)], [bytes(small)]]) {
      const transfer = new DataTransfer();
      transfer.items.add(new File(parts, "St2.txt"));
      document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
  }, big, small);
  await page.waitForFunction(() => window.written.length === 2, { timeout: 60000, polling: 20 });
  await waitFrames(page, 3);
  const after = await page.evaluate(() => ({ written: window.written.length, size: FS.stat("/game/St2.txt").size,
                                             boxes: window.kelvaro.errorBoxes.length }));
  assert.deepEqual(after, { written: 2, size: 592, boxes: 0 }, "the small drop came last");
  await page.close();
});

test("a drop that comes while the box of the drop before it is open is dropped", async () => {
  const page = await pageOnTitle();
  await drop(page, [named("notes.md")], [named("St3.txt")]);
  await waitErrorBox(page);
  await new Promise(resolve => setTimeout(resolve, 500));
  assert.deepEqual(await page.evaluate(() => window.written), [["St2.txt", "notes.md"]]);
  await page.close();
});
