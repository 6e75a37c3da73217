// SPDX-License-Identifier: GPL-3.0-or-later
// The exact mode in a real browser: the page's Compile and bitmap against quorvel-convert's for
// the same source and size, through a paste, a dropped file and the download button.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import {
  LONG, bmpToRgba, canvasPixels, convert, converterBmp, dropFile, launchBrowser, openPage, paste, setExactSize,
  settle, runsOf, serveSite, tempFolder,
} from './harness.mjs';

// Sources of our own: n bytes of a pattern written as 0xHH literals.
function literals(count, valueOf, perLine = 12, lineBreak = '\n') {
  const lines = [];
  for (let i = 0; i < count; i += perLine) {
    const row = [];
    for (let j = i; j < Math.min(count, i + perLine); ++j) row.push('0x' + valueOf(j).toString(16).padStart(2, '0'));
    lines.push('  ' + row.join(', ') + ',');
  }
  return lines.join(lineBreak);
}
const gradient = `/* 5 x 4, RGB888 */\nconst unsigned char gradient[] = {\n${literals(60, (i) => (i * 37) & 0xff)}\n};\n`;
const withComments = '// colours, one per line\r\nstatic const uint8_t t[] = { /* a, b, c */\r\n' +
  literals(48, (i) => (255 - i * 5) & 0xff, 3, '\r\n') + '\r\n};\r\n';
const shortSource = 'unsigned char s[] = { 0xff, 0x00, 0x80, 0x10 };';

const cases = [
  { name: 'gradient at its own size', source: gradient, width: '5', height: '4' },
  { name: 'width wider than the values', source: gradient, width: '7', height: '5' },
  { name: 'comments with commas, CR LF lines', source: withComments, width: '4', height: '4' },
  { name: 'a part triple and hexadecimal size texts', source: shortSource, width: '$3', height: '0x2' },
  { name: 'a region wider than the surface', source: gradient, width: '2050', height: '2' },
];

describe('exact mode', { timeout: LONG }, () => {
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

  for (const c of cases) {
    test(`paste: ${c.name}`, async () => {
      await setExactSize(page, c.width, c.height);
      const runs = await paste(page, c.source);
      await settle(page, runs);
      const expected = converterBmp(folder.path, 'paste.c', c.source, c.width, c.height);
      const shown = await canvasPixels(page);
      const wanted = bmpToRgba(expected);
      assert.equal(shown.width, wanted.width);
      assert.equal(shown.height, wanted.height);
      assert.ok(shown.rgba.equals(wanted.rgba), 'canvas pixels differ from the converter\'s BMP');
      const bmp = Buffer.from(await page.evaluate(() => Array.from(new Uint8Array(window.quorvel.shown.bmp))));
      assert.ok(bmp.equals(expected), 'the page\'s BMP differs from the converter\'s');
    });
  }

  test('drop: Windows-1252 and RTF files are read as Load From File reads them', async () => {
    const ansi = Buffer.concat([Buffer.from('/* caf'), Buffer.from([0xe9]), Buffer.from(' */ unsigned char a[] = {\n'),
      Buffer.from(literals(27, (i) => i * 9)), Buffer.from('\n};\n')]);
    const rtf = Buffer.from('{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}\\f0 unsigned char r[] = \\{\\par ' +
      literals(27, (i) => 250 - i * 7, 9, '\\par ') + '\\par \\}\\par}');
    for (const [name, bytes] of [['ansi.c', ansi], ['doc.rtf', rtf]]) {
      await setExactSize(page, 3, 3);
      const runs = await dropFile(page, name, bytes);
      await settle(page, runs);
      const expected = converterBmp(folder.path, name, bytes, 3, 3);
      const shown = await canvasPixels(page);
      assert.ok(shown.rgba.equals(bmpToRgba(expected).rgba), `${name}: canvas differs from the converter`);
    }
  });

  test('drop: a file holding a NUL is refused, as by the converter', async () => {
    const bytes = Buffer.from('unsigned char z[] = { 0x01,\0 0x02 };');
    const runs = await dropFile(page, 'nul.c', bytes);
    await settle(page, runs);
    assert.match(await page.textContent('#status'), /NUL/);
    assert.equal(await page.evaluate(() => window.quorvel.shown), null);
    assert.equal(convert(['-q', '--bmp', `${folder.path}/nul.bmp`, writeTemp(folder.path, 'nul.c', bytes)]).status, 3);
  });

  test('a literal that is no number stops the Compile with the converter\'s message', async () => {
    // U+2030's low byte is the digit "0" to the scan, but it makes no hexadecimal digit.
    const source = 'unsigned char e[] = { 0x10, 0xA\u2030, 0x30 };';
    const runs = await paste(page, source);
    await settle(page, runs);
    const run = convert(['-q', '--bmp', `${folder.path}/e.bmp`, writeTemp(folder.path, 'e.c', source)]);
    assert.equal(run.status, 1);
    const message = run.stderr.trim().replace(/^quorvel-convert: '[^']*': /, '');
    assert.equal(await page.textContent('#status'), message);
  });

  const refusals = [
    { name: 'a width of 0', width: '0', height: '256' },
    { name: 'a width that is no number', width: 'abc', height: '4' },
    { name: 'a height with a blank after it', width: '4', height: '4 ' },
    { name: 'a bitmap too large for a BMP file', width: '40000', height: '40000' },
  ];
  for (const c of refusals) {
    test(`refused as by the converter: ${c.name}`, async () => {
      await setExactSize(page, c.width, c.height);
      const runs = await paste(page, gradient);
      await settle(page, runs);
      const run = convert(['-q', '--width', c.width, '--height', c.height, '--bmp', `${folder.path}/r.bmp`,
        writeTemp(folder.path, 'r.c', gradient)]);
      assert.equal(run.status, 1);
      // The converter names the option whose text it could not read.
      const message = run.stderr.trim().replace(/^quorvel-convert: (--width: |--height: )?/, '');
      assert.equal(await page.textContent('#status'), message);
      assert.equal(await page.isDisabled('#download-bmp'), true);
    });
  }

  test('download: the BMP button saves the converter\'s bytes, the PNG button the canvas', async () => {
    await setExactSize(page, 5, 4);
    const runs = await paste(page, gradient);
    await settle(page, runs);
    const [bmpDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-bmp')]);
    const saved = readFileSync(await bmpDownload.path());
    assert.ok(saved.equals(converterBmp(folder.path, 'dl.c', gradient, 5, 4)), 'downloaded BMP differs');
    assert.equal(bmpDownload.suggestedFilename(), 'quorvel.bmp');
    const [pngDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-png')]);
    const png = readFileSync(await pngDownload.path());
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    assert.equal(png.readUInt32BE(16), 5);   // IHDR width
    assert.equal(png.readUInt32BE(20), 4);   // IHDR height
  });

  test('the pixel under the mouse names its literal\'s line and column', async () => {
    await setExactSize(page, 5, 4);
    const runs = await paste(page, gradient);
    await settle(page, runs);
    await page.selectOption('#zoom', '8');
    // Pixel (2, 1) is pixel 7 of the view, its red the value of separator 21. The scan counts
    // the comma in the first line's comment too, so that is the 21st literal (index 20): index
    // 8 on line 4, which holds literals 12..23 as "  0xHH, 0xHH, ...", at column 2 + 8 * 6 + 1.
    const box = await page.locator('#picture').boundingBox();
    await page.mouse.move(box.x + 2 * 8 + 4, box.y + 1 * 8 + 4);
    await page.waitForFunction(() => /line \d+/.test(document.getElementById('pixel-info').textContent));
    const info = await page.textContent('#pixel-info');
    assert.match(info, /x 2, y 1/);
    assert.equal(gradient.split('\n')[3].substr(2 + 8 * 6, 4), '0x' + ((20 * 37) & 0xff).toString(16).padStart(2, '0'));
    assert.match(info, /line 4, column 51/);
    await page.selectOption('#zoom', '1');
  });
});

function writeTemp(folder, name, contents) {
  const path = `${folder}/${name}`;
  writeFileSync(path, contents);
  return path;
}
