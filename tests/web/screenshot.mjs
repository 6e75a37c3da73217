// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's picture of the page: node tests/web/screenshot.mjs [OUT.png]
// (after scripts/web build; needs the packages of tests/web: npm ci there).
import { resolve } from 'node:path';
import { launchBrowser, openPage, root, runsOf, serveSite, settle } from './harness.mjs';

const out = resolve(process.argv[2] || resolve(root, 'docs/web.png'));
const server = await serveSite();
const browser = await launchBrowser();
try {
  const { page } = await openPage(browser, server.url, 'arrays');
  await page.setViewportSize({ width: 1200, height: 720 });
  await settle(page);
  const runs = await runsOf(page);
  await page.setInputFiles('#file-input', resolve(root, 'examples/arrays/lvgl9_hills_rgb565.c'));
  await settle(page, runs);
  // Zoom "fit"; the mouse over pixel (20, 10).
  const box = await page.locator('#picture').boundingBox();
  const scale = box.width / (await page.$eval('#picture', (c) => c.width));
  await page.mouse.move(box.x + (20 + 0.5) * scale, box.y + (10 + 0.5) * scale);
  await page.waitForFunction(() => /line \d+/.test(document.getElementById('pixel-info').textContent));
  await page.screenshot({ path: out });
  console.log(`screenshot: ${out}`);
} finally {
  await browser.close();
  await server.close();
}
