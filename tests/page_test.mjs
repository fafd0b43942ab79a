// The page in headless Chromium, opened from 127.0.0.1 and from a folder (file://): files go in
// through the file input and every download is checked byte for byte against the sample's
// expected output or the charts. Writes a screenshot of the converted sample.
// Usage: node page_test.mjs SITE_FOLDER EXAMPLES_FOLDER SCREENSHOT
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { chartTable, randomBytes } from './code_page_charts.mjs';
import { fileUrl, launch, open, serve } from './page_harness.mjs';

const [site, examples, screenshot] = process.argv.slice(2);
const table = chartTable();
const convert = (bytes) => Buffer.from(bytes.map((byte) => table[byte]));
const timeout = { timeout: 120000 };

const work = mkdtempSync(join(tmpdir(), 'page-test-'));
const files = {
  'report.866': readFileSync(join(examples, 'report.866')),
  'empty.txt': Buffer.alloc(0),
  'big.866': Buffer.from(randomBytes(48 << 20, 7)), // many slices, so many progress steps
};
for (const [name, bytes] of Object.entries(files)) writeFileSync(join(work, name), bytes);
const expected = {
  'report.1251': readFileSync(join(examples, 'report.1251')),
  'empty-1251.txt': Buffer.alloc(0),
  'big.1251': convert(files['big.866']),
};

let browser;
let server;
before(async () => {
  browser = await launch();
  server = await serve(site);
});
after(async () => {
  await browser?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

// Each row's progress values as the page sets them.
function watchProgress(page) {
  return page.evaluate(() => {
    window.progressSteps = {};
    new MutationObserver((records) => {
      for (const record of records) {
        if (record.target.tagName !== 'PROGRESS') continue;
        const name = record.target.closest('li').querySelector('.file-name').textContent;
        (window.progressSteps[name] ||= []).push(record.target.value);
      }
    }).observe(document.getElementById('results'), { subtree: true, attributes: true, attributeFilter: ['value'] });
  });
}

async function download(page, locator) {
  const [started] = await Promise.all([page.waitForEvent('download', timeout), locator.click()]);
  return { name: started.suggestedFilename(), bytes: readFileSync(await started.path()) };
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

function zipContents(path) {
  // Python's zipfile, which checks each member's CRC as it reads it.
  const script = `import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(json.dumps({i.filename: hashlib.sha256(z.read(i)).hexdigest() for i in z.infolist()}))`;
  const result = spawnSync('python3', ['-c', script, path], { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  return JSON.parse(result.stdout);
}

for (const [where, url] of [['from 127.0.0.1', () => server.url], ['from a folder', () => fileUrl(site)]]) {
  test(`${where}: converts, previews and zips; cancels; reports an unreadable file`, async () => {
    const { page, context, watched } = await open(browser, url());
    const origin = new URL(page.url()).origin;
    await watchProgress(page);

    await page.setInputFiles('#files', Object.keys(files).map((name) => join(work, name)));
    await page.locator('a.download').nth(2).waitFor(timeout);
    for (const link of await page.locator('a.download').all()) {
      const got = await download(page, link);
      assert.ok(got.name in expected, `unexpected download ${got.name}`);
      assert.ok(got.bytes.equals(expected[got.name]), `${got.name} differs from what the charts give`);
    }

    const steps = await page.evaluate(() => window.progressSteps);
    assert.ok(new Set(steps['big.866']).size > 1, 'a large file shows its progress in steps');
    const final = await page.$$eval('progress', (bars) => bars.map((bar) => bar.value === bar.max));
    assert.deepEqual(final, [true, true, true], 'each bar stays full once its file is done');

    const preview = await page.locator('li', { hasText: 'report.866' }).locator('pre').textContent();
    assert.equal(preview, new TextDecoder('windows-1251').decode(expected['report.1251'].subarray(0, 4096)));

    const zip = await download(page, page.locator('#download-all'));
    const zipPath = join(work, `all-${where.length}.zip`);
    writeFileSync(zipPath, zip.bytes);
    const want = Object.fromEntries(Object.entries(expected).map(([name, bytes]) => [name, sha256(bytes)]));
    assert.deepEqual(zipContents(zipPath), want, 'the .zip holds every converted file');

    // A cancelled file stops where it was; one gone from the disk before its turn is reported,
    // and the files after it go on.
    writeFileSync(join(work, 'gone.866'), Buffer.from([0x8f]));
    writeFileSync(join(work, 'after.866'), Buffer.from([0x8f, 0xe0]));
    await page.setInputFiles('#files', ['big.866', 'gone.866', 'after.866'].map((name) => join(work, name)));
    unlinkSync(join(work, 'gone.866'));
    await page.locator('li', { hasText: 'big.866' }).nth(1).getByRole('button', { name: 'Cancel big.866' }).click();
    await page.locator('a', { hasText: 'Download after.1251' }).waitFor(timeout);
    const cancelled = page.locator('li', { hasText: 'big.866' }).nth(1);
    assert.equal(await cancelled.locator('.status').textContent(), 'Cancelled.');
    assert.equal(await cancelled.locator('a').count(), 0, 'a cancelled file has no download');
    const gone = await page.locator('li', { hasText: 'gone.866' }).locator('.status').textContent();
    assert.match(gone, /^Could not be read: /);

    const foreign = watched.requests.filter((request) => !request.startsWith(`${origin}/`) &&
      !request.startsWith('blob:') && !(origin === 'null' && request.startsWith('file://')));
    assert.deepEqual(foreign, [], 'the page asks for nothing but its own files');
    assert.deepEqual(watched.errors, [], 'no script error');
    await context.close();
  });
}

test('a screenshot of the page with the sample converted', async () => {
  const { page, context } = await open(browser, server.url);
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.setInputFiles('#files', join(work, 'report.866'));
  await page.locator('a.download').waitFor(timeout);
  await page.screenshot({ path: screenshot, fullPage: true });
  await context.close();
});
