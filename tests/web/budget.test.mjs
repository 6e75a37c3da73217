// SPDX-License-Identifier: GPL-3.0-or-later
// The page's budgets, measured in the browser and reported: its size (page and WebAssembly,
// gzip-compressed, at most 300 KB), the time from a 320 x 240 RGB565 file's arrival to its
// picture, and the time of a Compile and a bitmap of a 1024 x 1024
// source in the page against the native converter on the same file, as a ratio. The ratio is
// reported, not asserted: a timed assertion would make CI flaky on a busy machine.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { gzipSync } from 'node:zlib';
import { LONG, converter, launchBrowser, openPage, serveSite, settle, runsOf, setExactSize, site, tempFolder } from './harness.mjs';
import { spawnSync } from 'node:child_process';

const SIZE_BUDGET = 300 * 1024;
const ROUNDS = 7;

describe('budgets', { timeout: LONG }, () => {
  let server, browser, page, folder;
  before(async () => {
    server = await serveSite();
    browser = await launchBrowser();
    ({ page } = await openPage(browser, server.url, 'exact'));
    folder = tempFolder();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    folder?.remove();
  });

  test('page and WebAssembly within 300 KB compressed', () => {
    let total = 0;
    const parts = [];
    for (const name of readdirSync(site).filter((name) => !name.endsWith('.png'))) {
      const size = gzipSync(readFileSync(join(site, name)), { level: 9 }).length;
      parts.push(`${name} ${size}`);
      total += size;
    }
    console.log(`# size, gzip -9: ${total} bytes in all (${parts.join(', ')})`);
    assert.ok(total <= SIZE_BUDGET, `${total} bytes compressed, over ${SIZE_BUDGET}`);
  });

  test('320 x 240 RGB565: from the file\'s arrival to its picture drawn', async () => {
    // An LVGL-style descriptor would do as well; defines named after the array are what most
    // generators write. 76,800 words, 12 a line.
    const words = [];
    for (let y = 0; y < 240; ++y) {
      for (let x = 0; x < 320; ++x) words.push('0x' + (((x >> 3) << 11) | ((y >> 2) << 5) | ((x + y) & 31)).toString(16).padStart(4, '0'));
    }
    const lines = [];
    for (let i = 0; i < words.length; i += 12) lines.push('  ' + words.slice(i, i + 12).join(', ') + ',');
    const sourcePath = join(folder.path, 'photo565.c');
    writeFileSync(sourcePath, `#define PHOTO_WIDTH 320\n#define PHOTO_HEIGHT 240\nconst uint16_t photo[] = {\n${lines.join('\n')}\n};\n`);
    const { page: arrays, context } = await openPage(browser, server.url, 'arrays');
    const times = [];
    for (let round = 0; round < ROUNDS; ++round) {
      await settle(arrays);
      const runs = await runsOf(arrays);
      await arrays.setInputFiles('#file-input', sourcePath);
      await arrays.waitForFunction(() => window.quorvel.shown && window.quorvel.shown.sinceArrivalMs !== undefined &&
        document.body.dataset.state !== 'busy');
      await settle(arrays, runs);
      const shown = await arrays.evaluate(() => ({ ms: window.quorvel.shown.sinceArrivalMs, decode: window.quorvel.shown.decodeMs,
        size: `${window.quorvel.shown.width} x ${window.quorvel.shown.height}` }));
      assert.equal(shown.size, '320 x 240');
      times.push(shown.ms);
      console.log(`# round ${round}: ${shown.ms.toFixed(1)} ms from arrival to picture (decode ${shown.decode.toFixed(1)} ms)`);
      // The next round's file must be a new arrival: clear the source in between.
      const cleared = await runsOf(arrays);
      await arrays.click('#clear-source');
      await settle(arrays, cleared);
    }
    const sorted = [...times].sort((a, b) => a - b);
    console.log(`# first decode, 320 x 240 RGB565 file (${(statSync(sourcePath).size / 1024).toFixed(0)} KB), ${ROUNDS} rounds: ` +
      `best ${sorted[0].toFixed(1)} ms, median ${sorted[ROUNDS >> 1].toFixed(1)} ms from the file's bytes arriving to the ` +
      'picture on the canvas (goal 50 ms; reported, not asserted)');
    await context.close();
  });

  test('1024 x 1024: Compile and bitmap in the page against the converter', async () => {
    // 3,145,728 literals, 16 a line: about 19 MB.
    const lines = [];
    let row = [];
    for (let i = 0; i < 1024 * 1024 * 3; ++i) {
      row.push('0x' + ((i * 7 + (i >> 12)) & 0xff).toString(16).padStart(2, '0'));
      if (row.length === 16) {
        lines.push('  ' + row.join(', ') + ',');
        row = [];
      }
    }
    const sourcePath = join(folder.path, 'big.c');
    writeFileSync(sourcePath, `const unsigned char big[] = {\n${lines.join('\n')}\n};\n`);
    const bmpPath = join(folder.path, 'big.bmp');

    // Rounds alternate between the two, so that both meet the same load on a shared machine.
    await setExactSize(page, 1024, 1024);
    const native = [];
    const inPage = [];
    for (let round = 0; round < ROUNDS; ++round) {
      const start = process.hrtime.bigint();
      const run = spawnSync(converter, ['-q', '--width', '1024', '--height', '1024', '--bmp', bmpPath, sourcePath]);
      native.push(Number(process.hrtime.bigint() - start) / 1e6);
      assert.equal(run.status, 0);
      await settle(page);
      const runs = await runsOf(page);
      await page.setInputFiles('#file-input', sourcePath);
      await settle(page, runs);
      const times = await page.evaluate(() => ({ compile: window.quorvel.shown.compileMs, view: window.quorvel.shown.viewMs }));
      inPage.push(times.compile + times.view);
      console.log(`# round ${round}: page Compile ${times.compile.toFixed(0)} ms + view and bitmap ` +
        `${times.view.toFixed(0)} ms; quorvel-convert ${native[round].toFixed(0)} ms`);
    }
    const bmp = Buffer.from(await page.evaluate(() => Array.from(new Uint8Array(window.quorvel.shown.bmp))));
    assert.ok(bmp.equals(readFileSync(bmpPath)), 'the page\'s BMP differs from the converter\'s');
    // Both the ratio of the best times and the median of the rounds' ratios: on a loaded machine
    // either can be off, together they tell.
    const best = (times) => Math.min(...times);
    const ratios = inPage.map((time, round) => time / native[round]).sort((a, b) => a - b);
    console.log(`# speed, 1024 x 1024 source, ${ROUNDS} rounds: page ${best(inPage).toFixed(0)} ms at best ` +
      `(Compile and bitmap in the worker), quorvel-convert ${best(native).toFixed(0)} ms at best (whole process); ` +
      `ratio of the bests ${(best(inPage) / best(native)).toFixed(2)}, median ratio ${ratios[ROUNDS >> 1].toFixed(2)}`);
  });
});
