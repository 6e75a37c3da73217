// SPDX-License-Identifier: GPL-3.0-or-later
// What the browser tests share: a static server for the built page, Debian's chromium driven
// by playwright-core, the native converter, and a BMP reader to compare pictures.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, '../..');
export const site = resolve(process.env.QUORVEL_WEB_SITE || join(root, 'build/web/site'));
export const converter = resolve(process.env.QUORVEL_CONVERT || join(root, 'build/dev/cli/quorvel-convert'));
const browserPath = process.env.QUORVEL_CHROMIUM || '/usr/bin/chromium';

// Generous: CI machines are small and shared. Nothing asserts on time.
export const LONG = 300_000;

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

/// Serves the built page on a free loopback port.
export async function serveSite() {
  if (!existsSync(join(site, 'index.html'))) throw new Error(`no built page in ${site}: run scripts/web build`);
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = resolve(site, '.' + (path === '/' ? '/index.html' : path));
    if (!file.startsWith(site) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((done) => server.close(done)) };
}

/// Debian's chromium, headless, as root: no sandbox, and none of its calls home, which the
/// closed network here would refuse.
export async function launchBrowser() {
  return chromium.launch({
    executablePath: browserPath,
    headless: true,
    timeout: LONG,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

/// A fresh page on the site, the WebAssembly core loaded, in the given mode.
export async function openPage(browser, url, mode = 'exact') {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  page.setDefaultTimeout(LONG);
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.goto(url);
  await page.waitForFunction(() => Number(document.body.dataset.runs || 0) >= 1);
  await page.check(`#mode-${mode}`);
  await settle(page);
  return { page, context, problems };
}

/// Waits until the page has answered everything asked of it so far.
export async function settle(page, afterRuns) {
  await page.waitForFunction(
    (runs) => document.body.dataset.state !== 'busy' && Number(document.body.dataset.runs) > runs,
    afterRuns ?? -1, { polling: 50 });
}

export const runsOf = (page) => page.evaluate(() => Number(document.body.dataset.runs));

/// Replaces the source box's text by a paste, as Ctrl+A, Ctrl+V would (a paste event carrying it).
export async function paste(page, text) {
  await settle(page);
  const before = await runsOf(page);
  await page.evaluate((text) => {
    const box = document.getElementById('source');
    box.focus();
    box.select();
    const data = new DataTransfer();
    data.setData('text/plain', text);
    box.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
  return before;
}

/// The same with a text the page already holds in window[name] (a large text made in the page
/// costs the test nothing to hand over).
export async function pasteHeld(page, name) {
  await settle(page);
  const before = await runsOf(page);
  await page.evaluate((name) => {
    const box = document.getElementById('source');
    box.focus();
    box.select();
    const data = new DataTransfer();
    data.setData('text/plain', window[name]);
    box.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, name);
  return before;
}

/// Drops a file with these bytes onto the source box.
export async function dropFile(page, name, bytes) {
  await settle(page);
  const before = await runsOf(page);
  // Bytes cross into the page as base64: a plain array of 25 million numbers would not.
  const base64 = Buffer.from(bytes).toString('base64');
  await page.evaluate(({ name, base64 }) => {
    const raw = atob(base64);
    const data = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) data[i] = raw.charCodeAt(i);
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], name));
    const zone = document.getElementById('drop-zone');
    zone.dispatchEvent(new DragEvent('dragenter', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, { name, base64 });
  return before;
}

/// Sets the exact mode's two size texts.
export async function setExactSize(page, width, height) {
  await page.fill('#exact-width', String(width));
  await page.fill('#exact-height', String(height));
}

/// The canvas's pixels as RGBA bytes with its size.
export async function canvasPixels(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('picture');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let raw = '';
    for (let i = 0; i < data.length; i += 0x8000) raw += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, base64: btoa(raw) };
  });
  return { width, height, rgba: Buffer.from(base64, 'base64') };
}

/// A temporary folder, removed by the returned function.
export function tempFolder() {
  const path = mkdtempSync(join(tmpdir(), 'quorvel-web-'));
  return { path, remove: () => rmSync(path, { recursive: true, force: true }) };
}

/// Runs quorvel-convert; its exit status and output streams.
export function convert(args) {
  const run = spawnSync(converter, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  if (run.error) throw run.error;
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

/// The converter's BMP of a source text or bytes at a size.
export function converterBmp(folder, name, contents, width, height) {
  const sourcePath = join(folder, name);
  writeFileSync(sourcePath, contents);
  const bmpPath = join(folder, name + '.bmp');
  const run = convert(['-q', '--width', String(width), '--height', String(height), '--bmp', bmpPath, sourcePath]);
  if (run.status !== 0) throw new Error(`quorvel-convert failed (${run.status}): ${run.stderr}`);
  return readFileSync(bmpPath);
}

/// The RGBA pixels of a 32-bit bottom-up BMP as written by the writer (B, G, R, 0), top row
/// first, alpha 255: what a canvas shows of it.
export function bmpToRgba(bmp) {
  if (bmp.toString('latin1', 0, 2) !== 'BM') throw new Error('not a BMP');
  const offset = bmp.readUInt32LE(10);
  const width = bmp.readInt32LE(18);
  const height = bmp.readInt32LE(22);
  if (bmp.readUInt16LE(28) !== 32) throw new Error('not a 32-bit BMP');
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const from = offset + (height - 1 - y) * width * 4;
    for (let x = 0; x < width; ++x) {
      const i = from + x * 4;
      const o = (y * width + x) * 4;
      rgba[o] = bmp[i + 2];
      rgba[o + 1] = bmp[i + 1];
      rgba[o + 2] = bmp[i];
      rgba[o + 3] = 255;
    }
  }
  return { width, height, rgba };
}

/// The RGBA pixels of an 8-bit RGBA PNG whose rows are unfiltered, as the page writes them.
export function pngToRgba(png) {
  assert8(png.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A])), 'not a PNG');
  let at = 8;
  let width = 0, height = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert8(body[8] === 8 && body[9] === 6, 'not 8-bit RGBA');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    assert8(raw[y * (width * 4 + 1)] === 0, 'a filtered row');
    raw.copy(rgba, y * width * 4, y * (width * 4 + 1) + 1, (y + 1) * (width * 4 + 1));
  }
  return { width, height, rgba };
}

function assert8(condition, message) {
  if (!condition) throw new Error(message);
}
