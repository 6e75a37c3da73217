// SPDX-License-Identifier: GPL-3.0-or-later
// The page as people use it: phone and desktop sizes in light and dark, keyboard only, the
// workspace's reading habits (swap bytes, height following width, width steps, zoom, the pixel
// cursor and the inspector, the literal <-> pixel link) and offline use after a first visit.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { LONG, launchBrowser, openPage, paste, runsOf, serveSite, settle, tempFolder } from './harness.mjs';

// 3 x 2 RGB565 with its size in defines, and a long "where from" for the table.
const logo = [
  '#define LOGO_WIDTH 3',
  '#define LOGO_HEIGHT 2',
  'const uint16_t palette_like[] = { 0x1234, 0x5678 };',
  'const uint16_t logo[] = {',
  '  0xF800, 0x07E0, 0x001F,',
  '  0xFFFF, 0x0000, 0x8410 };',
  '',
].join('\n');

// An LVGL 1-bit indexed picture, 2 x 2: the palette (B, G, R, A: black, white) and then one
// byte a row, the leftmost pixel in the high bit.
const lvglI1 = [
  'static const uint8_t dot_map[] = {',
  '  0x00,0x00,0x00,0xff, 0xff,0xff,0xff,0xff,',
  '  0x40,',
  '  0x80,',
  '};',
  'const lv_image_dsc_t dot = {',
  '  .header = { .magic = LV_IMAGE_HEADER_MAGIC, .cf = LV_COLOR_FORMAT_I1, .w = 2, .h = 2, .stride = 1 },',
  '  .data_size = sizeof(dot_map),',
  '  .data = dot_map,',
  '};',
  '',
].join('\n');

async function controls(page, { format = 'auto', width = '', height = '', stride = '', swap = false } = {}) {
  const runs = await runsOf(page);
  await page.selectOption('#format', format);
  await page.fill('#array-width', width);
  await page.fill('#array-height', height);
  await page.fill('#array-stride', stride);
  await page.setChecked('#swap-bytes', swap);
  await settle(page, runs);
}

const shownPixels = (page) => page.evaluate(() => {
  const s = window.quorvel.shown;
  return s ? { width: s.width, height: s.height, rgba: Array.from(new Uint8Array(s.rgba)) } : null;
});

// WCAG contrast of the colours of text against the first opaque background under it.
function contrastScript() {
  const parse = (c) => c.match(/[\d.]+/g).map(Number);
  const luminance = ([r, g, b]) => {
    const lin = (v) => (v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const background = (element) => {
    for (let e = element; e; e = e.parentElement) {
      const c = parse(getComputedStyle(e).backgroundColor);
      if (c.length < 4 || c[3] === 1) return c;
    }
    return parse(getComputedStyle(document.documentElement).backgroundColor);
  };
  const worst = [];
  for (const selector of ['header p', '#empty-state p', '#status', '.hint', '#arrays td', '#inspector dd', '#inspector dt',
    '#source', 'label', '#source-info', 'summary']) {
    for (const element of document.querySelectorAll(selector)) {
      if (!element.offsetParent || !element.textContent.trim() && element.tagName !== 'TEXTAREA') continue;
      const a = luminance(parse(getComputedStyle(element).color));
      const b = luminance(background(element));
      worst.push({ selector, ratio: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) });
    }
  }
  return worst.sort((x, y) => x.ratio - y.ratio)[0];
}

describe('the page on phones and desktops, light and dark', { timeout: LONG }, () => {
  let server, browser;
  before(async () => {
    server = await serveSite();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  for (const [width, height] of [[390, 844], [1280, 800]]) {
    for (const scheme of ['light', 'dark']) {
      test(`${width} x ${height}, ${scheme}: fits, shows the picture, readable`, async () => {
        const { page, context, problems } = await openPage(browser, server.url, 'arrays');
        await page.emulateMedia({ colorScheme: scheme });
        await page.setViewportSize({ width, height });
        // An empty page says what to do, not that the source has no array.
        assert.equal(await page.isVisible('#empty-state'), true);
        assert.match(await page.textContent('#empty-state'), /Paste[\s\S]*drop[\s\S]*Open file[\s\S]*LVGL[\s\S]*XBM/);
        assert.doesNotMatch(await page.textContent('#status'), /No array found/);
        const runs = await paste(page, logo + '/* ' + 'a long comment line, '.repeat(40) + '*/\n');
        await settle(page, runs);
        assert.equal(await page.isVisible('#empty-state'), false);
        const fit = await page.evaluate(() => ({ scroll: document.documentElement.scrollWidth,
          client: document.documentElement.clientWidth }));
        assert.ok(fit.scroll <= fit.client, `the document is ${fit.scroll} px wide in ${fit.client}`);
        // The picture: drawn, and within the first screen.
        const box = await page.locator('#picture').boundingBox();
        assert.ok(box && box.width >= 3 && box.height >= 2, 'no picture drawn');
        assert.ok(box.x >= 0 && box.x + box.width <= width && box.y >= 0 && box.y + box.height <= height,
          `the picture at ${JSON.stringify(box)} is not in the ${width} x ${height} view`);
        // The inspector's text too, after a click on the picture.
        await page.mouse.click(box.x + 1, box.y + 1);
        await page.waitForFunction(() => /pixel/.test(document.getElementById('inspector').textContent));
        const worst = await page.evaluate(contrastScript);
        assert.ok(worst.ratio >= 4.5, `${worst.selector}: contrast ${worst.ratio.toFixed(2)}`);
        const dark = await page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches);
        assert.equal(dark, scheme === 'dark');
        // The icon is there (no 404) and the page is installable: a manifest with an icon.
        const icon = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=icon]').href)).status);
        assert.equal(icon, 200);
        const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=manifest]').href)).json());
        assert.ok(manifest.icons.length > 0 && manifest.start_url);
        assert.deepEqual(problems, []);
        await context.close();
      });
    }
  }
});

describe('reading habits', { timeout: LONG }, () => {
  let server, browser, page, problems;
  before(async () => {
    server = await serveSite();
    browser = await launchBrowser();
    ({ page, problems } = await openPage(browser, server.url, 'arrays'));
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  const pictures = [
    { name: 'swap bytes of 16-bit words', source: 'const uint16_t s[] = { 0x00F8, 0xE007 };',
      controls: { format: 'rgb565', width: '2', swap: true }, size: '2 x 1', rgba: [255, 0, 0, 255, 0, 255, 0, 255],
      note: /^$/ },
    { name: 'swap bytes of a byte array read as rgb565', source: 'const uint8_t s[] = { 0xF8, 0x00, 0x07, 0xE0 };',
      controls: { format: 'rgb565', width: '2', swap: true }, size: '2 x 1', rgba: [255, 0, 0, 255, 0, 255, 0, 255],
      note: /^$/ },
    { name: 'nothing to swap in gray8 bytes', source: 'const uint8_t s[] = { 0x10, 0x20 };',
      controls: { format: 'gray8', width: '2', swap: true }, size: '2 x 1', rgba: [16, 16, 16, 255, 32, 32, 32, 255],
      note: /nothing to swap/ },
    { name: 'height follows width, the last row partial', source: 'const uint16_t p[] = { 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000 };',
      controls: { format: 'rgb565', width: '2' }, size: '2 x 3',
      rgba: [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0],
      note: /partial: 2 bytes missing/ },
    { name: 'typed size leaves bytes unused', source: 'const uint8_t g[] = { 1, 2, 3, 4, 5, 6 };',
      controls: { format: 'gray8', width: '2', height: '2' }, size: '2 x 2',
      rgba: [1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255], note: /2 bytes at the end are not used/ },
  ];
  for (const c of pictures) {
    test(`drawn: ${c.name}`, async () => {
      await controls(page);
      await settle(page, await paste(page, c.source));
      await controls(page, c.controls);
      const shown = await shownPixels(page);
      assert.equal(`${shown.width} x ${shown.height}`, c.size);
      assert.deepEqual(shown.rgba, c.rgba);
      assert.match(await page.textContent('#bytes-note'), c.note);
    });
  }

  test('H shows the height it follows; width steps by one with the picture live', async () => {
    await controls(page);
    await settle(page, await paste(page, 'const uint8_t g[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };'));
    await controls(page, { format: 'gray8', width: '4' });
    assert.equal(await page.getAttribute('#array-height', 'placeholder'), 'auto (3)');
    const steps = [['#width-up', '5 x 3'], ['#width-up', '6 x 2'], ['#width-down', '5 x 3']];
    for (const [button, size] of steps) {
      const runs = await runsOf(page);
      await page.click(button);
      await settle(page, runs);
      const shown = await shownPixels(page);
      assert.equal(`${shown.width} x ${shown.height}`, size, button);
    }
    const runs = await runsOf(page);
    await page.focus('#array-width');
    await page.keyboard.press('ArrowDown');
    await settle(page, runs);
    assert.equal(await page.inputValue('#array-width'), '4');
    assert.equal((await shownPixels(page)).width, 4);
  });

  for (const [field, text] of [['#array-width', 'abc'], ['#array-width', '+'], ['#array-height', '2x'], ['#array-stride', '-3']]) {
    test(`refused with a message: ${field} "${text}"`, async () => {
      await controls(page);
      await settle(page, await paste(page, 'const uint8_t g[] = { 1, 2, 3, 4 };'));
      await controls(page, { format: 'gray8', width: '2' });
      const before = await shownPixels(page);
      const runs = await runsOf(page);
      await page.fill(field, text);
      await settle(page, runs);
      assert.match(await page.textContent('#status'), new RegExp(`"${text.replace(/[+]/g, '\\+')}" is not a whole number`));
      assert.equal(await page.getAttribute(field, 'aria-invalid'), 'true');
      assert.deepEqual(await shownPixels(page), before, 'the picture changed on a refused number');
      await page.fill(field, '');
      await settle(page);
    });
  }

  test('inspector: value and fields, bit number, palette index and entry', async () => {
    await controls(page);
    const cases = [
      { source: logo, format: 'rgb565', pixel: [2, 1], expect: [/pixel\s*x 2, y 1/, /element\s*5, value 0x8410/, /fields\s*0x8410: R5=16 G6=32 B5=16/,
        /literal\s*line 6, column 19/] },
      { source: lvglI1, pixel: [1, 0], expect: [/format\s*indexed1/, /bit\s*bit 6 of byte 0x40, value 1/,
        /palette\s*index 1, entry #ffffffff/, /literal\s*line 3, column 3/] },
      { source: lvglI1, pixel: [0, 1], expect: [/bit\s*bit 7 of byte 0x80, value 1/, /palette\s*index 1/, /line 4, column 3/] },
    ];
    for (const c of cases) {
      await settle(page, await paste(page, c.source));
      await controls(page, { format: c.format || 'auto' });
      await page.selectOption('#zoom', '16');
      const box = await page.locator('#picture').boundingBox();
      await page.mouse.click(box.x + c.pixel[0] * 16 + 8, box.y + c.pixel[1] * 16 + 8);
      await page.waitForFunction((xy) => document.getElementById('inspector').textContent.includes(`x ${xy[0]}, y ${xy[1]}`), c.pixel);
      const text = await page.evaluate(() => [...document.querySelectorAll('#inspector dt')]
        .map((dt) => `${dt.textContent} ${dt.nextElementSibling.textContent}`).join('\n'));
      for (const pattern of c.expect) assert.match(text, pattern);
    }
    await page.selectOption('#zoom', 'fit');
  });

  test('a click right after moving answers for the clicked pixel and selects its whole element', async () => {
    await controls(page);
    // 24-bit pixels in a byte array: a pixel is three literals.
    const source = 'const uint8_t rgb[] = { 0x11,0x12,0x13, 0x21,0x22,0x23, 0x31,0x32,0x33, 0x41,0x42,0x43 };';
    await settle(page, await paste(page, source));
    await controls(page, { format: 'rgb888', width: '4' });
    await page.selectOption('#zoom', '16');
    const box = await page.locator('#picture').boundingBox();
    for (let round = 0; round < 5; ++round) {
      // Over pixel 0, then straight to a click on pixel 2 with no wait between.
      await page.mouse.move(box.x + 8, box.y + 8);
      await page.mouse.click(box.x + 2 * 16 + 8, box.y + 8);
      await page.waitForFunction(() => document.activeElement.id === 'source');
      const selected = await page.$eval('#source', (t) => t.value.slice(t.selectionStart, t.selectionEnd));
      assert.equal(selected, '0x31,0x32,0x33', `round ${round}`);
      await page.focus('#canvas-box');
    }
    await page.selectOption('#zoom', 'fit');
  });

  test('a selected literal far to the right is scrolled into view both ways', async () => {
    await controls(page);
    const values = Array.from({ length: 400 }, (_, i) => `0x${(i & 0xff).toString(16).padStart(2, '0')}`);
    const source = '\n'.repeat(80) + `const uint8_t wide[] = { ${values.join(', ')} };\n`;
    await settle(page, await paste(page, source));
    await controls(page, { format: 'gray8', width: '400' });
    await page.evaluate(() => { const t = document.getElementById('source'); t.scrollLeft = 0; t.scrollTop = 0; });
    await page.focus('#canvas-box');
    await page.keyboard.press('ArrowRight');  // the cursor appears at (0, 0)
    for (let i = 0; i < 39; ++i) await page.keyboard.press('Shift+ArrowRight');  // 8 a press: x 312
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement.id === 'source');
    const view = await page.$eval('#source', (t) => {
      const before = t.value.slice(0, t.selectionStart);
      const column = t.selectionStart - before.lastIndexOf('\n') - 1;
      const line = before.split('\n').length - 1;
      const style = getComputedStyle(t);
      const measure = document.createElement('canvas').getContext('2d');
      measure.font = `${style.fontSize} ${style.fontFamily}`;
      return { x: column * measure.measureText('0').width, y: line * parseFloat(style.lineHeight),
        left: t.scrollLeft, top: t.scrollTop, width: t.clientWidth, height: t.clientHeight,
        selected: t.value.slice(t.selectionStart, t.selectionEnd) };
    });
    assert.equal(view.selected, '0x38');  // element 312
    assert.ok(view.x >= view.left && view.x < view.left + view.width, `column at ${view.x} px, view ${view.left}+${view.width}`);
    assert.ok(view.y >= view.top && view.y < view.top + view.height, `line at ${view.y} px, view ${view.top}+${view.height}`);
  });

  test('a paste while the last source is still being read draws the new one', async () => {
    await controls(page);
    await settle(page);
    const before = await runsOf(page);
    await page.evaluate((second) => {
      const pasteText = (text) => {
        const box = document.getElementById('source');
        box.focus();
        box.select();
        const data = new DataTransfer();
        data.setData('text/plain', text);
        box.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      };
      // A source that takes the worker a while, then the second one as soon as it is asked.
      pasteText(`const uint8_t big[] = { ${Array(300000).fill('0x7f').join(',')} };`);
      return new Promise((done) => {
        const watch = new MutationObserver(() => {
          if (document.getElementById('status').textContent !== 'Working…') return;
          watch.disconnect();
          pasteText(second);
          done();
        });
        watch.observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
      });
    }, logo);
    await settle(page, before);
    await page.waitForFunction(() => window.quorvel.shown !== null && document.body.dataset.state !== 'busy');
    const rows = await page.$$eval('#arrays tbody tr', (trs) => trs.map((tr) => tr.cells[0].textContent));
    assert.deepEqual(rows, ['palette_like', 'logo']);
    assert.equal(await page.evaluate(() => document.querySelector('#arrays tr.selected').cells[0].textContent), 'logo');
    const shown = await shownPixels(page);
    assert.equal(`${shown.width} x ${shown.height}`, '3 x 2');
  });

  test('the caret in the text marks its pixel', async () => {
    await controls(page);
    await settle(page, await paste(page, logo));
    const at = logo.indexOf('0x0000');  // element 4: pixel (1, 1)
    await page.evaluate((at) => {
      const t = document.getElementById('source');
      t.focus();
      t.setSelectionRange(at + 2, at + 2);
      t.dispatchEvent(new Event('select'));
    }, at);
    await page.waitForFunction(() => /x 1, y 1/.test(document.getElementById('inspector').textContent));
    assert.equal(await page.isVisible('#pixel-cursor'), true);
  });

  test('zoom: keys up to 64x, 1x and fit, and the wheel about the mouse', async () => {
    await controls(page);
    await settle(page, await paste(page, 'const uint8_t g[] = { 1, 2, 3, 4 };'));
    await controls(page, { format: 'gray8', width: '2' });
    await page.focus('#canvas-box');
    const cssWidth = () => page.$eval('#picture', (c) => c.getBoundingClientRect().width);
    await page.keyboard.press('1');
    assert.equal(await cssWidth(), 2);
    for (let i = 0; i < 20; ++i) await page.keyboard.press('+');
    assert.equal(await cssWidth(), 128);  // 64x, no further
    await page.keyboard.press('-');
    assert.equal(await cssWidth(), 96);
    await page.keyboard.press('0');
    assert.equal(await page.inputValue('#zoom'), 'fit');
    // The wheel keeps the picture's point under the mouse where it is.
    await settle(page, await paste(page, 'const uint8_t g[] = { ' + Array(200 * 200).fill('7').join(',') + ' };'));
    await controls(page, { format: 'gray8', width: '200' });
    await page.selectOption('#zoom', '4');
    const box = await page.locator('#canvas-box').boundingBox();
    const mouse = { x: box.x + 150, y: box.y + 60 };
    const pictureAt = () => page.evaluate(({ x, y }) => {
      const r = document.getElementById('picture').getBoundingClientRect();
      return [(x - r.left) / (r.width / 200), (y - r.top) / (r.height / 200)];
    }, mouse);
    const before = await pictureAt();
    await page.mouse.move(mouse.x, mouse.y);
    await page.mouse.wheel(0, -100);
    await page.waitForFunction(() => document.getElementById('zoom').value === '6');
    const after = await pictureAt();
    assert.ok(Math.abs(after[0] - before[0]) < 0.5 && Math.abs(after[1] - before[1]) < 0.5,
      `under the mouse: ${before} before, ${after} after`);
    assert.deepEqual(problems, []);
  });
});

describe('keyboard only', { timeout: LONG }, () => {
  let server, browser, folder;
  before(async () => {
    server = await serveSite();
    browser = await launchBrowser();
    folder = tempFolder();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    folder?.remove();
  });

  // Presses Tab until the focus is on what `is` tells, at most 60 times.
  async function tabTo(page, is) {
    for (let i = 0; i < 60; ++i) {
      await page.keyboard.press('Tab');
      if (await page.evaluate(is)) return;
    }
    assert.fail(`not reached by Tab: ${is}`);
  }

  test('open, choose an array, zoom, move the pixel cursor, read the inspector', async () => {
    const { page, problems, context } = await openPage(browser, server.url, 'arrays');
    const path = join(folder.path, 'logo.h');
    writeFileSync(path, logo);
    await tabTo(page, () => document.activeElement.id === 'file-input');
    const runs = await runsOf(page);
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.keyboard.press('Space')]);
    await chooser.setFiles(path);
    await settle(page, runs);
    // The larger array is drawn; the keyboard chooses the other one, then back.
    await tabTo(page, () => document.activeElement.closest && !!document.activeElement.closest('#arrays tbody'));
    const rowName = () => page.evaluate(() => document.activeElement.cells[0].textContent);
    assert.equal(await rowName(), 'palette_like');
    let before = await runsOf(page);
    await page.keyboard.press('Enter');
    await settle(page, before);
    assert.equal(await page.evaluate(() => document.querySelector('#arrays tr.selected').cells[0].textContent), 'palette_like');
    await page.keyboard.press('ArrowDown');
    assert.equal(await rowName(), 'logo');
    before = await runsOf(page);
    await page.keyboard.press('Space');
    await settle(page, before);
    assert.equal((await shownPixels(page)).width, 3);
    await tabTo(page, () => document.activeElement.id === 'canvas-box');
    await page.keyboard.press('1');
    await page.keyboard.press('+');
    await page.keyboard.press('+');
    assert.equal(await page.inputValue('#zoom'), '3');
    await page.keyboard.press('ArrowRight');   // the cursor appears on (0, 0)
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => /x 1, y 1/.test(document.getElementById('inspector').textContent));
    const inspector = await page.textContent('#inspector');
    assert.match(inspector, /value 0x0000/);
    assert.match(inspector, /R5=0 G6=0 B5=0/);
    assert.equal(await page.getAttribute('#canvas-box', 'aria-describedby'), 'inspector');
    // Every control has a name a screen reader reads.
    const unnamed = await page.evaluate(() => [...document.querySelectorAll('input, select, button, textarea, [tabindex]')]
      .filter((e) => !(e.labels && e.labels.length) && !e.getAttribute('aria-label') && !e.getAttribute('aria-labelledby') &&
        !(e.tagName === 'BUTTON' && e.textContent.trim()) && !e.closest('summary'))
      .map((e) => e.id || e.outerHTML.slice(0, 60)));
    assert.deepEqual(unnamed, []);
    // Focus is visible: an outline on the focused control.
    const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    assert.notEqual(outline, 'none');
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('offline', { timeout: LONG }, () => {
  let server, browser;
  before(async () => {
    server = await serveSite();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('after a first visit the page loads and decodes with the network cut', async () => {
    const { page, context, problems } = await openPage(browser, server.url, 'arrays');
    // The service worker has the files once it controls the page.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null && Number(document.body.dataset.runs || 0) >= 1);
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => Number(document.body.dataset.runs || 0) >= 1);
    await settle(page, await paste(page, logo));
    const shown = await shownPixels(page);
    assert.ok(shown, `nothing drawn: ${await page.textContent('#status')}`);
    assert.equal(`${shown.width} x ${shown.height}`, '3 x 2');
    assert.equal(shown.rgba.length, 3 * 2 * 4);
    assert.match(await page.textContent('header'), /Nothing leaves your browser/);
    assert.deepEqual(problems, []);
    await context.close();
  });
});
