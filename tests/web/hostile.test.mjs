// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile input: 25 MB of random bytes on one line, pasted and dropped. The page's own thread
// must stay free (the text is kept out of the text area, the work is the worker's), the run
// must end with an answer, and the page must work as before afterwards. Nothing here asserts
// on time: "responsive" is checked as the page answering input while the worker is still busy.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  LONG, bmpToRgba, canvasPixels, convert, converterBmp, dropFile, launchBrowser, openPage, paste, pasteHeld, setExactSize, settle,
  serveSite, tempFolder,
} from './harness.mjs';

const SIZE = 25 * 1024 * 1024;

function randomLine() {
  // Random bytes with every line break taken out: one line.
  const bytes = randomBytes(SIZE);
  for (let i = 0; i < bytes.length; ++i) if (bytes[i] === 10 || bytes[i] === 13) bytes[i] = 32;
  return bytes;
}

const small = 'const unsigned char s[] = { 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xa0, 0xb0, 0xc0 };';

describe('hostile input', { timeout: LONG }, () => {
  let server, browser, page, problems, folder;
  before(async () => {
    server = await serveSite();
    browser = await launchBrowser();
    ({ page, problems } = await openPage(browser, server.url, 'exact'));
    folder = tempFolder();
    // For the report only: the main thread's longest task from the paste on, and its timer
    // turns while the worker works.
    await page.evaluate(() => {
      window.turnsWhileBusy = 0;
      window.longestTask = 0;
      setInterval(() => {
        if (document.body.dataset.state === 'busy') ++window.turnsWhileBusy;
      }, 10);
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          if (entry.startTime >= window.pasteStart) window.longestTask = Math.max(window.longestTask, entry.duration);
        }
      }).observe({ type: 'longtask' });
      document.getElementById('source').addEventListener('paste', () => { window.pasteStart = performance.now(); }, true);
    });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    folder?.remove();
  });

  async function pageStillWorks() {
    await setExactSize(page, 2, 2);
    const runs = await paste(page, small);
    await settle(page, runs);
    const shown = await canvasPixels(page);
    assert.ok(shown.rgba.equals(bmpToRgba(converterBmp(folder.path, 'small.c', small, 2, 2)).rgba));
    assert.deepEqual(problems, []);
  }

  test('a 25 MB one-line paste of random bytes', async () => {
    // Made in the page: handing 25 MB through the test's channel would itself hold the page's thread.
    await page.evaluate((size) => {
      const chunk = new Uint8Array(65536);
      const parts = [];
      for (let made = 0; made < size; made += chunk.length) {
        crypto.getRandomValues(chunk);
        for (let i = 0; i < chunk.length; ++i) if (chunk[i] === 10 || chunk[i] === 13) chunk[i] = 32;
        parts.push(String.fromCharCode.apply(null, chunk));
      }
      window.hostileText = parts.join('');
    }, SIZE);
    await setExactSize(page, 64, 64);
    const runs = await pasteHeld(page, 'hostileText');
    // The page takes input at once: the text area is not holding the 25 MB.
    assert.equal(await page.inputValue('#source'), '');
    assert.equal(await page.isVisible('#large-note'), true);
    await page.fill('#exact-height', '65');
    assert.equal(await page.inputValue('#exact-height'), '65');
    await settle(page, runs);
    const status = await page.textContent('#status');
    assert.ok(status.length > 0, 'no answer');
    const report = await page.evaluate(() => ({ turns: window.turnsWhileBusy, longest: window.longestTask }));
    console.log(`# hostile paste: the page's thread took ${report.turns} timer turns while the worker was busy; ` +
      `its longest task from the paste on: ${report.longest.toFixed(0)} ms (status: ${status})`);
    await pageStillWorks();
  });

  test('the same paste read by the array reader', async () => {
    await page.check('#mode-arrays');
    await settle(page);
    await page.fill('#array-width', '64');
    const runs = await pasteHeld(page, 'hostileText');
    assert.equal(await page.inputValue('#source'), '');
    await settle(page, runs);
    const status = await page.textContent('#status');
    assert.ok(status.length > 0, 'no answer');
    console.log(`# hostile paste, arrays mode: ${status}`);
    assert.deepEqual(problems, []);
    await page.check('#mode-exact');
    await settle(page);
    await pageStillWorks();
  });

  test('a 25 MB one-line file of random bytes, dropped', async () => {
    // Without NULs the Compile reads it all, the block scan's SIMD included: the page must come
    // to the converter's answer, a picture or a refusal.
    const bytes = randomLine();
    for (let i = 0; i < bytes.length; ++i) if (bytes[i] === 0) bytes[i] = 32;
    await setExactSize(page, 64, 64);
    let runs = await dropFile(page, 'noise.c', bytes);
    await settle(page, runs);
    const path = join(folder.path, 'noise.c');
    writeFileSync(path, bytes);
    const run = convert(['-q', '--width', '64', '--height', '64', '--bmp', join(folder.path, 'noise.bmp'), path]);
    if (run.status === 0) {
      const bmp = Buffer.from(await page.evaluate(() => Array.from(new Uint8Array(window.quorvel.shown.bmp))));
      assert.ok(bmp.equals(readFileSync(join(folder.path, 'noise.bmp'))), 'the page\'s BMP differs from the converter\'s');
    } else {
      assert.equal(await page.textContent('#status'), run.stderr.trim().replace(/^quorvel-convert: '[^']*': /, ''));
    }
    console.log(`# hostile file: converter exit ${run.status}; page: ${await page.textContent('#status')}`);
    // The array reader takes the same bytes.
    await page.check('#mode-arrays');
    await settle(page);
    assert.ok((await page.textContent('#status')).length > 0, 'no answer from the reader');
    // With NULs the Compile refuses the file, as the converter does.
    await page.check('#mode-exact');
    await settle(page);
    bytes[12345] = 0;
    runs = await dropFile(page, 'noise.c', bytes);
    await settle(page, runs);
    assert.match(await page.textContent('#status'), /NUL/);
    assert.deepEqual(problems, []);
    await page.check('#mode-exact');
    await settle(page);
    await pageStillWorks();
  });
});
