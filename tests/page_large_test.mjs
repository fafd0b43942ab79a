// A 1 GiB file through the page in one browser, from 127.0.0.1 and from a folder: the download
// equals the reference, and where the page keeps results on disk, the browsers' memory stays
// far below the file's size, measured from rest after a first small file. Where it cannot
// (Chromium from a folder), the row shows either a download that is right or the failure in
// words, never "Converted" with a link that fails.
// Usage: node page_large_test.mjs SITE_FOLDER chromium|firefox [MIB]
import assert from 'node:assert/strict';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { crc32 } from 'node:zlib';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { chartTable } from './code_page_charts.mjs';
import { dosName, dosWhen } from './dos_zip.mjs';
import { encode, sha256OfFile, writeNumberedLines } from './page_fixtures.mjs';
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

const line = ' │ Отчёт склада: остатки на конец квартала ─┼─ Ёё\r\n';
before(() => {
  reference = writeNumberedLines(input, size, line);
  writeFileSync(warmUp, encode(line, 'ibm866'));
});
after(() => rmSync(work, { recursive: true, force: true }));

// At rest: the median of a second's samples, once the browser has started all it starts for a
// conversion (a loaded machine starts some of its processes seconds late: their memory is the
// browser's, not the page's) and the first file is converted and cleared.
async function memoryAtRest(page) {
  await page.setFiles('#files', [warmUp]);
  await page.waitFor(() => document.querySelector('.result.done, .result.failed'), undefined, 60000);
  await page.evaluate(() => document.getElementById('clear').click());
  const resting = sampleMemory();
  await sleep(1000);
  resting.stop();
  return resting.median();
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
      const baseline = await memoryAtRest(page);
      const memory = sampleMemory();
      const started = performance.now();
      await page.setFiles('#files', [input]);
      await page.waitFor(() => document.querySelector('.result.done, .result.failed'), undefined, 600000);
      const seconds = (performance.now() - started) / 1000;
      const row = await page.evaluate(() => ({ done: document.querySelector('.result.done') !== null,
                                               status: document.querySelector('.status').textContent }));
      if (row.done) {
        const got = await page.download('a.download', 0, 600000);
        assert.equal(await sha256OfFile(got.path), reference, 'the download equals the reference');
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

// A DOS archive of 4 GiB, 1,000 reports of 4.3 MB in 10 folders, stored, written a member at a
// time (Zip64 where an offset passes 4 GiB): its members convert one after another, and the
// browser's memory stays as flat as for one large file. (With 10,000 members the list's own rows
// cost some 34 KB each, whatever the files come from: that is the list's, not the archive's.)
const archiveMembers = 1000;
const archiveMember = Math.ceil(4 * 2 ** 30 / archiveMembers);
test(`${browserName} from 127.0.0.1: a DOS archive of 4 GiB in ${archiveMembers} files`,
     { skip: browserName !== 'chromium' || mebibytes !== '1024' }, async () => {
  const line = encode('Отчёт склада: остатки на конец квартала ─┼─ Ёё\r\n', 'ibm866');
  const data = Buffer.concat(Array(Math.ceil(archiveMember / line.length)).fill(line)).subarray(0, archiveMember);
  const crc = crc32(data) >>> 0;
  const path = join(work, 'АРХИВ.ZIP');
  const file = openSync(path, 'w');
  const central = [];
  let offset = 0;
  for (let index = 0; index < archiveMembers; ++index) {
    const name = dosName(`ПАПКА${Math.floor(index / 100)}\\ПИСЬМО${index % 100}.TXT`);
    const fields = Buffer.alloc(26);
    fields.writeUInt16LE(20, 0);
    fields.writeUInt16LE(dosWhen.time, 6);
    fields.writeUInt16LE(dosWhen.date, 8);
    fields.writeUInt32LE(crc, 10);
    fields.writeUInt32LE(data.length, 14);
    fields.writeUInt32LE(data.length, 18);
    fields.writeUInt16LE(name.length, 22);
    const signature = Buffer.alloc(4);
    signature.writeUInt32LE(0x04034b50);
    writeSync(file, Buffer.concat([signature, fields, name]));
    writeSync(file, data);
    const far = offset >= 0xffffffff;
    const extra = Buffer.alloc(far ? 12 : 0);
    if (far) {
      extra.writeUInt16LE(0x0001, 0);
      extra.writeUInt16LE(8, 2);
      extra.writeBigUInt64LE(BigInt(offset), 4);
    }
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(far ? 45 : 0x0014, 4);
    fields.copy(entry, 6);
    entry.writeUInt16LE(extra.length, 30);
    entry.writeUInt32LE(0x20, 38);
    entry.writeUInt32LE(Math.min(offset, 0xffffffff), 42);
    central.push(entry, name, extra);
    offset += 30 + name.length + data.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(56 + 20 + 22);
  end.writeUInt32LE(0x06064b50, 0);
  end.writeBigUInt64LE(44n, 4);
  end.writeUInt16LE(45, 12);
  end.writeUInt16LE(45, 14);
  end.writeBigUInt64LE(BigInt(archiveMembers), 24);
  end.writeBigUInt64LE(BigInt(archiveMembers), 32);
  end.writeBigUInt64LE(BigInt(directory.length), 40);
  end.writeBigUInt64LE(BigInt(offset), 48);
  end.writeUInt32LE(0x07064b50, 56);
  end.writeBigUInt64LE(BigInt(offset + directory.length), 64);
  end.writeUInt32LE(1, 72);
  end.writeUInt32LE(0x06054b50, 76);
  end.writeUInt16LE(0xffff, 84);
  end.writeUInt16LE(0xffff, 86);
  end.writeUInt32LE(directory.length, 88);
  end.writeUInt32LE(0xffffffff, 92);
  writeSync(file, directory);
  writeSync(file, end);
  closeSync(file);
  const browser = await launch(browserName);
  try {
    const page = await browser.open(server.url);
    const baseline = await memoryAtRest(page);
    const memory = sampleMemory();
    const started = performance.now();
    await page.setFiles('#files', [path]);
    await page.waitFor((count) => {
      const summary = document.getElementById('summary');
      return !summary.hidden && summary.firstChild?.textContent.replace(/\D/g, '') === String(count) &&
        !summary.querySelector('[data-count="waiting"]');
    }, archiveMembers, 900000);
    const seconds = (performance.now() - started) / 1000;
    const peak = memory.stop();
    const held = memory.median() - baseline;
    const counts = await page.evaluate(() => [document.querySelectorAll('.result.done').length,
                                              document.querySelectorAll('.result.failed').length]);
    console.log(`# ${browserName}, an archive of 4 GiB: ${seconds.toFixed(1)} s to the last file, memory ` +
                `${(held / 2 ** 20).toFixed(0)} MiB more by the median, peak ${((peak - baseline) / 2 ** 20).toFixed(0)} MiB more`);
    assert.deepEqual(counts, [archiveMembers + 1, 0], 'every member converted, beside the archive\'s own row');
    const single = await page.download('a.download', archiveMembers - 1, 600000);
    assert.equal(single.name, 'АРХИВ_ПАПКА9_ПИСЬМО99-1251.TXT');
    assert.ok(readFileSync(single.path).equals(Buffer.from(data.map((byte) => table[byte]))), 'the last member converted');
    assert.ok(held < memoryBound, `memory grew by ${(held / 2 ** 20).toFixed(0)} MiB by the median of the samples`);
    await page.close();
  } finally {
    await browser.close();
    rmSync(path, { force: true });
  }
});
