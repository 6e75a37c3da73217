// SPDX-License-Identifier: GPL-3.0-or-later
// The arrays mode in a real browser: the reader's list, the decoder's picture on the canvas,
// the pixel under the mouse mapped back to its literal, and both downloads.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { join } from 'node:path';
import { writeFileSync } from 'node:fs';
import {
  LONG, bmpToRgba, canvasPixels, convert, dropFile, pngToRgba, launchBrowser, openPage, paste, runsOf, serveSite, settle, tempFolder,
} from './harness.mjs';

// Small sources in the layouts generators write, each drawn with what the source says or what
// the finder infers: the page must find and draw what quorvel-convert --list / --decode do.
const layouts = [
  { name: 'defines named after a uint16_t array', file: 'icon.c', opaque: true, source:
    '#define ICON_WIDTH 3\n#define ICON_HEIGHT 2\nconst uint16_t icon[] = { 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410 };\n' },
  { name: 'xxd bytes with the size in a comment', file: 'pic.c', opaque: true, source:
    '/* 4x2 RGB */\nunsigned char pic_rgb[] = {\n 0xff,0,0, 0,0xff,0, 0,0,0xff, 0x10,0x20,0x30,\n' +
    ' 1,2,3, 4,5,6, 7,8,9, 10,11,12 };\nunsigned int pic_rgb_len = 24;\n' },
  { name: 'XBM', file: 'dot.xbm', opaque: true, source:
    '#define dot_width 8\n#define dot_height 2\nstatic unsigned char dot_bits[] = { 0x81, 0x7e };\n' },
  { name: 'a string of octal escapes with alpha', file: 'star.c', opaque: false, source:
    '#define STAR_W 2\n#define STAR_H 2\nstatic const char star[] = "\\377\\000\\000\\377" "\\000\\377\\000\\377"' +
    ' "\\000\\000\\377\\200" "\\020\\040\\060\\000";\n' },
];

const rgb565 = [
  '#define LOGO_W 4',
  '// a palette first, then the picture: the larger array is chosen',
  'const uint16_t pal[] = { 0x1234, 0x5678 };',
  'const uint16_t logo[8] = {',
  '  0xF800, 0x07E0, 0x001F, 0xFFFF,',
  '  0x0000, 0x8410, 0xF81F, 0x07FF };',
  '',
].join('\n');
// 5- and 6-bit channels widen by repeating their top bits.
const rgb565Pixels = [[255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 255], [0, 0, 0], [132, 130, 132],
  [255, 0, 255], [0, 255, 255]];

// Two pixels of B, G, R bytes in one string literal, octal escapes and all.
const bgrString = 'static const char px[] = "\\377\\000\\000" "\\x10\\x20\\x30";\n';

function rgbaOf(pixels) {
  return Buffer.from(pixels.flatMap(([r, g, b, a = 255]) => [r, g, b, a]));
}

async function setArrayControls(page, { format = 'auto', width = '', height = '', stride = '' }) {
  const runs = await runsOf(page);
  await page.selectOption('#format', format);
  await page.fill('#array-width', width);
  await page.fill('#array-height', height);
  await page.fill('#array-stride', stride);
  await settle(page, runs);
}

describe('arrays mode', { timeout: LONG }, () => {
  let server, browser, page, problems, folder;
  before(async () => {
    server = await serveSite();
    browser = await launchBrowser();
    ({ page, problems } = await openPage(browser, server.url, 'arrays'));
    folder = tempFolder();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    folder?.remove();
  });

  for (const layout of layouts) {
    for (const how of ['dropped', 'pasted']) {
      test(`as quorvel-convert finds and draws it: ${layout.name}, ${how}`, async () => {
        await setArrayControls(page, {});
        const runs = how === 'dropped' ? await dropFile(page, layout.file, Buffer.from(layout.source))
          : await paste(page, layout.source);
        await settle(page, runs);
        const path = join(folder.path, layout.file);
        writeFileSync(path, layout.source);
        const listed = JSON.parse(convert(['--list', '--json', path]).stdout);
        const chosen = listed.arrays.find((a) => a.chosen);
        const drawn = await page.evaluate(() => {
          const row = document.querySelector('#arrays tr.selected');
          return { name: row.cells[0].textContent, format: row.cells[3].textContent, size: row.cells[4].textContent };
        });
        const c = chosen.candidates[0];
        assert.deepEqual(drawn, { name: chosen.name, format: c.format, size: `${c.width} x ${c.height}` });
        const bmpPath = join(folder.path, layout.file + '.bmp');
        assert.equal(convert(['--decode', path, '--bmp', bmpPath]).status, 0);
        const expected = readFileSync(bmpPath);
        const bmp = Buffer.from(await page.evaluate(() => Array.from(new Uint8Array(window.quorvel.shown.bmp))));
        assert.ok(bmp.equals(expected), 'the page\'s BMP differs from quorvel-convert --decode --bmp');
        const rgba = Buffer.from(await page.evaluate(() => Array.from(new Uint8Array(window.quorvel.shown.rgba))));
        const fromBmp = bmpToRgba(expected).rgba;
        for (let i = 0; i < rgba.length; i += 4) {
          assert.deepEqual([...rgba.subarray(i, i + 3)], [...fromBmp.subarray(i, i + 3)], `pixel ${i / 4}`);
        }
        if (layout.opaque) assert.ok((await canvasPixels(page)).rgba.equals(rgba), 'canvas differs from the picture');
      });
    }
  }

  test('the list names every array with its line and elements; the largest is drawn', async () => {
    await setArrayControls(page, { width: '4' });
    const runs = await paste(page, rgb565);
    await settle(page, runs);
    const rows = await page.$$eval('#arrays tbody tr', (trs) => trs.map((tr) => ({
      cells: [...tr.cells].map((td) => td.textContent), selected: tr.classList.contains('selected') })));
    assert.deepEqual(rows.map((r) => r.cells.slice(0, 3)), [['pal', '3', 'uint16_t x 2'], ['logo', '4', 'uint16_t x 8']]);
    assert.deepEqual(rows.map((r) => r.selected), [false, true]);
    const shown = await canvasPixels(page);
    assert.equal(shown.width, 4);
    assert.equal(shown.height, 2);  // from the 8 elements at 4 a row
    assert.ok(shown.rgba.equals(rgbaOf(rgb565Pixels)), 'canvas differs from the rgb565 picture');
  });

  test('format, size and stride controls', async () => {
    const runs = await paste(page, bgrString);
    await settle(page, runs);
    const cases = [
      { name: 'bgr888 string bytes', controls: { format: 'bgr888', width: '2' }, width: 2, height: 1,
        pixels: [[0, 0, 255], [0x30, 0x20, 0x10]] },
      { name: 'rgb888, one a row', controls: { format: 'rgb888', width: '1', height: '2' }, width: 1, height: 2,
        pixels: [[255, 0, 0], [0x10, 0x20, 0x30]] },
      { name: 'gray8 rows of 2 with a stride of 3', controls: { format: 'gray8', width: '2', height: '2', stride: '3' },
        width: 2, height: 2, pixels: [[255, 255, 255], [0, 0, 0], [0x10, 0x10, 0x10], [0x20, 0x20, 0x20]] },
    ];
    for (const c of cases) {
      await setArrayControls(page, c.controls);
      const shown = await canvasPixels(page);
      assert.equal(`${shown.width} x ${shown.height}`, `${c.width} x ${c.height}`, c.name);
      assert.ok(shown.rgba.equals(rgbaOf(c.pixels)), `${c.name}: canvas differs`);
    }
  });

  test('a dropped picture is not read as source', async () => {
    const png = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');
    const runs = await dropFile(page, 'photo.png', png);
    await settle(page, runs);
    assert.match(await page.textContent('#status'), /photo\.png is a picture, not C source/);
    assert.equal(await page.evaluate(() => window.quorvel.shown), null);
  });

  test('a size the elements cannot fill is refused with the decoder\'s reason', async () => {
    const runs = await paste(page, bgrString);
    await settle(page, runs);
    await setArrayControls(page, { format: 'rgba8888', width: '4', height: '4' });
    assert.match(await page.textContent('#status'), /needs 64 bytes, the array has 6/);
    assert.equal(await page.isDisabled('#download-bmp'), true);
  });

  test('alpha is kept, for the checkerboard to show through', async () => {
    const source = 'const uint8_t a[] = { 0xff, 0x00, 0x00, 0x00,  0x00, 0xff, 0x00, 0xff };';
    const runs = await paste(page, source);
    await settle(page, runs);
    await setArrayControls(page, { format: 'rgba8888', width: '2' });
    const rgba = Buffer.from(await page.evaluate(() => Array.from(new Uint8Array(window.quorvel.shown.rgba))));
    assert.deepEqual([...rgba], [255, 0, 0, 0, 0, 255, 0, 255]);
    const background = await page.$eval('#picture', (c) => getComputedStyle(c).backgroundImage);
    assert.match(background, /linear-gradient/);
  });

  test('the pixel under the mouse names its literal\'s line and column', async () => {
    await setArrayControls(page, { width: '4' });
    const runs = await paste(page, rgb565);
    await settle(page, runs);
    await page.selectOption('#zoom', '8');
    const box = await page.locator('#picture').boundingBox();
    // Pixel (1, 1) is element 5, 0x8410, at line 6 column 11.
    await page.mouse.move(box.x + 1 * 8 + 4, box.y + 1 * 8 + 4);
    await page.waitForFunction(() => /line \d+/.test(document.getElementById('pixel-info').textContent));
    const info = await page.textContent('#pixel-info');
    assert.match(info, /x 1, y 1  #848284ff  line 6, column 11/);
    assert.equal(rgb565.split('\n')[5].substr(10, 6), '0x8410');
    // A click selects that literal in the text.
    await page.mouse.click(box.x + 1 * 8 + 4, box.y + 1 * 8 + 4);
    const selected = await page.$eval('#source', (t) => t.value.slice(t.selectionStart, t.selectionEnd));
    assert.equal(selected, '0x8410');
    await page.selectOption('#zoom', 'fit');
  });

  test('downloads: the BMP of the picture and its PNG', async () => {
    await setArrayControls(page, { format: 'auto', width: '4' });
    const runs = await dropFile(page, 'logo.h', Buffer.from(rgb565));
    await settle(page, runs);
    const [bmpDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-bmp')]);
    assert.equal(bmpDownload.suggestedFilename(), 'logo.bmp');
    const bmp = bmpToRgba(readFileSync(await bmpDownload.path()));
    assert.equal(`${bmp.width} x ${bmp.height}`, '4 x 2');
    assert.ok(bmp.rgba.equals(rgbaOf(rgb565Pixels)), 'BMP pixels differ');
    // The PNG keeps every channel, alpha included, of a half-transparent picture too.
    const star = layouts.find((l) => l.file === 'star.c');
    await setArrayControls(page, {});
    const again = await dropFile(page, star.file, Buffer.from(star.source));
    await settle(page, again);
    const [pngDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-png')]);
    assert.equal(pngDownload.suggestedFilename(), 'star.png');
    const png = pngToRgba(readFileSync(await pngDownload.path()));
    assert.equal(`${png.width} x ${png.height}`, '2 x 2');
    assert.deepEqual([...png.rgba], [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 16, 32, 48, 0]);
    assert.deepEqual(problems, []);
  });
});
