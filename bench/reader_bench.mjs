// The archive reader (7-Zip's WebAssembly) in both browsers, from 127.0.0.1: how long the first
// RAR takes to list, its script loaded and compiled, against the next; and a member of 200 MB,
// a DOS text stored in a RAR as RAR 2 wrote one: the time to its result, the browsers' memory
// above what they held before, and the page's longest stall meanwhile, by a timer that ticks
// every 20 ms (Firefox has no long-task entries).
// Usage: node bench/reader_bench.mjs SITE_FOLDER [MB]
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launch, sampleMemory, serve } from '../tests/page_harness.mjs';
import { storedRar } from '../tests/reader_fixtures.mjs';

const [site, megabytes = '200'] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'reader-bench-'));
const small = join(work, 'ПИСЬМА.RAR');
const smallAgain = join(work, 'ПИСЬМА2.RAR');
writeFileSync(small, readFileSync(new URL('../tests/archives/stored.rar', import.meta.url)));
writeFileSync(smallAgain, readFileSync(new URL('../tests/archives/stored.rar', import.meta.url)));
const line = Buffer.from([0x8f, 0xe0, 0xa8, 0xaa, 0xa0, 0xa7, 0x20, 0xfc, 0x20, 0x31, 0x32, 0x0d, 0x0a]); // "Приказ № 12"
const large = join(work, 'БОЛЬШОЙ.RAR');
writeFileSync(large, storedRar({ 'БОЛЬШОЙ.TXT': Buffer.alloc(Number(megabytes) * 1e6, line) }));

const done = (count) => document.querySelectorAll('.result.done, .result.failed').length >= count;
const server = await serve(site);
try {
  for (const browserName of ['chromium', 'firefox']) {
    const browser = await launch(browserName);
    try {
      const page = await browser.open(server.url);
      const listed = async (path, rows) => {
        const started = performance.now();
        await page.setFiles('#files', [path]);
        await page.waitFor(done, rows, 600000);
        return performance.now() - started;
      };
      const first = await listed(small, 4);
      const next = await listed(smallAgain, 8);
      await page.evaluate(() => {
        window.longestStall = 0;
        let last = performance.now();
        setInterval(() => {
          const now = performance.now();
          window.longestStall = Math.max(window.longestStall, now - last - 20);
          last = now;
        }, 20);
      });
      const atRest = sampleMemory();
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const rest = atRest.median();
      atRest.stop();
      const memory = sampleMemory();
      const time = await listed(large, 10);
      const peak = memory.stop();
      const stall = await page.evaluate(() => window.longestStall);
      console.log(`${browserName}: the first RAR listed and converted in ${first.toFixed(0)} ms, the next in ` +
                  `${next.toFixed(0)} ms; a member of ${megabytes} MB converted in ${(time / 1e3).toFixed(1)} s, ` +
                  `${((peak - rest) / 2 ** 20).toFixed(0)} MiB above rest at the peak, the page's longest stall ` +
                  `${stall.toFixed(0)} ms`);
      await page.close();
    } finally {
      await browser.close();
    }
  }
} finally {
  server.close();
  rmSync(work, { recursive: true, force: true });
}
