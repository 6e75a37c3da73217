// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's pictures of the page (after scripts/web build; needs the packages of
// tests/web: npm ci there):
//   node tests/web/screenshot.mjs [OUT.png]              desktop, 1200 x 720, light
//   node tests/web/screenshot.mjs OUT.png phone          phone, 390 x 844, dark
import { resolve } from 'node:path';
import { launchBrowser, openPage, root, runsOf, serveSite, settle } from './harness.mjs';

const out = resolve(process.argv[2] || resolve(root, 'docs/web.png'));
const phone = process.argv[3] === 'phone';
const server = await serveSite();
const browser = await launchBrowser();
try {
  const { page } = await openPage(browser, server.url, 'arrays');
  await page.emulateMedia({ colorScheme: phone ? 'dark' : 'light' });
  await page.setViewportSize(phone ? { width: 390, height: 844 } : { width: 1200, height: 720 });
  await settle(page);
  const runs = await runsOf(page);
  await page.setInputFiles('#file-input', resolve(root, 'examples/arrays/lvgl9_hills_rgb565.c'));
  await settle(page, runs);
  // Zoom "fit"; a click on pixel (20, 10) puts the cursor there, fills the inspector and
  // selects the pixel's literals in the text.
  const box = await page.locator('#picture').boundingBox();
  const scale = box.width / (await page.$eval('#picture', (c) => c.width));
  await page.mouse.click(box.x + (20 + 0.5) * scale, box.y + (10 + 0.5) * scale);
  await page.waitForFunction(() => /x 20, y 10/.test(document.getElementById('inspector').textContent));
  await page.mouse.move(box.x + (20 + 0.5) * scale, box.y + (10 + 0.5) * scale);
  await page.waitForFunction(() => /line \d+/.test(document.getElementById('pixel-info').textContent));
  await page.screenshot({ path: out });
  console.log(`screenshot: ${out}`);
} finally {
  await browser.close();
  await server.close();
}
