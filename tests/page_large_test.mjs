// A 1 GiB file through the page in one browser, from 127.0.0.1 and from a folder: the download
// equals the reference, and where the page keeps results on disk, the browsers' memory stays
// far below the file's size, measured from rest after a first small file. Where it cannot
// (Chromium from a folder), the row shows either a download that is right or the failure in
// words, never "Converted" with a link that fails.
// Usage: node page_large_test.mjs SITE_FOLDER chromium|firefox [MIB]
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { closeSync, createReadStream, mkdtempSync, openSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { chartTable } from './code_page_charts.mjs';
import { encode } from './page_fixtures.mjs';
import { fileUrl, launch, sampleMemory, serve } from './page_harness.mjs';

const [site, browserName, mebibytes = '1024'] = process.argv.slice(2);
const size = Number(mebibytes) * 2 ** 20;
// What the browsers may hold beyond their own at rest while the page converts the file from disk
// and it is downloaded: three slices of 8 MiB (one read, one translated, one written), the
// translation module, the reader's and the writer's buffers, well below 100 MiB. The bound is on
// the median of the samples taken meanwhile, not on their peak: the garbage of a slice waits for
// the collector, which a loaded machine runs late (2 loaded cores saw peaks 212 MiB above rest),
// while a page that held on to what it read would grow with the file, to half of it by the
// median.
const memoryBound = 192 << 20;
const sleep = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

const work = mkdtempSync(join(tmpdir(), 'page-large-'));
const input = join(work, 'large.866');
const warmUp = join(work, 'warm-up.866');
const table = chartTable();
let reference;

before(() => {
  // DOS text, so that no warning is due; every line numbered, so that a slice out of place shows.
  // Digits pass unchanged, so each converted line is its number and the converted rest.
  const rest = encode(' │ Отчёт склада: остатки на конец квартала ─┼─ Ёё\r\n', 'ibm866');
  const convertedRest = Buffer.from(rest.map((byte) => table[byte]));
  const file = openSync(input, 'w');
  const digest = createHash('sha256');
  let written = 0;
  for (let number = 0; written < size; number += 4096) {
    const lines = [];
    const converted = [];
    for (let count = 0; count < 4096; ++count) {
      const digits = Buffer.from(String(number + count).padStart(9));
      lines.push(digits, rest);
      converted.push(digits, convertedRest);
    }
    const length = Math.min(lines.reduce((sum, piece) => sum + piece.length, 0), size - written);
    writeSync(file, Buffer.concat(lines).subarray(0, length));
    digest.update(Buffer.concat(converted).subarray(0, length));
    written += length;
  }
  closeSync(file);
  reference = digest.digest('hex');
  writeFileSync(warmUp, rest);
});
after(() => rmSync(work, { recursive: true, force: true }));

async function digestOf(path) {
  const digest = createHash('sha256');
  for await (const chunk of createReadStream(path)) digest.update(chunk);
  return digest.digest('hex');
}

let server;
before(async () => {
  server = await serve(site);
});
after(() => server?.close());

for (const [where, url] of [['from 127.0.0.1', () => server.url], ['from a folder', () => fileUrl(site)]]) {
  test(`${browserName} ${where}: ${mebibytes} MiB`, async () => {
    const browser = await launch(browserName);
    try {
      const page = await browser.open(url());
      const onDisk = await page.evaluate(async () => {
        try {
          await navigator.storage.getDirectory();
          return true;
        } catch {
          return false;
        }
      });
      // At rest: the median of a second's samples, once the browser has started all it starts for
      // a conversion (a loaded machine starts some of its processes seconds late: their memory
      // is the browser's, not the page's) and the first file is converted and cleared.
      await page.setFiles('#files', [warmUp]);
      await page.waitFor(() => document.querySelector('.result.done, .result.failed'), undefined, 60000);
      await page.evaluate(() => document.getElementById('clear').click());
      const resting = sampleMemory();
      await sleep(1000);
      resting.stop();
      const baseline = resting.median();
      const memory = sampleMemory();
      const started = performance.now();
      await page.setFiles('#files', [input]);
      await page.waitFor(() => document.querySelector('.result.done, .result.failed'), undefined, 600000);
      const seconds = (performance.now() - started) / 1000;
      const row = await page.evaluate(() => ({ done: document.querySelector('.result.done') !== null,
                                               status: document.querySelector('.status').textContent }));
      if (row.done) {
        const got = await page.download('a.download', 0, 600000);
        assert.equal(await digestOf(got.path), reference, 'the download equals the reference');
        rmSync(got.path, { force: true });
      } else {
        assert.ok(!onDisk, `failed with a disk route open: ${row.status}`);
        assert.match(row.status, /^Could not start: the result needs [\d.]+ [MG]B, and the browser leaves this page 384 MB\. /,
                     'told before the file starts, with the room there is');
        // Only Chromium from a folder keeps results in memory: there a web server helps.
        assert.match(row.status, / Choose “Save into a folder”.* Opened from a web server rather than from a folder/,
                     'what may help, here');
      }
      const peak = memory.stop();
      const held = memory.median() - baseline;
      console.log(`# ${browserName} ${where}, ${onDisk ? 'on disk' : 'in memory'}: ${row.status}; ` +
                  `${seconds.toFixed(1)} s to the result, memory ${(baseline / 2 ** 20).toFixed(0)} MiB at rest, ` +
                  `${(held / 2 ** 20).toFixed(0)} MiB more by the median, peak ${((peak - baseline) / 2 ** 20).toFixed(0)} MiB more`);
      if (onDisk) assert.ok(held < memoryBound, `memory grew by ${(held / 2 ** 20).toFixed(0)} MiB by the median of the samples`);
      await page.close();
    } finally {
      await browser.close();
    }
  });
}
