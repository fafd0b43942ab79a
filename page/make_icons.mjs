// Makes the icons an installed page needs beside favicon.svg: icon-192.png and icon-512.png,
// drawn from it, and icon-maskable-512.png, the same letter on a square the system may cut to
// any shape, inside the central circle it always keeps (four fifths of the side). Drawn by
// Chromium, so that the letter is the one the page's own icon shows; the PNGs are checked in, and
// made again only when the icon changes. Usage: node page/make_icons.mjs
import { readFileSync, writeFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const folder = new URL('./', import.meta.url);
const icon = readFileSync(new URL('favicon.svg', folder), 'utf8');
const maskable = icon.replace(' rx="6"', '').replace('y="24"', 'y="21.5"').replace('font-size="22"', 'font-size="15"');
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                        args: process.getuid?.() === 0 ? ['--no-sandbox'] : [] });
const page = await browser.newPage();
for (const [name, svg, size] of [['icon-192.png', icon, 192], ['icon-512.png', icon, 512], ['icon-maskable-512.png', maskable, 512]]) {
  await page.setViewportSize({ width: size, height: size });
  await page.setContent(`<body style="margin:0">${svg.replace('<svg ', `<svg width="${size}" height="${size}" `)}</body>`);
  writeFileSync(new URL(name, folder), await page.screenshot({ omitBackground: true }));
}
await browser.close();
