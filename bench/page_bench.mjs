// The page's speed: each WebAssembly module translating 1 MiB blocks under Node (the kernel
// alone, and with the copies into and out of the module that the page makes), and the whole
// page in headless Chromium: a 256 MiB file from its selection to its result kept on disk, and
// 1000 files of 2 KiB from their selection to the downloaded zip.
// Usage: node bench/page_bench.mjs SITE_FOLDER [MIB_FOR_THE_PAGE], SITE_FOLDER as built
// (build-page/page/site), with the modules beside it.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { loadTranslationModule } from '../page/translation.js';
import { randomBytes } from '../tests/code_page_charts.mjs';
import { launch, serve } from '../tests/page_harness.mjs';

const [site, pageMiB = '256'] = process.argv.slice(2);
const translationModules = Object.fromEntries(['scalar', 'simd128'].map(
  (kind) => [kind, readFileSync(join(site, '..', `translation_module_${kind}.wasm`))]));

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const input = randomBytes(64 << 20, 3);
console.log('kernel    translate only   with copies in and out (MB/s, median of 7 rounds over 64 MiB)');
for (const kind of ['scalar', 'simd128']) {
  const translation = await loadTranslationModule(translationModules[kind], kind);
  const size = translation.blockSize;
  const only = [];
  const copied = [];
  for (let round = 0; round < 7; ++round) {
    let started = performance.now();
    for (let offset = 0; offset < input.length; offset += size) translation.translate(0, size);
    only.push(input.length / 1e3 / (performance.now() - started));
    started = performance.now();
    for (let offset = 0; offset < input.length; offset += size) {
      const block = translation.block();
      block.set(input.subarray(offset, offset + size));
      translation.translate(0, size);
      block.slice(0, size);
    }
    copied.push(input.length / 1e3 / (performance.now() - started));
  }
  console.log(`${kind.padEnd(9)} ${median(only).toFixed(0).padStart(14)} ${median(copied).toFixed(0).padStart(24)}`);
}

const work = mkdtempSync(join(tmpdir(), 'page-bench-'));
const bytes = Number(pageMiB) << 20;
const path = join(work, 'large.866');
writeFileSync(path, input.length >= bytes ? input.subarray(0, bytes) : Buffer.concat(Array(bytes / input.length).fill(input)));
const small = join(work, 'small');
mkdirSync(small);
const smallFiles = [];
for (let index = 0; index < 1000; ++index) {
  smallFiles.push(join(small, `letter-${String(index).padStart(4, '0')}.866`));
  writeFileSync(smallFiles.at(-1), input.subarray(index * 2048, (index + 1) * 2048));
}
const server = await serve(site);
const browser = await launch('chromium');
try {
  const times = [];
  for (let round = 0; round < 3; ++round) {
    const page = await browser.open(server.url);
    const started = performance.now();
    await page.setFiles('#files', [path]);
    await page.waitFor(() => document.querySelector('.result.done'), undefined, 300000);
    times.push(performance.now() - started);
    await page.close();
  }
  const time = median(times);
  console.log(`\nthe page, ${pageMiB} MiB from selection to a result kept on disk, Chromium from 127.0.0.1: ` +
              `${(time / 1e3).toFixed(2)} s, ${(bytes / 1e3 / time).toFixed(0)} MB/s (median of 3)`);

  const page = await browser.open(server.url);
  const started = performance.now();
  await page.setFiles('#files', smallFiles);
  await page.waitFor(() => document.querySelectorAll('.result.done').length === 1000, undefined, 300000);
  const converted = performance.now() - started;
  await page.download('#download-all');
  const zipped = performance.now() - started;
  console.log(`1000 files of 2 KiB: ${(converted / 1e3).toFixed(2)} s from selection to the last result, ` +
              `${(zipped / 1e3).toFixed(2)} s to the downloaded zip`);
  await page.close();
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
