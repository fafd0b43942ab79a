// The page in one browser, opened from 127.0.0.1 and from a folder (file://): files and folders
// go in as a user gives them, and every download, taken through the browser, is checked byte for
// byte against the sample's expected output or the charts, and by its name.
// Usage: node page_test.mjs SITE_FOLDER EXAMPLES_FOLDER SCREENSHOT_FOLDER chromium|firefox
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { createHash } from 'node:crypto';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, unlinkSync, utimesSync,
         writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { after, before } from 'node:test';

import { methodMembers, volumeMembers } from './arj_fixtures.mjs';
import { readerMembers, storedRar } from './reader_fixtures.mjs';
import { chartTable, randomBytes } from './code_page_charts.mjs';
import { dosName, dosZip, unicodePathField } from './dos_zip.mjs';
import { encode, pageFixtures } from './page_fixtures.mjs';
import { endListing, fileUrl, holdReading, launch, privateFolderFiles, readDownload, saveIntoPrivateFolder, scenario, scratchSizes,
         serve, writePrivateFolder } from './page_harness.mjs';
import { compareTranscript, recordAnnouncements, transcriptOf } from './page_transcript.mjs';

const test = scenario;
// The scenarios with what only Chromium can do, and the long ones, run beside the rest.
const folders = { part: 'folders' };

const [site, examples, screenshots, browserName = 'chromium'] = process.argv.slice(2);
const chromium = browserName === 'chromium';
const table = chartTable();
const convert = (bytes) => Buffer.from(bytes.map((byte) => table[byte]));
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

const work = mkdtempSync(join(tmpdir(), 'page-test-'));
const fixtures = pageFixtures(examples);
for (const [name, bytes] of Object.entries(fixtures)) writeFileSync(join(work, name), bytes);
const expected = {
  'report.1251': readFileSync(join(examples, 'report.1251')),
  'empty-1251.txt': Buffer.alloc(0),
  'big.1251': convert(fixtures['big.866']),
};

// DOS archives, laid out as PKZIP and Info-ZIP wrote them under DOS (dos_zip.mjs).
const dosLetter = encode('Уважаемый Иван Петрович!\r\nВысылаю отчёт склада за март.\r\n', 'ibm866');
const scan = Buffer.concat([Buffer.from([0xff, 0xd8, 0xff, 0xe0]), randomBytes(150 << 10, 7)]);
const order = Buffer.from(encode('ПРИКАЗ № 12. Выдать со склада двенадцать ящиков гвоздей.\r\n'.repeat(1200), 'windows-1251'));
const innerZip = dosZip([{ name: dosName('ВНУТРИ.TXT'), data: dosLetter, method: 0 }]).bytes;
const dosArchive = dosZip([
  { name: dosName('ПИСЬМА\\'), folder: true },
  { name: dosName('ПИСЬМА\\ПИСЬМО1.TXT'), data: dosLetter },
  { name: dosName('ПИСЬМА\\ПИСЬМО2.TXT'), data: dosLetter, method: 0, descriptor: 'signed' },
  { name: dosName('ОТЧЕТ.TXT'), data: dosLetter, extra: unicodePathField(dosName('ОТЧЕТ.TXT'), 'Отчёт.txt') },
  { name: new TextEncoder().encode('Новое/заметка.txt'), data: dosLetter, flags: 0x800 },
  { name: dosName('..\\..\\AUTOEXEC.BAT'), data: dosLetter },
  { name: dosName('ВНУТРИ.ZIP'), data: innerZip, method: 0 },
  // Too large to be read ahead: each is still judged by its own first bytes, and kept.
  { name: dosName('СКАН.JPG'), data: scan },
  { name: dosName('ПРИКАЗ.TXT'), data: order, method: 0 },
]).bytes;
const dosArchiveResults = {
  'АРХИВ/ПИСЬМА/ПИСЬМО1-1251.TXT': sha256(convert(dosLetter)),
  'АРХИВ/ПИСЬМА/ПИСЬМО2-1251.TXT': sha256(convert(dosLetter)),
  'АРХИВ/Отчёт-1251.txt': sha256(convert(dosLetter)),
  'АРХИВ/Новое/заметка-1251.txt': sha256(convert(dosLetter)),
  'АРХИВ/AUTOEXEC-1251.BAT': sha256(convert(dosLetter)),
  'АРХИВ/ВНУТРИ.ZIP': sha256(innerZip),
  'АРХИВ/СКАН.JPG': sha256(scan),
  'АРХИВ/ПРИКАЗ.TXT': sha256(order),
};

let browser;
let server;
before(async () => {
  browser = await launch(browserName);
  server = await serve(site);
});
after(async () => {
  await browser?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

// The mutation check, which runs this once for each of its faults, asks for one origin only,
// and no screenshots.
const origins = [['from 127.0.0.1', () => server.url], ['from a folder', () => fileUrl(site)]]
  .slice(0, process.env.PAGE_TEST_ONE_ORIGIN ? 1 : 2);
const rowCount = (page, count) => page.waitFor((count) => document.querySelectorAll('.result.done, .result.failed').length >= count, count);
const rowTexts = (page) => page.evaluate(() => [...document.querySelectorAll('.result')].map((row) => ({
  name: row.querySelector('.file-name').textContent,
  status: row.querySelector('.status').textContent,
  warning: row.querySelector('.warning')?.textContent ?? null,
  link: row.querySelector('a.download')?.download ?? null,
})));

// Python's zipfile, which checks each member's CRC as it reads it; the files, not the folders.
function zipContents(path) {
  const script = `import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(json.dumps({i.filename: hashlib.sha256(z.read(i)).hexdigest() for i in z.infolist() if not i.is_dir()}))`;
  const result = spawnSync('python3', ['-c', script, path], { encoding: 'utf8', maxBuffer: 64 << 20 });
  assert.equal(result.status, 0, result.stderr);
  return JSON.parse(result.stdout);
}

function folderContents(folder) {
  const found = {};
  const walk = (current) => {
    for (const name of readdirSync(current)) {
      const path = join(current, name);
      if (statSync(path).isDirectory()) walk(path);
      else found[relative(folder, path)] = sha256(readFileSync(path));
    }
  };
  walk(folder);
  return found;
}

// The page opened as a user opens it, its live region recorded from the start.
async function visit(browser, url) {
  const page = await browser.open(url);
  await recordAnnouncements(page);
  return page;
}

// Both origins show the same, so that one transcript serves both.
async function compareWithTranscript(page, test, got) {
  const name = test.name.replace(/^\S+ from (127\.0\.0\.1|a folder): /, '').replace(/[^\p{L}\p{N}]+/gu, '-').replace(/^-|-$/g, '');
  compareTranscript(name, browserName, await transcriptOf(page, got));
}

async function downloadAll(page) {
  // A zip that fails says so on the page, and its download would only be waited for in vain.
  const failed = page.waitFor(() => !document.getElementById('zip-message').hidden).then(async () => {
    throw new Error(`no zip: ${await page.evaluate(() => document.getElementById('zip-message').textContent)}`);
  });
  failed.catch(() => {}); // once the download has come, nothing waits for this
  const got = await Promise.race([page.download('#download-all'), failed]);
  const path = join(work, `all-${Date.now()}.zip`);
  writeFileSync(path, readDownload(got));
  return path;
}

for (const [where, url] of origins) {
  test(`${browserName} ${where}: converts, previews and zips; cancels; reports an unreadable file`, async (t) => {
    const page = await visit(browser, url());
    const origin = new URL(await page.evaluate(() => location.href)).origin;
    assert.equal(await page.evaluate(() => document.getElementById('results-section').hidden), true,
                 'no heading over an empty list');

    await page.setFiles('#files', Object.keys(fixtures).map((name) => join(work, name)));
    await rowCount(page, 3);
    const rows = await rowTexts(page);
    assert.deepEqual(rows.map((row) => row.warning), [null, null, null], 'DOS text is not warned about');
    assert.deepEqual(rows.map((row) => row.status), ['Converted, 24 MB', 'Converted: the file is empty, and so is the result.',
                                                     'Converted, 1.45 KB'],
                     'sizes as Explorer gives them');
    const received = {};
    for (let index = 0; index < 3; ++index) {
      const got = await page.download('a.download', index);
      assert.ok(got.name in expected, `unexpected download ${got.name}`);
      received[got.name] = readDownload(got);
      assert.ok(received[got.name].equals(expected[got.name]), `${got.name} differs from what the charts give`);
    }

    // Only a large file has a bar: a small one is done before a bar could be seen.
    const bars = await page.evaluate(() => [...document.querySelectorAll('progress')].map((bar) => [bar.value === bar.max, bar.getAttribute('aria-label')]));
    assert.deepEqual(bars, [[true, 'big.866 is finished']]);
    assert.equal(await page.evaluate(() => document.getElementById('announcer').textContent),
                 '3 files: 3 converted, 2 of them with a notice.', 'the summary, once all are done');
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('[aria-live], [role=log], [role=status]')].map((element) => element.id)),
                     ['announcer'], 'only the announcer is read out as it changes');

    assert.equal(await page.evaluate(() => document.querySelectorAll('pre').length), 0, 'no preview until asked for');
    const preview = await page.evaluate(() => {
      const row = document.querySelectorAll('.result')[2];
      row.querySelector('details').open = true;
      row.querySelector('button.show-preview').click();
      return row.querySelector('pre').textContent;
    });
    assert.equal(preview, new TextDecoder('windows-1251').decode(expected['report.1251'].subarray(0, 4096)));

    const want = Object.fromEntries(Object.entries(expected).map(([name, bytes]) => [name, sha256(bytes)]));
    const zip = zipContents(await downloadAll(page));
    assert.deepEqual(zip, want, 'the .zip holds every converted file');

    // A cancelled file stops where it was; one gone from the disk before its turn is reported,
    // and the files after it go on.
    // (gone.866 comes right after the large file, before the small files next to it are read
    // ahead.)
    writeFileSync(join(work, 'gone.866'), Buffer.from([0x8f]));
    writeFileSync(join(work, 'later.866'), Buffer.from([0x8f, 0xe0]));
    // Changed since it was chosen, the large file is listed again.
    const changed = new Date(Date.now() - 60000);
    utimesSync(join(work, 'big.866'), changed, changed);
    await holdReading(page);
    await page.setFiles('#files', ['big.866', 'gone.866', 'later.866'].map((name) => join(work, name)));
    unlinkSync(join(work, 'gone.866'));
    await page.waitFor(() => window.readingHeld);
    // Held in its second slice, the large file shows how far it has come.
    await page.waitFor(() => {
      const bar = document.querySelectorAll('.result')[3]?.querySelector('progress');
      return bar && bar.value > 0 && bar.value < bar.max;
    }, undefined, 5000);
    await page.evaluate(() => {
      document.querySelectorAll('.result')[3].querySelector('button.cancel').click();
      window.resumeReading();
    });
    await rowCount(page, 6);
    const later = (await rowTexts(page)).slice(3);
    assert.equal(later[2].link, 'later.1251');
    assert.deepEqual(later[0], { name: 'big.866', status: 'Cancelled.', warning: null, link: null });
    // Chromium's plain read says the file is gone; Firefox's says only that it failed.
    assert.equal(later[1].status, chromium ? 'Could not read the file: it was deleted or moved after it was chosen.'
                                           : 'Could not read the file: it changed after it was chosen, or the browser may not read it.');
    assert.ok(page.watched.warnings.some((warning) => warning.startsWith('gone.866: ')), 'the browser\'s error is in the console');

    // (Firefox asks itself for a font it carries as a data: address.)
    const foreign = page.watched.requests.filter((request) => !request.startsWith(`${origin}/`) &&
      !request.startsWith('blob:') && !request.startsWith('data:') && !(origin === 'null' && request.startsWith('file://')));
    assert.deepEqual(foreign, [], 'the page asks for nothing but its own files');
    assert.deepEqual(page.watched.errors, [], 'no script error');
    await compareWithTranscript(page, t, { files: received, zip });
    await page.close();
  });

  test(`${browserName} ${where}: "Download all" clicked twice while files convert: converts all, then one zip`, async (t) => {
    const page = await visit(browser, url());
    await page.setFiles('#files', ['big.866', 'report.866', 'empty.txt'].map((name) => join(work, name)));
    // The page's own click that offers a zip is the one made with the zip's name set.
    const label = await page.evaluate(() => {
      window.zipsOffered = 0;
      const click = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function () {
        if (this.id === 'download-all' && this.download) window.zipsOffered += 1;
        return click.call(this);
      };
      const link = document.getElementById('download-all');
      link.click();
      return [link.textContent, link.getAttribute('aria-busy')];
    });
    assert.match(label[0], /^The \.zip is made once all are converted \([0-2] of 3 ready\)…$/, 'the count while files convert');
    assert.equal(label[1], 'true', 'the link says it is working');
    // The second click, while the first one's zip waits for the files, makes no zip of its own.
    const zip = zipContents(await downloadAll(page));
    assert.deepEqual(zip, Object.fromEntries(Object.entries(expected).map(([name, bytes]) => [name, sha256(bytes)])),
                     'the zip holds every file chosen before the click');
    await page.waitFor(() => document.getElementById('download-all').getAttribute('aria-busy') === 'false');
    assert.deepEqual(await page.evaluate(() => [window.zipsOffered, document.getElementById('download-all').textContent,
                                                document.getElementById('zip-contents').hidden]),
                     [1, 'Download all as a .zip', true], 'one zip, and the link as it was');
    await compareWithTranscript(page, t, { zip });
    await page.close();
  });

  test(`${browserName} ${where}: converts the next file when one meets an error of the page's own`, async (t) => {
    const page = await visit(browser, url());
    // The first name the page works out fails, as a fault in its own code would.
    await page.evaluate(() => {
      const codePointAt = String.prototype.codePointAt;
      let calls = 0;
      String.prototype.codePointAt = function (...arguments_) {
        if (++calls === 1) throw new Error('a fault of the page');
        return codePointAt.apply(this, arguments_);
      };
    });
    await page.setFiles('#files', ['report.866', 'empty.txt'].map((name) => join(work, name)));
    // Two small files take a moment: far less than a stalled queue is waited for.
    await page.waitFor((count) => document.querySelectorAll('.result.done, .result.failed').length >= count, 2, 20000);
    const rows = await rowTexts(page);
    assert.deepEqual(rows.map((row) => [row.name, row.status]), [
      ['empty.txt', 'Could not convert the file: the page met an error of its own.'],
      ['report.866', 'Converted, 1.45 KB']]);
    assert.equal(page.watched.errors.length, 1, 'the fault is a script error');
    await compareWithTranscript(page, t, {});
    await page.close();
  });

  test(`${browserName} ${where}: converts the rest when one fails; the zip leaves it out and says so`, async (t) => {
    const page = await visit(browser, url());
    writeFileSync(join(work, 'vanishing.866'), Buffer.from([0x8f]));
    // Gone while the large file before it converts.
    await page.setFiles('#files', ['big.866', 'vanishing.866', 'report.866'].map((name) => join(work, name)));
    unlinkSync(join(work, 'vanishing.866'));
    await rowCount(page, 3);
    const zip = zipContents(await downloadAll(page));
    assert.deepEqual(Object.keys(zip).sort(), ['big.1251', 'report.1251']);
    // Said in the same step that the link stops being busy.
    await page.waitFor(() => document.getElementById('download-all').getAttribute('aria-busy') === 'false');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('zip-contents').hidden, document.getElementById('zip-contents').textContent]),
                     [false, '2 of 3 in the .zip, 1 failed.']);
    await compareWithTranscript(page, t, { zip });
    await page.close();
  });

  test(`${browserName} ${where}: the summary leads to its rows; Clear, then the same files again start afresh`, async (t) => {
    // A browser of its own, whose private file system holds this page's results alone.
    const own = await launch(browserName);
    t.after(() => own.close());
    const page = await visit(own, url());
    writeFileSync(join(work, 'missing.866'), Buffer.from([0x8f]));
    await page.setFiles('#files', ['big.866', 'missing.866', 'empty.txt'].map((name) => join(work, name)));
    unlinkSync(join(work, 'missing.866'));
    await rowCount(page, 3);
    // Drawn with the rows, so already there.
    assert.equal(await page.evaluate(() => document.getElementById('summary').textContent),
                 '3 files: 2 converted, 1 of them with a notice; 1 failed');
    // Each count leads to the first of its rows.
    for (const [count, name] of [['failed', 'missing.866'], ['notice', 'big.866'], ['converted', 'big.866']]) {
      const focused = await page.evaluate((count) => {
        document.querySelector(`#summary button[data-count="${count}"]`).click();
        return document.activeElement.querySelector('.file-name')?.textContent;
      }, count);
      assert.equal(focused, name, count);
    }
    await page.evaluate(() => document.getElementById('clear').click());
    assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('.result').length, document.getElementById('results-section').hidden]),
                     [0, true], 'the list is gone');
    await page.setFiles('#files', ['big.866', 'empty.txt'].map((name) => join(work, name)));
    await rowCount(page, 2);
    const rows = await rowTexts(page);
    assert.deepEqual(rows.map((row) => row.link), ['big.1251', 'empty-1251.txt'], 'the names as the first time, without -2');
    // Only the results of the new list are kept.
    const scratch = await scratchSizes(page);
    assert.ok(scratch.length <= 1, `results left from before the Clear: ${scratch}`);
    const zip = zipContents(await downloadAll(page));
    assert.deepEqual(Object.keys(zip).sort(), ['big.1251', 'empty-1251.txt']);
    await compareWithTranscript(page, t, { zip });
    await page.close();
  });

  test(`${browserName} ${where}: odd names, the same in single downloads and in the zip`, async (t) => {
    const folder = join(work, `names-${where.length}`);
    mkdirSync(folder);
    const chosen = { // as on the disk, what the page names it
      '"quoted".txt': '_quoted_-1251.txt',
      README: 'README-1251',
      'NUL.866': '_NUL.1251',
      'back\\slash.txt': 'back_slash-1251.txt',
      [`${'Д'.repeat(125)}.txt`]: `${'Д'.repeat(120)}-1251.txt`,
      'two  blanks 100%.txt': 'two blanks 100_-1251.txt',
      'report.txt': 'report-1251.txt', // first in the order of names
      'Report.TXT': 'Report-1251-2.TXT',
      LARGE: 'LARGE-1251', // kept on disk, where small results stay in memory
    };
    const content = (name) => (name.startsWith('LARGE') ? Buffer.alloc(2 << 20, 0x8f) : Buffer.from([0x8f, 0xe0, 0xa8]));
    for (const name of Object.keys(chosen)) writeFileSync(join(folder, name), content(name));
    const page = await visit(browser, url());
    await page.setFiles('#files', Object.keys(chosen).map((name) => join(folder, name)));
    await rowCount(page, Object.keys(chosen).length);
    const links = (await rowTexts(page)).map((row) => row.link);
    assert.deepEqual([...links].sort(), Object.values(chosen).sort());
    const received = {};
    for (let index = 0; index < links.length; ++index) {
      const got = await page.download('a.download', index);
      assert.equal(got.name, links[index], 'the browser saves it under the page\'s name');
      received[got.name] = readDownload(got);
      assert.ok(received[got.name].equals(convert(content(got.name))));
    }
    const zip = zipContents(await downloadAll(page));
    assert.deepEqual(Object.keys(zip).sort(), Object.values(chosen).sort());
    assert.deepEqual(page.watched.errors, []);
    await compareWithTranscript(page, t, { files: received, zip });
    await page.close();
  });

  test(`${browserName} ${where}: keeps as it was what is not DOS text, says what it is, and converts it when asked`, async (t) => {
    const letter = 'Уважаемый Иван Петрович! Прошу рассмотреть отчёт склада за третий квартал.\r\n';
    // DOS text for its first 100 KiB, Windows-1251 after.
    const half = Buffer.concat([Buffer.from(encode(letter.repeat(2000), 'ibm866')).subarray(0, 100 << 10),
                                Buffer.from(encode(letter.repeat(2000), 'windows-1251'))]);
    const files = {
      'utf8.txt': [Buffer.from(letter), 'This is UTF-8 text'],
      'already.txt': [Buffer.from(encode(letter, 'windows-1251')), 'This looks like text already in Windows-1251'],
      'picture.png': [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]), 'A file of its own format'],
      'koi8.txt': [Buffer.from(encode(letter, 'koi8-r')), 'This looks like KOI8-R text'],
      'note.txt': [Buffer.from(encode('Жду ответа. Прошу позвонить завтра.', 'windows-1251')), 'This looks like text already in Windows-1251'],
      'letter.866': [Buffer.from(encode(letter, 'ibm866')), null],
      'half.txt': [half, 'From about 100 KB on, this looks like Windows-1251 text: that part is not DOS text.'],
    };
    for (const [name, [bytes]] of Object.entries(files)) writeFileSync(join(work, name), bytes);
    const page = await visit(browser, url());
    await page.setFiles('#files', Object.keys(files).map((name) => join(work, name)));
    await rowCount(page, 7);
    const rows = await rowTexts(page);
    for (const row of rows) {
      const start = files[row.name][1];
      if (start === null) assert.equal(row.warning, null, row.name);
      else assert.ok(row.warning?.startsWith(start), `${row.name}: ${row.warning}`);
    }
    // The five not DOS text come back as they were, under their own names; the rest converted.
    assert.deepEqual(Object.fromEntries(rows.map((row) => [row.name, row.link])), {
      'utf8.txt': 'utf8.txt', 'already.txt': 'already.txt', 'picture.png': 'picture.png', 'koi8.txt': 'koi8.txt',
      'note.txt': 'note.txt', 'letter.866': 'letter.1251', 'half.txt': 'half-1251.txt' });
    for (let index = 0; index < rows.length; ++index) {
      if (rows[index].name !== rows[index].link) continue;
      const got = await page.download('a.download', index);
      assert.ok(readDownload(got).equals(files[got.name][0]), `${got.name} as it was`);
    }
    const markBeforeLink = await page.evaluate(() => [...document.querySelectorAll('.warning-mark')].every(
      (mark) => mark.compareDocumentPosition(mark.parentElement.querySelector('a.download')) & Node.DOCUMENT_POSITION_FOLLOWING));
    assert.ok(markBeforeLink, 'the warning\'s mark comes before the download link');
    await compareWithTranscript(page, t, {});
    // The user who knows better: the row converts in its place.
    const already = rows.findIndex((row) => row.name === 'already.txt');
    await page.evaluate((index) => document.querySelectorAll('.result')[index].querySelector('button.convert-anyway').click(), already);
    await page.waitFor((index) => document.querySelectorAll('.result')[index].querySelector('a.download')?.download === 'already-1251.txt', already);
    const after = (await rowTexts(page))[already];
    assert.deepEqual([after.name, after.status, after.warning], ['already.txt', `Converted, ${files['already.txt'][0].length} bytes`, null]);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.result').length), 7, 'in its place, not a row more');
    await page.close();
  });

  test(`${browserName} ${where}: Russian under ru-RU, English under en-US, and the switch`, async () => {
    const russian = await launch(browserName, 'ru-RU');
    try {
      const page = await russian.open(url());
      const state = () => page.evaluate(() => [document.documentElement.lang, document.querySelector('h1').textContent,
                                                document.querySelector('#languages button').textContent]);
      assert.deepEqual(await state(), ['ru', 'Перекодировка файлов DOS в\u00a0Windows-1251', 'In English']);
      await page.setFiles('#files', [join(work, 'report.866')]);
      await rowCount(page, 1);
      // Whatever its class says, what the page hides takes no room: "Save into a folder…" where
      // the browser has no folder picker, the line of "Download all" for one file.
      assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('[hidden]')]
        .filter((element) => element.getClientRects().length > 0).map((element) => element.id || element.className)), []);
      assert.equal((await rowTexts(page))[0].status, 'Готово, 1,45 КБ');
      await page.evaluate(() => document.querySelector('#languages button').click());
      assert.deepEqual(await state(), ['en', 'DOS Cyrillic files to Windows-1251', 'По-русски']);
      await page.waitFor(() => document.querySelector('.result .status').textContent === 'Converted, 1.45 KB', undefined, 5000);
      const storageWorks = await page.evaluate(() => {
        try {
          localStorage.setItem('probe', '1');
          localStorage.removeItem('probe');
          return true;
        } catch {
          return false;
        }
      });
      if (storageWorks) {
        await page.reload();
        assert.equal(await page.evaluate(() => document.documentElement.lang), 'en', 'the choice is remembered');
      }
      await page.close();
    } finally {
      await russian.close();
    }
    const page = await browser.open(url());
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    await page.close();
  });

  // 7-Zip's reader: loaded only when such an archive comes, and run in a worker made from its
  // own text, which starts from a folder as from a server.
  test(`${browserName} ${where}: RAR, LZH, CAB and 7z archives open as folders, read by 7-Zip in a worker`, async (t) => {
    const fixture = (name) => readFileSync(new URL(`archives/${name}`, import.meta.url));
    const damaged = fixture('stored.rar');
    damaged[damaged.indexOf(Buffer.from(readerMembers['stored.rar']['ПИСЬМА/ПРИКАЗ.TXT'])) + 100] ^= 0x20;
    const files = {
      'ПИСЬМА.RAR': fixture('stored.rar'), 'ПРИКАЗ.LZH': fixture('level1.lzh'), 'ОПИСЬ.CAB': fixture('mszip.cab'),
      'ПРИКАЗЫ.7Z': fixture('lzma.7z'), 'ПОВРЕЖДЁН.RAR': damaged,
      ...Object.fromEntries([1, 2, 3].map((part) => [`ТОМ.part${part}.rar`,
        fixture(`libarchive/test_rar_multivolume_single_file.part${part}.rar`)])),
      'УСТАНОВКА.EXE': fixture('libarchive/test_read_format_rar_sfx.exe'),
    };
    const folder = join(work, 'reader-archives');
    mkdirSync(folder, { recursive: true });
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, name), bytes);
    const page = await visit(browser, url());
    assert.equal(await page.evaluate(() => typeof window.archiveReaderMain), 'undefined', 'not loaded before it is needed');
    await page.evaluate(() => {
      window.readyWorkers = 0;
      const PageWorker = window.Worker;
      window.Worker = class extends PageWorker {
        constructor(...given) {
          super(...given);
          this.addEventListener('message', ({ data }) => { window.readyWorkers += Number(data?.ready === true); });
        }
      };
    });
    await page.setFiles('#files', Object.keys(files).map((name) => join(folder, name)));
    await rowCount(page, 6 + 3 + 1 + 2 + 2 + 3 + 1 + 3);
    assert.equal(await page.evaluate(() => typeof window.archiveReaderMain), 'function');
    assert.equal(await page.evaluate(() => window.readyWorkers), 7, 'each archive read in a worker of its own');
    const statuses = Object.fromEntries((await rowTexts(page)).map((row) => [row.name, row.status]));
    assert.equal(statuses['ПИСЬМА.RAR'], 'A RAR archive: its 3 files are in the list, under ПИСЬМА/.');
    assert.equal(statuses['ТОМ.part1.rar'], 'A RAR archive of 3 volumes: its file is in the list, under ТОМ/.');
    assert.equal(statuses['ПОВРЕЖДЁН/ПИСЬМА/ПРИКАЗ.TXT'], 'Damaged: its checksum does not match.');
    const converted = (archive, members) => Object.fromEntries(Object.entries(members).filter(([, bytes]) => bytes)
      .map(([path, bytes]) => [`${archive}/${path.replace(/\.TXT$/, '-1251.TXT')}`, sha256(convert(bytes))]));
    const { 'ПИСЬМА/ПРИКАЗ.TXT': lost, ...intact } = readerMembers['stored.rar'];
    const zip = zipContents(await downloadAll(page));
    const expected = {
      ...converted('ПИСЬМА', readerMembers['stored.rar']), ...converted('ПРИКАЗ', readerMembers['level1.lzh']),
      ...converted('ОПИСЬ', readerMembers['mszip.cab']), ...converted('ПРИКАЗЫ', readerMembers['lzma.7z']),
      ...converted('ПОВРЕЖДЁН', intact),
    };
    for (const [path, hash] of Object.entries(expected)) assert.equal(zip[path], hash, path);
    assert.ok(lost);
    assert.ok(Object.keys(zip).some((path) => path.startsWith('ТОМ/')), 'the member across three volumes');
    assert.ok(Object.keys(zip).some((path) => path.startsWith('УСТАНОВКА/')), 'the RAR after a program');
    await compareWithTranscript(page, t, { zip });
    await page.close();
  });

  // Where a browser's policy refuses the worker, the reader runs in the page, which it holds
  // still while it unpacks: a small archive is read so, a large one refused with the way on.
  test(`${browserName} ${where}: where no worker starts, a small RAR is read in the page and a large one refused`, async (t) => {
    const folder = join(work, 'reader-in-page');
    mkdirSync(folder, { recursive: true });
    const large = Buffer.alloc(17 << 20, Buffer.from(dosLetter));
    writeFileSync(join(folder, 'ПИСЬМА.RAR'), readFileSync(new URL('archives/stored.rar', import.meta.url)));
    writeFileSync(join(folder, 'БОЛЬШОЙ.RAR'), storedRar({ 'БОЛЬШОЙ.TXT': large }));
    const page = await visit(browser, url());
    await page.evaluate(() => {
      window.Worker = class {
        constructor() {
          throw new DOMException('refused', 'SecurityError');
        }
      };
    });
    await page.setFiles('#files', ['ПИСЬМА.RAR', 'БОЛЬШОЙ.RAR'].map((name) => join(folder, name)));
    await rowCount(page, 2 + 3);
    const statuses = Object.fromEntries((await rowTexts(page)).map((row) => [row.name, row.status]));
    assert.equal(statuses['ПИСЬМА.RAR'], 'A RAR archive: its 3 files are in the list, under ПИСЬМА/.');
    assert.match(statuses['БОЛЬШОЙ.RAR'], /^This browser starts no worker for the page here/);
    await compareWithTranscript(page, t, {});
    await page.close();
  });

  if (!chromium) continue;

  test(`${browserName} ${where}: a folder tree through the folder input`, folders, async (t) => {
    const tree = join(work, `tree-${where.length}`, 'АРХИВ');
    mkdirSync(join(tree, 'sub', 'CON'), { recursive: true });
    writeFileSync(join(tree, 'ОТЧЁТ.866'), fixtures['report.866']);
    writeFileSync(join(tree, 'sub', 'письмо.txt'), Buffer.from([0x8f, 0xe0]));
    writeFileSync(join(tree, 'sub', 'CON', 'пусто.txt'), Buffer.alloc(0));
    writeFileSync(join(tree, 'a-big.866'), fixtures['big.866']);
    // Gone once the page has its size, before it reads a byte: the translation, which every
    // conversion waits for, is held back until then.
    writeFileSync(join(tree, 'b-gone.866'), Buffer.from([0x8f]));
    const page = await browser.open(url());
    await page.page.addInitScript(() => {
      const instantiate = WebAssembly.instantiate;
      const released = new Promise((resolve) => {
        window.releaseTranslation = resolve;
      });
      WebAssembly.instantiate = async (...arguments_) => {
        await released;
        return instantiate(...arguments_);
      };
    });
    await page.page.reload();
    await recordAnnouncements(page);
    await page.page.setInputFiles('#folder', tree);
    await page.waitFor(() => document.querySelectorAll('.result').length === 5);
    unlinkSync(join(tree, 'b-gone.866'));
    await page.evaluate(() => window.releaseTranslation());
    await rowCount(page, 5);
    const rows = await rowTexts(page);
    assert.deepEqual(rows.map((row) => row.name), ['АРХИВ/a-big.866', 'АРХИВ/b-gone.866', 'АРХИВ/sub/CON/пусто.txt',
                                                   'АРХИВ/sub/письмо.txt', 'АРХИВ/ОТЧЁТ.866']);
    assert.match(rows[1].status, /^Could not read the file: /);
    assert.equal(rows[2].status, 'Converted: the file is empty, and so is the result.');
    const zip = zipContents(await downloadAll(page));
    assert.deepEqual(zip, {
      'АРХИВ/a-big.1251': sha256(expected['big.1251']),
      'АРХИВ/sub/_CON/пусто-1251.txt': sha256(Buffer.alloc(0)),
      'АРХИВ/sub/письмо-1251.txt': sha256(Buffer.from([0xcf, 0xf0])),
      'АРХИВ/ОТЧЁТ.1251': sha256(expected['report.1251']),
    });
    await compareWithTranscript(page, t, { zip });
    await page.close();
  });

  test(`${browserName} ${where}: a folder tree dropped on the page`, folders, async (t) => {
    const tree = join(work, `dropped-${where.length}`, 'ПАПКА');
    mkdirSync(join(tree, 'внутри'), { recursive: true });
    writeFileSync(join(tree, 'a.866'), Buffer.from([0x8f]));
    writeFileSync(join(tree, 'внутри', 'b.866'), Buffer.from([0xe0]));
    const loose = join(tree, '..', 'c.866');
    writeFileSync(loose, Buffer.from([0xa0]));
    const page = await visit(browser, url());
    // A real drag from the desktop, with real files, as DevTools makes it, dropped on the
    // heading, beside the zone: a drop anywhere on the page adds what was dropped.
    const devtools = await page.page.context().newCDPSession(page.page);
    const box = await page.page.locator('h1').boundingBox();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const data = { items: [], files: [tree, loose], dragOperationsMask: 1 };
    const drop = async () => {
      for (const type of ['dragEnter', 'dragOver', 'drop']) await devtools.send('Input.dispatchDragEvent', { type, ...at, data });
    };
    await drop();
    await rowCount(page, 3);
    // A single download carries its folders in its name; the zip keeps them as folders.
    assert.deepEqual((await rowTexts(page)).map((row) => [row.name, row.link]).sort(),
                     [['c.866', 'c.1251'], ['ПАПКА/a.866', 'ПАПКА_a.1251'], ['ПАПКА/внутри/b.866', 'ПАПКА_внутри_b.1251']]);
    const zip = zipContents(await downloadAll(page));
    assert.deepEqual(Object.keys(zip).sort(), ['c.1251', 'ПАПКА/a.1251', 'ПАПКА/внутри/b.1251']);
    // Dropped again: one drop, one count of the files already there, whatever its items.
    await drop();
    await page.waitFor(() => !document.getElementById('list-notes').hidden);
    assert.equal(await page.evaluate(() => document.getElementById('list-notes').textContent),
                 '3 files were already in the list: not added again.');
    await compareWithTranscript(page, t, { zip });
    await page.close();
  });

  test(`${browserName} ${where}: a phone's width, a long name`, folders, async () => {
    const long = join(work, `${'ОЧЕНЬ_ДЛИННОЕ_ИМЯ_'.repeat(7)}.866`);
    writeFileSync(long, fixtures['report.866']);
    const page = await browser.open(url());
    await page.page.setViewportSize({ width: 320, height: 640 });
    await page.setFiles('#files', [long, join(work, 'report.866')]);
    await rowCount(page, 2);
    const widths = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    assert.ok(widths[0] <= widths[1], `the page scrolls sideways: ${widths}`);
    await page.close();
  });
}

if (chromium) {
  test('chromium from 127.0.0.1: a file removed from a dropped folder of 3,000 while it is listed fails alone, and the rest are listed', folders, async () => {
    const tree = join(work, 'dropped-3000', 'ПАПКА');
    for (let folder = 0; folder < 30; ++folder) {
      mkdirSync(join(tree, `${folder}`), { recursive: true });
      for (let file = 0; file < 100; ++file) writeFileSync(join(tree, `${folder}`, `${file}.866`), Buffer.from([0x8f]));
    }
    const removed = join(tree, '17', 'ЛИШНИЙ.866');
    unlinkSync(join(tree, '17', '50.866'));
    writeFileSync(removed, Buffer.from([0x8f]));
    const page = await visit(browser, server.url);
    // The walk of the folder (through its handles, which Chromium gives a drop) is held at one
    // file, which is then removed, as a user may while the page lists the folder.
    await page.evaluate(() => {
      let resume;
      window.walkResumed = new Promise((resolve) => { resume = resolve; });
      window.resumeWalk = resume;
      window.walkHeld = false;
      const hold = async (name) => {
        if (name !== 'ЛИШНИЙ.866') return;
        window.walkHeld = true;
        await window.walkResumed;
      };
      const { getFile } = FileSystemFileHandle.prototype;
      FileSystemFileHandle.prototype.getFile = async function () {
        await hold(this.name);
        return getFile.call(this);
      };
    });
    const devtools = await page.page.context().newCDPSession(page.page);
    const box = await page.page.locator('h1').boundingBox();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const data = { items: [], files: [tree], dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop']) await devtools.send('Input.dispatchDragEvent', { type, ...at, data });
    await page.waitFor(() => window.walkHeld);
    unlinkSync(removed);
    await page.evaluate(() => window.resumeWalk());
    await rowCount(page, 3000);
    const rows = await rowTexts(page);
    assert.equal(rows.length, 3000);
    const failed = rows.filter((row) => row.status !== 'Converted, 1 byte');
    assert.deepEqual(failed.map((row) => [row.name, row.status]),
                     [['ПАПКА/17/ЛИШНИЙ.866', 'Could not read the file: it was deleted or moved after it was chosen.']]);
    await page.close();
  });

  test('chromium from 127.0.0.1: files whose streams are not byte streams are read all the same', folders, async () => {
    const page = await browser.open(server.url);
    // As a browser would give them that has no byte streams for files.
    await page.page.addInitScript(() => {
      const stream = Blob.prototype.stream;
      Blob.prototype.stream = function () {
        return stream.call(this).pipeThrough(new TransformStream());
      };
    });
    await page.page.reload();
    await page.setFiles('#files', ['big.866', 'report.866'].map((name) => join(work, name)));
    await rowCount(page, 2);
    for (let index = 0; index < 2; ++index) {
      const got = await page.download('a.download', index);
      assert.ok(readDownload(got).equals(expected[got.name]), got.name);
    }
    assert.deepEqual(zipContents(await downloadAll(page)),
                     { 'big.1251': sha256(expected['big.1251']), 'report.1251': sha256(expected['report.1251']) });
    await page.close();
  });

  test('chromium from 127.0.0.1, in Tokyo: the zip opens in every reader with the right names and the files\' dates', folders, async () => {
    const tree = join(work, 'readers', 'ДОКУМЕНТЫ');
    mkdirSync(join(tree, 'Отчёты 1994'), { recursive: true });
    const letter = join(tree, 'ПИСЬМО.866');
    const report = join(tree, 'Отчёты 1994', 'квартал №1.txt');
    writeFileSync(letter, fixtures['report.866']);
    writeFileSync(report, Buffer.from([0x8f, 0xe0]));
    // An even second, which the zip's DOS fields hold exactly; and a date before 1980, which they
    // cannot hold at all.
    utimesSync(letter, new Date('1995-03-14T10:23:46Z'), new Date('1995-03-14T10:23:46Z'));
    utimesSync(report, new Date('1975-06-01T08:00:00Z'), new Date('1975-06-01T08:00:00Z'));
    // A DOS archive's letter, dated 1995-03-14 13:20:30 by the DOS clock that made it, and no
    // other time.
    writeFileSync(join(tree, 'АРХИВ.ZIP'), dosZip([{ name: dosName('ПИСЬМА\\ПИСЬМО1.TXT'), data: dosLetter }]).bytes);
    const tokyo = await launch('chromium', 'en-US', { timezone: 'Asia/Tokyo' }); // UTC+9, no summer time
    let zip;
    try {
      const page = await tokyo.open(server.url);
      await page.page.setInputFiles('#folder', tree);
      await rowCount(page, 4);
      zip = await downloadAll(page);
    } finally {
      await tokyo.close();
    }
    const want = { 'ДОКУМЕНТЫ/ПИСЬМО.1251': sha256(expected['report.1251']),
                   'ДОКУМЕНТЫ/Отчёты 1994/квартал №1-1251.txt': sha256(Buffer.from([0xcf, 0xf0])),
                   'ДОКУМЕНТЫ/АРХИВ/ПИСЬМА/ПИСЬМО1-1251.TXT': sha256(convert(dosLetter)) };
    assert.deepEqual(zipContents(zip), want, "Python's zipfile");
    // The DOS fields in Tokyo's time; a folder dated by its newest file; before 1980, 1980-01-01.
    const dates = spawnSync('python3', ['-c', `import json, sys, zipfile
print(json.dumps({i.filename: list(i.date_time) for i in zipfile.ZipFile(sys.argv[1]).infolist()}))`, zip], { encoding: 'utf8' });
    assert.deepEqual(JSON.parse(dates.stdout), {
      'ДОКУМЕНТЫ/': [1995, 3, 14, 19, 23, 46],
      'ДОКУМЕНТЫ/ПИСЬМО.1251': [1995, 3, 14, 19, 23, 46],
      'ДОКУМЕНТЫ/Отчёты 1994/': [1980, 1, 1, 0, 0, 0],
      'ДОКУМЕНТЫ/Отчёты 1994/квартал №1-1251.txt': [1980, 1, 1, 0, 0, 0],
      'ДОКУМЕНТЫ/АРХИВ/': [1995, 3, 14, 13, 20, 30],
      'ДОКУМЕНТЫ/АРХИВ/ПИСЬМА/': [1995, 3, 14, 13, 20, 30],
      'ДОКУМЕНТЫ/АРХИВ/ПИСЬМА/ПИСЬМО1-1251.TXT': [1995, 3, 14, 13, 20, 30],
    }, "Python's zipfile: ZipInfo.date_time");
    // Restored to the second, in UTC and in Tokyo alike: from the extended timestamp, as the
    // DOS fields would put them nine hours off, and before 1980 as they cannot hold it. The
    // archive's letter, which has only its DOS fields, by the reader's own clock.
    const restored = (zone) => ({
      'ДОКУМЕНТЫ': '1995-03-14T10:23:46.000Z',
      'ДОКУМЕНТЫ/ПИСЬМО.1251': '1995-03-14T10:23:46.000Z',
      'ДОКУМЕНТЫ/Отчёты 1994': '1975-06-01T08:00:00.000Z',
      'ДОКУМЕНТЫ/Отчёты 1994/квартал №1-1251.txt': '1975-06-01T08:00:00.000Z',
      'ДОКУМЕНТЫ/АРХИВ/ПИСЬМА/ПИСЬМО1-1251.TXT': zone === 'UTC' ? '1995-03-14T13:20:30.000Z' : '1995-03-14T04:20:30.000Z',
    });
    const readers = {
      unzip: (into) => [['unzip', '-tq', zip], ['unzip', '-q', zip, '-d', into]],
      '7-Zip': (into) => [['7z', 't', zip], ['7z', 'x', `-o${into}`, zip]],
      bsdtar: (into) => [['bsdtar', '-tf', zip], ['bsdtar', '-xf', zip, '-C', into]],
    };
    // Unpacked by a user who is not root, as the users are (65534 where the tests run as root),
    // the folders must open for everyone and the files read: a reader gives them the zip's modes.
    const asRoot = process.getuid() === 0;
    const shared = mkdtempSync(join(tmpdir(), 'page-zip-readers-'));
    chmodSync(shared, 0o755);
    copyFileSync(zip, join(shared, 'converted-1251.zip'));
    zip = join(shared, 'converted-1251.zip');
    chmodSync(zip, 0o644);
    const modes = { 'ДОКУМЕНТЫ': 0o755, 'ДОКУМЕНТЫ/ПИСЬМО.1251': 0o644, 'ДОКУМЕНТЫ/Отчёты 1994': 0o755,
                    'ДОКУМЕНТЫ/Отчёты 1994/квартал №1-1251.txt': 0o644 };
    try {
      for (const [reader, commands] of Object.entries(readers)) for (const zone of ['UTC', 'Asia/Tokyo']) {
        const into = mkdtempSync(join(shared, 'unpacked-'));
        chmodSync(into, 0o777);
        for (const [command, ...arguments_] of commands(into)) {
          const result = spawnSync(command, arguments_, { encoding: 'utf8', env: { ...process.env, LC_ALL: 'C.UTF-8', TZ: zone },
                                                         ...(asRoot ? { uid: 65534, gid: 65534 } : {}) });
          assert.equal(result.status, 0, `${reader}: ${result.stderr}${result.stdout}`);
        }
        assert.deepEqual(folderContents(into), want, reader);
        const times = Object.fromEntries(Object.keys(restored(zone)).map((path) => [path, statSync(join(into, path)).mtime.toISOString()]));
        assert.deepEqual(times, restored(zone), `${reader} in ${zone}: the dates restored`);
        const found = Object.fromEntries(Object.keys(modes).map((path) => [path, statSync(join(into, path)).mode & 0o777]));
        assert.deepEqual(found, modes, `${reader}: the modes restored`);
      }
    } finally {
      rmSync(shared, { recursive: true, force: true });
    }
  });

  test('chromium from 127.0.0.1: "Save into a folder", with the picker answered by a private folder', folders, async (t) => {
    const page = await browser.open(server.url);
    await saveIntoPrivateFolder(page, 'picked');
    await recordAnnouncements(page);
    // The large file takes several slices, written through the folder's own writable stream.
    await page.setFiles('#files', ['big.866', 'report.866', 'empty.txt'].map((name) => join(work, name)));
    await rowCount(page, 3);
    const rows = await rowTexts(page);
    assert.deepEqual(rows.map((row) => [row.status, row.link]), [
      ['Saved as big.1251, 24 MB', null], ['Saved as empty-1251.txt, 0 bytes', null], ['Saved as report.1251, 1.45 KB', null]]);
    await page.evaluate(() => document.getElementById('download-all').click());
    await page.waitFor(() => !document.getElementById('zip-message').hidden);
    const savedBytes = await privateFolderFiles(page, 'picked');
    assert.deepEqual(Object.keys(savedBytes).sort(), ['big.1251', 'converted-1251.zip', 'empty-1251.txt', 'report.1251']);
    for (const name of ['big.1251', 'report.1251']) assert.ok(savedBytes[name].equals(expected[name]), name);
    const zip = join(work, 'saved.zip');
    writeFileSync(zip, savedBytes['converted-1251.zip']);
    const inZip = zipContents(zip);
    assert.deepEqual(inZip, { 'big.1251': sha256(expected['big.1251']), 'empty-1251.txt': sha256(Buffer.alloc(0)),
                              'report.1251': sha256(expected['report.1251']) });
    // The zip's own bytes hold the time it was made.
    delete savedBytes['converted-1251.zip'];
    await compareWithTranscript(page, t, { files: savedBytes, zip: inZip });
    await page.close();
  });

  test('chromium from 127.0.0.1: "Save into a folder": a name taken since the folder was read, or in other letters, is passed over', folders, async () => {
    const folder = join(work, 'taken-since');
    mkdirSync(folder, { recursive: true });
    for (const name of ['a.866', 'report.866', 'отчёт.866']) writeFileSync(join(folder, name), dosLetter);
    const page = await browser.open(server.url);
    await saveIntoPrivateFolder(page, 'picked-taken-since');
    // Made there before: in capitals, as DOS programs wrote names.
    await writePrivateFolder(page, 'picked-taken-since', { 'ОТЧЁТ.1251': Buffer.from('earlier') });
    await page.setFiles('#files', [join(folder, 'a.866')]);
    await rowCount(page, 1);
    // Written by another program once the page has read the folder.
    await writePrivateFolder(page, 'picked-taken-since', { 'report.1251': Buffer.from('another program') });
    await page.setFiles('#files', ['report.866', 'отчёт.866'].map((name) => join(folder, name)));
    await rowCount(page, 3);
    assert.deepEqual((await rowTexts(page)).map((row) => row.status),
                     ['Saved as a.1251, 57 bytes', 'Saved as report-2.1251, 57 bytes', 'Saved as отчёт-2.1251, 57 bytes']);
    const saved = await privateFolderFiles(page, 'picked-taken-since');
    assert.deepEqual(Object.fromEntries(Object.entries(saved).map(([name, bytes]) => [name, bytes.equals(convert(dosLetter)) ? 'converted' : String(bytes)])),
                     { 'a.1251': 'converted', 'report.1251': 'another program', 'report-2.1251': 'converted', 'ОТЧЁТ.1251': 'earlier',
                       'отчёт-2.1251': 'converted' });
    await page.close();
  });

  test('chromium from 127.0.0.1: "Save into a folder" with an archive whose names lead out of it: nothing written outside the folder', folders, async () => {
    const folder = join(work, 'leading-out');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'ВЫХОД.ZIP'), dosZip([
      { name: dosName('..\\..\\ВНЕ.TXT'), data: dosLetter },
      { name: dosName('C:\\DOS\\ДИСК.TXT'), data: dosLetter },
      { name: dosName('\\КОРЕНЬ.TXT'), data: dosLetter },
    ]).bytes);
    const page = await browser.open(server.url);
    await saveIntoPrivateFolder(page, 'picked-for-archive');
    await page.setFiles('#files', [join(folder, 'ВЫХОД.ZIP')]);
    await rowCount(page, 4);
    const saved = await privateFolderFiles(page, 'picked-for-archive');
    assert.deepEqual(Object.keys(saved).sort(), ['ВЫХОД/DOS/ДИСК-1251.TXT', 'ВЫХОД/ВНЕ-1251.TXT', 'ВЫХОД/КОРЕНЬ-1251.TXT']);
    for (const bytes of Object.values(saved)) assert.ok(bytes.equals(convert(dosLetter)));
    // Beside the chosen folder, the origin's storage holds only the page's own scratch folder.
    const root = await page.evaluate(async () => {
      const names = [];
      for await (const name of (await navigator.storage.getDirectory()).keys()) names.push(name);
      return names.filter((name) => !name.startsWith('picked'));
    });
    assert.deepEqual(root.filter((name) => name !== 'cp866to1251-results'), []);
    await page.close();
  });

  test('chromium from 127.0.0.1: "Save into a folder" into the inputs\' folder, which holds earlier results: nothing written over', folders, async (t) => {
    const page = await browser.open(server.url);
    // The inputs themselves, an earlier visit's results (one in another case) and its zip.
    const before = { 'report.866': fixtures['report.866'], 'report.1251': Buffer.from('earlier'),
                     'REPORT-2.1251': Buffer.from('earlier, 2'), 'converted-1251.zip': Buffer.from('PK'), 'empty.txt': Buffer.alloc(0) };
    await writePrivateFolder(page, 'inputs', before);
    await saveIntoPrivateFolder(page, 'inputs');
    await recordAnnouncements(page);
    await page.setFiles('#files', ['report.866', 'empty.txt'].map((name) => join(work, name)));
    await rowCount(page, 2);
    assert.deepEqual((await rowTexts(page)).map((row) => row.status),
                     ['Saved as empty-1251.txt, 0 bytes', 'Saved as report-3.1251, 1.45 KB']);
    await page.evaluate(() => document.getElementById('download-all').click());
    await page.waitFor(() => !document.getElementById('zip-message').hidden);
    assert.equal(await page.evaluate(() => document.getElementById('zip-message').textContent), 'Saved all as converted-1251-2.zip.');
    const saved = await privateFolderFiles(page, 'inputs');
    for (const [name, bytes] of Object.entries(before)) assert.ok(saved[name].equals(bytes), `${name} keeps its bytes`);
    assert.deepEqual(Object.keys(saved).sort(), [...Object.keys(before), 'converted-1251-2.zip', 'empty-1251.txt', 'report-3.1251'].sort(),
                     'nothing else written there');
    assert.ok(saved['report-3.1251'].equals(expected['report.1251']));
    await compareWithTranscript(page, t, {});
    await page.close();
  });

  test('chromium from 127.0.0.1: "Save into a folder" with a subfolder\'s earlier result, twice over a Clear; a zip that fails there says the files are saved', folders, async () => {
    const tree = join(work, 'saved-twice', 'Папка');
    mkdirSync(tree, { recursive: true });
    writeFileSync(join(tree, 'report.866'), fixtures['report.866']);
    writeFileSync(join(tree, 'empty.txt'), '');
    const page = await browser.open(server.url);
    await writePrivateFolder(page, 'saved-twice', { 'Папка/report.1251': Buffer.from('earlier') });
    await saveIntoPrivateFolder(page, 'saved-twice');
    const statuses = async () => (await rowTexts(page)).map((row) => [row.name, row.status]);
    await page.setFiles('#folder', [tree]);
    await rowCount(page, 2);
    assert.deepEqual(await statuses(), [['Папка/empty.txt', 'Saved as Папка/empty-1251.txt, 0 bytes'],
                                        ['Папка/report.866', 'Saved as Папка/report-2.1251, 1.45 KB']]);
    await page.evaluate(() => document.getElementById('clear').click());
    await page.setFiles('#folder', [tree]);
    await rowCount(page, 2);
    assert.deepEqual(await statuses(), [['Папка/empty.txt', 'Saved as Папка/empty-1251-2.txt, 0 bytes'],
                                        ['Папка/report.866', 'Saved as Папка/report-3.1251, 1.45 KB']]);
    // The zip's writes fail part-way, as on a full disk.
    await page.evaluate(() => {
      const createWritable = FileSystemFileHandle.prototype.createWritable;
      FileSystemFileHandle.prototype.createWritable = async function (...arguments_) {
        const writable = await createWritable.apply(this, arguments_);
        if (this.name.endsWith('.zip')) writable.write = () => Promise.reject(new DOMException('injected', 'InvalidStateError'));
        return writable;
      };
      document.getElementById('download-all').click();
    });
    await page.waitFor(() => !document.getElementById('zip-message').hidden);
    assert.equal(await page.evaluate(() => document.getElementById('zip-message').textContent),
                 'The .zip could not be saved. Each converted file is saved in the folder all the same.');
    // And again, where the zip cannot even be opened for writing.
    await page.evaluate(() => {
      FileSystemFileHandle.prototype.createWritable = async function () {
        throw new DOMException('injected', 'InvalidStateError');
      };
      document.getElementById('zip-message').hidden = true;
      document.getElementById('download-all').click();
    });
    await page.waitFor(() => !document.getElementById('zip-message').hidden);
    const saved = await privateFolderFiles(page, 'saved-twice');
    assert.deepEqual(Object.keys(saved).sort(), ['Папка/empty-1251-2.txt', 'Папка/empty-1251.txt', 'Папка/report-2.1251',
                                                 'Папка/report-3.1251', 'Папка/report.1251'], 'no zip left behind, whole or empty');
    assert.equal(saved['Папка/report.1251'].toString(), 'earlier');
    for (const name of ['Папка/report-2.1251', 'Папка/report-3.1251']) assert.ok(saved[name].equals(expected['report.1251']), name);
    await page.close();
  });
}

// Each entry's DOS date and time, and whether it carries an extended time, as Python reads them.
function zipTimes(path) {
  const result = spawnSync('python3', ['-c', `import json, sys, zipfile
print(json.dumps({i.filename: [list(i.date_time), b'UT' in i.extra] for i in zipfile.ZipFile(sys.argv[1]).infolist()}))`, path],
  { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  return JSON.parse(result.stdout);
}

test(`${browserName} from 127.0.0.1: a DOS archive converts as a folder: its CP866 names, its members' bytes and DOS dates; chosen again, nothing twice`, async (t) => {
  const folder = join(work, 'dos-archive');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'АРХИВ.ZIP'), dosArchive);
  writeFileSync(join(folder, 'письмо.866'), dosLetter);
  const chosen = ['АРХИВ.ZIP', 'письмо.866'].map((name) => join(folder, name));
  const page = await visit(browser, server.url);
  await page.setFiles('#files', chosen);
  await rowCount(page, 10);
  const rows = await rowTexts(page);
  assert.deepEqual(rows.map((row) => row.name), ['АРХИВ.ZIP', 'письмо.866', 'АРХИВ/ПИСЬМА/ПИСЬМО1.TXT', 'АРХИВ/ПИСЬМА/ПИСЬМО2.TXT',
                                                 'АРХИВ/Отчёт.txt', 'АРХИВ/Новое/заметка.txt', 'АРХИВ/AUTOEXEC.BAT', 'АРХИВ/ВНУТРИ.ZIP',
                                                 'АРХИВ/СКАН.JPG', 'АРХИВ/ПРИКАЗ.TXT']);
  assert.equal(rows[0].link, null, 'the archive itself is not converted');
  const zipPath = await downloadAll(page);
  assert.deepEqual(zipContents(zipPath), { ...dosArchiveResults, 'письмо.1251': sha256(convert(dosLetter)) });
  // The DOS fields as the archive holds them, with no extended time made up from the browser's
  // time zone; its folders as entries.
  const times = zipTimes(zipPath);
  for (const name of ['АРХИВ/', 'АРХИВ/ПИСЬМА/', 'АРХИВ/ПИСЬМА/ПИСЬМО1-1251.TXT', 'АРХИВ/ВНУТРИ.ZIP'])
    assert.deepEqual(times[name], [[1995, 3, 14, 13, 20, 30], false], name);
  assert.equal(times['письмо.1251'][1], true, 'a loose file keeps its extended time');
  // One archive in, one archive out: its own zip, under its own folders and dates.
  const own = await page.download('button.archive-download');
  assert.equal(own.name, 'АРХИВ-1251.ZIP');
  const ownPath = join(work, 'own-archive.zip');
  writeFileSync(ownPath, readDownload(own));
  assert.deepEqual(zipContents(ownPath), Object.fromEntries(Object.entries(dosArchiveResults)
    .map(([name, hash]) => [name.replace(/^АРХИВ\//, ''), hash])));
  assert.deepEqual(zipTimes(ownPath)['ПИСЬМА/ПИСЬМО2-1251.TXT'], [[1995, 3, 14, 13, 20, 30], false]);
  await page.setFiles('#files', chosen);
  await page.waitFor(() => !document.getElementById('list-notes').hidden);
  assert.equal(await page.evaluate(() => document.querySelectorAll('.result').length), 10);
  await compareWithTranscript(page, t, { zip: zipContents(zipPath) });
  await page.close();
});

test(`${browserName} from 127.0.0.1: damaged archives give what can be read, and say what cannot; other archives are named`, async (t) => {
  const letters = ['ОДИН', 'ДВА', 'ТРИ'].map((name) => ({ name: dosName(`${name}.TXT`), data: dosLetter }));
  const cut = dosZip(letters);
  const overlapping = dosZip([letters[0], letters[1], { name: dosName('БОМБА.TXT'), data: dosLetter, declaredSize: 20 }]);
  // The second entry of the table points at the first's record, as zip bombs are built.
  new DataView(overlapping.bytes.buffer).setUint32(overlapping.directoryAt + 46 + letters[0].name.length + 42, 0, true);
  const lastPart = dosZip([letters[0]]).bytes;
  new DataView(lastPart.buffer).setUint16(lastPart.length - 22 + 4, 2, true);
  const ustar = new Uint8Array(1024);
  ustar.set(new TextEncoder().encode('ustar\u000000'), 257);
  const files = {
    'ОБРЫВ.ZIP': cut.bytes.subarray(0, cut.offsets[2] + 40),
    'ОГЛАВЛЕНИЕ.ZIP': dosZip(letters.map((letter, index) => ({ ...letter, descriptor: index === 1 ? 'unsigned' : 'signed' })),
                             { withoutDirectory: true }).bytes,
    'БОМБА.ZIP': overlapping.bytes,
    'ПЛОХИЕ.ZIP': dosZip([
      { name: dosName('СУММА.TXT'), data: dosLetter, crc: 0x12345678 },
      { name: dosName('ШИФР.TXT'), data: dosLetter, flags: 1 },
      { name: dosName('IMPLODE.TXT'), data: dosLetter, method: 6 },
      { name: dosName('BZIP2.TXT'), data: dosLetter, method: 12 },
    ]).bytes,
    'ЧАСТЬ3.ZIP': lastPart,
    'ЧАСТЬ1.ZIP': new Uint8Array([0x50, 0x4b, 0x07, 0x08, ...dosZip([letters[0]]).bytes]),
    'СЛОМАН.ZIP': new Uint8Array([0x50, 0x4b, 0x03, 0x04, ...new Uint8Array(20).fill(0x41)]),
    'АРХИВ.ARJ': new Uint8Array([0x60, 0xea, 0x26, 0x00, ...dosLetter]),
    'АРХИВ.RAR': new Uint8Array([...new TextEncoder().encode('Rar!\u001a\u0007\u0000'), ...dosLetter]),
    'АРХИВ.ZOO': new Uint8Array([...new TextEncoder().encode('ZOO 2.10 Archive.\u001a\u0000\u0000'), 0xdc, 0xa7, 0xc4, 0xfd,
      ...dosLetter]),
    'АРХИВ.TAR': ustar,
  };
  const folder = join(work, 'damaged-archives');
  mkdirSync(folder, { recursive: true });
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, name), bytes);
  const page = await visit(browser, server.url);
  await page.setFiles('#files', Object.keys(files).map((name) => join(folder, name)));
  await rowCount(page, Object.keys(files).length + 3 + 3 + 3 + 4);
  const statuses = Object.fromEntries((await rowTexts(page)).map((row) => [row.name, row.status]));
  assert.equal(statuses['ОБРЫВ/ДВА.TXT'], `Converted, ${dosLetter.length} bytes`);
  assert.equal(statuses['ОБРЫВ/ТРИ.TXT'], 'The archive ends before this file.');
  assert.equal(statuses['ОГЛАВЛЕНИЕ/ТРИ.TXT'], `Converted, ${dosLetter.length} bytes`);
  assert.match(statuses['БОМБА/ДВА.TXT'], /^Refused: its data overlaps/);
  assert.match(statuses['БОМБА/БОМБА.TXT'], /^Refused: it unpacks to more/);
  assert.equal(statuses['ПЛОХИЕ/СУММА.TXT'], 'Damaged: its checksum does not match.');
  assert.equal(statuses['ПЛОХИЕ/ШИФР.TXT'], 'Encrypted: the page cannot read it without its password.');
  assert.equal(statuses['ПЛОХИЕ/IMPLODE.TXT'], 'Compressed with Implode, an early PKZIP method the page cannot read.');
  // The last of three volumes, named as Info-ZIP names it; the first, named as PKZIP named every floppy's.
  assert.equal(statuses['ЧАСТЬ3.ZIP'], 'An archive on several floppies, without ЧАСТЬ3.Z01, ЧАСТЬ3.Z02 among the files chosen: ' +
               'choose all its volumes together.');
  assert.equal(statuses['ЧАСТЬ1.ZIP'], 'Part 1 of an archive split across floppies: join its parts first.');
  assert.match(statuses['СЛОМАН.ZIP'], /^A damaged ZIP archive/);
  assert.equal(statuses['АРХИВ.ARJ'], 'A damaged ARJ archive: none of its headers can be read.');
  assert.equal(statuses['АРХИВ.RAR'], 'A RAR archive, damaged: 7-Zip, which the page reads it with, cannot open it.');
  // Kept as it was, to be unpacked by what made it.
  assert.equal(statuses['АРХИВ.ZOO'], `A ZOO archive: kept as it was, ${files['АРХИВ.ZOO'].length} bytes`);
  const zip = zipContents(await downloadAll(page));
  assert.deepEqual(Object.keys(zip).sort(), ['АРХИВ.TAR', 'АРХИВ.ZOO', 'БОМБА/ОДИН-1251.TXT', 'ОБРЫВ/ДВА-1251.TXT',
    'ОБРЫВ/ОДИН-1251.TXT', 'ОГЛАВЛЕНИЕ/ДВА-1251.TXT', 'ОГЛАВЛЕНИЕ/ОДИН-1251.TXT', 'ОГЛАВЛЕНИЕ/ТРИ-1251.TXT']);
  for (const [name, hash] of Object.entries(zip)) assert.equal(hash, sha256(name in files ? files[name] : convert(dosLetter)), name);
  await compareWithTranscript(page, t, { zip });
  await page.close();
});

// ARJ archives as arj made them (arj_fixtures.mjs), read by the page's own reader in each
// browser: a set of floppy volumes chosen together, every method after a DOS program as in a
// self-extracting archive, a damaged header passed; and a self-extracting ZIP.
test(`${browserName} from 127.0.0.1: ARJ archives, their volumes chosen together, and self-extracting archives open as folders`, async (t) => {
  const fixture = (name) => readFileSync(new URL(`archives/${name}`, import.meta.url));
  const stub = Buffer.concat([Buffer.from('MZ'), Buffer.alloc(60), randomBytes(3000, 12)]);
  const damaged = fixture('methods.arj');
  damaged[damaged.indexOf(Buffer.from(encode('ПРИКАЗ1.TXT', 'ibm866'))) + 2] ^= 1;
  const files = {
    'ТОМА.ARJ': fixture('volumes.arj'), 'ТОМА.A01': fixture('volumes.a01'), 'ТОМА.A02': fixture('volumes.a02'),
    'ПРИКАЗЫ.EXE': Buffer.concat([stub, fixture('methods.arj')]),
    'ПИСЬМА.EXE': Buffer.concat([stub, dosZip([{ name: dosName('ПИСЬМО.TXT'), data: dosLetter }]).bytes]),
    'ПОВРЕЖДЁН.ARJ': damaged,
  };
  const folder = join(work, 'arj-archives');
  mkdirSync(folder, { recursive: true });
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, name), bytes);
  const page = await visit(browser, server.url);
  await page.setFiles('#files', Object.keys(files).map((name) => join(folder, name)));
  await rowCount(page, 4 + 10 + 2 + 9);
  const statuses = Object.fromEntries((await rowTexts(page)).map((row) => [row.name, row.status]));
  assert.equal(statuses['ТОМА.ARJ'], 'An ARJ archive of 3 volumes: its 3 files are in the list, under ТОМА/.');
  assert.equal(statuses['ПРИКАЗЫ.EXE'], 'An ARJ archive: its 9 files are in the list, under ПРИКАЗЫ/.');
  assert.equal(statuses['ПИСЬМА.EXE'], 'A ZIP archive: its file is in the list, under ПИСЬМА/.');
  // Every member is DOS text by its first bytes but ДАННЫЕ.BIN, which is kept as it was.
  const results = (folderName, members) => Object.fromEntries(Object.entries(members).map(([path, value]) => {
    const bytes = Array.isArray(value) ? value[0] : value;
    return path.endsWith('.BIN') ? [`${folderName}/${path}`, sha256(bytes)]
      : [`${folderName}/${path.replace(/\.TXT$/, '-1251.TXT')}`, sha256(convert(bytes))];
  }));
  const { 'ПРИКАЗ1.TXT': lost, ...passed } = methodMembers;
  const expected = {
    ...results('ТОМА', volumeMembers), ...results('ПРИКАЗЫ', methodMembers), ...results('ПОВРЕЖДЁН', passed),
    'ПИСЬМА/ПИСЬМО-1251.TXT': sha256(convert(dosLetter)),
  };
  const zip = zipContents(await downloadAll(page));
  assert.deepEqual(zip, expected);
  await compareWithTranscript(page, t, { zip });
  await page.close();
});

// Ten thousand letters in a hundred folders, as an archive of DOS letters is (the bench times
// them): every one arrives, each single download's name is unique with its folder in it, and
// the zip holds them all. Once per browser, and not for the mutation check.
test(`${browserName}: ten thousand files in a hundred folders all arrive, named apart, all in the zip`,
     { ...folders, skip: process.env.PAGE_TEST_ONE_ORIGIN !== undefined }, async () => {
  const tree = join(work, 'thousands', 'АРХИВ');
  const paths = [];
  for (let index = 0; index < 10000; ++index) {
    const folder = join(tree, `Папка ${Math.floor(index / 100)}`);
    if (index % 100 === 0) mkdirSync(folder, { recursive: true });
    paths.push(join(folder, `ПИСЬМО${index % 100}.TXT`));
    writeFileSync(paths.at(-1), Buffer.from([0x8f, 0xe0, 0x30 + (index % 10)]));
  }
  const page = await browser.open(server.url);
  if (chromium) await page.page.setInputFiles('#folder', tree);
  else await page.setFiles('#files', paths);
  await page.waitFor(() => document.querySelectorAll('.result.done').length === 10000, undefined, 600000);
  const links = await page.evaluate(() => [...document.querySelectorAll('a.download')].map((link) => link.download));
  assert.equal(new Set(links.map((link) => link.toLowerCase())).size, 10000, 'single names unique, whatever their case');
  if (chromium) assert.ok(links.includes('АРХИВ_Папка 5_ПИСЬМО4-1251.TXT'), 'a single name carries its folders');
  else assert.ok(links.includes('ПИСЬМО4-1251.TXT') && links.includes('ПИСЬМО4-1251-2.TXT'), 'files of one name told apart');
  const zip = zipContents(await downloadAll(page));
  assert.equal(Object.keys(zip).length, 10000);
  assert.equal(zip[chromium ? 'АРХИВ/Папка 5/ПИСЬМО4-1251.TXT' : 'ПИСЬМО4-1251.TXT'], sha256(Buffer.from([0xcf, 0xf0, 0x34])));
  await page.close();
});

test(`${browserName}: the summary of 150 files at once is announced once, when all are in the list; the zip holds them all; Clear stops the rest`, async () => {
  // Empty files convert at once: the first hundred are done before the rest are in the list.
  const folder = join(work, 'hundred-and-fifty');
  mkdirSync(folder);
  const paths = Array.from({ length: 150 }, (_, index) => join(folder, `${index}.txt`));
  for (const path of paths) writeFileSync(path, '');
  const page = await visit(browser, server.url);
  // One file first, so that the module and the store are ready and nothing waits but the list.
  writeFileSync(join(work, 'warm-up.txt'), '');
  await page.setFiles('#files', [join(work, 'warm-up.txt')]);
  await rowCount(page, 1);
  // "Download all" clicked the moment they are chosen, before any is in the list (Chromium,
  // whose driver hands over the download the page starts).
  const download = chromium ? page.page.waitForEvent('download') : null;
  await page.evaluate(() => document.getElementById('files').addEventListener('change', () => {
    document.getElementById('download-all').click();
  }, { once: true }));
  await page.setFiles('#files', paths);
  await rowCount(page, 151);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300))); // past the last drawing
  assert.deepEqual(await page.evaluate(() => window.announced.filter(Boolean)),
                   ['The file is converted.', '151 files: 151 converted.']);
  if (chromium) assert.equal(Object.keys(zipContents(await (await download).path())).length, 151);
  // Chosen again and cleared at once: none of them comes into the list after the Clear.
  await page.evaluate(() => document.getElementById('files').addEventListener('change', () => {
    document.getElementById('clear').click();
  }, { once: true }));
  await page.setFiles('#files', paths);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
  assert.equal(await page.evaluate(() => document.querySelectorAll('.result').length), 0);
  await page.close();
});

// Every member's name as the zip lists it, a name held twice listed twice; the files, not the
// folders.
function zipMembers(path) {
  const script = `import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(json.dumps([i.filename for i in z.infolist() if not i.is_dir()]))`;
  const result = spawnSync('python3', ['-c', script, path], { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  return JSON.parse(result.stdout).sort();
}

test(`${browserName}: Clear while files convert stops them at once and says so once; the next files are the only ones counted, led to and zipped, and a zip made again holds a file added since; a "Download all" the Clear cut short says nothing after it`, async () => {
  const folder = join(work, 'cleared');
  mkdirSync(folder);
  const large = ['1', '2', '3', '4'].map((number) => join(folder, `big-${number}.866`));
  for (const path of large) writeFileSync(path, fixtures['big.866']);
  const next = ['report.866', 'empty.txt', 'empty-2.txt'].map((name) => join(folder, name));
  writeFileSync(next[0], fixtures['report.866']);
  writeFileSync(next[1], '');
  writeFileSync(next[2], '');
  const page = await visit(browser, server.url);
  // Every byte read from a file's stream, counted.
  await page.evaluate(() => {
    window.bytesRead = 0;
    for (const reader of [ReadableStreamBYOBReader.prototype, ReadableStreamDefaultReader.prototype]) {
      const read = reader.read;
      reader.read = async function (...arguments_) {
        const result = await read.apply(this, arguments_);
        window.bytesRead += result.value?.byteLength ?? 0;
        return result;
      };
    }
  });
  await page.setFiles('#files', large);
  await page.waitFor(() => document.querySelector('.result[data-state="converting"]'));
  // "Download all" pressed while they convert, then Clear.
  const readBeforeClear = await page.evaluate(() => {
    document.getElementById('download-all').click();
    document.getElementById('clear').click();
    return window.bytesRead;
  });
  await page.setFiles('#files', next);
  await rowCount(page, 3);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300))); // past the last drawing
  const seen = await page.evaluate(() => ({
    read: window.bytesRead,
    rows: [...document.querySelectorAll('.result .file-name')].map((name) => name.textContent),
    summary: document.getElementById('summary').textContent,
    announced: window.announced.filter(Boolean),
    zipLines: ['zip-message', 'zip-contents'].filter((id) => !document.getElementById(id).hidden)
      .map((id) => document.getElementById(id).textContent),
  }));
  assert.deepEqual(seen.zipLines, [], 'no line about the zip of the cleared list');
  // A cleared file that went on converting would read its 24 MiB to the end; the one converting
  // stops within the slice it was reading, and the report is 1.45 KB.
  assert.ok(seen.read - readBeforeClear < (8 << 20) + 4096, `${seen.read - readBeforeClear} bytes read after the Clear`);
  assert.deepEqual(seen.rows.toSorted(), ['empty-2.txt', 'empty.txt', 'report.866'], 'no cleared row comes back');
  assert.deepEqual(seen.announced, ['Cancelled.', `${seen.summary}.`], 'the Clear said once, then the new list\'s summary');
  // The count of two rows leads to the first of them.
  const converted = await page.evaluate(() => [...document.querySelectorAll('.result.done')]
    .filter((row) => !row.querySelector('.mark')).map((row) => row.querySelector('.file-name').textContent));
  assert.equal(converted.length, 2, seen.summary);
  const focused = await page.evaluate(() => {
    document.querySelector('#summary button[data-count="converted"]').click();
    return document.activeElement.querySelector('.file-name')?.textContent;
  });
  assert.equal(focused, converted[0]);
  const first = zipMembers(await downloadAll(page));
  assert.deepEqual(first, ['empty-1251.txt', 'empty-2-1251.txt', 'report.1251']);
  assert.equal(await page.evaluate(() => document.getElementById('zip-contents').hidden), true, 'nothing left out');
  // One more file, then "Download all" again: a new zip, with it.
  writeFileSync(join(folder, 'later.866'), fixtures['report.866']);
  await page.setFiles('#files', [join(folder, 'later.866')]);
  await rowCount(page, 4);
  const second = zipMembers(await downloadAll(page));
  assert.deepEqual(second, ['empty-1251.txt', 'empty-2-1251.txt', 'later.1251', 'report.1251']);
  assert.equal(await page.evaluate(() => document.querySelectorAll('.result').length), 4, 'the page and its list still there');
  assert.deepEqual(page.watched.errors, [], 'no script error');
  await page.close();
});

// axe-core's own rules of accessibility, over the page with converted files, a warning, a
// failure and an opened preview, in both languages.
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

test(`${browserName}: no accessibility violation that axe-core finds, in English and in Russian`, async () => {
  for (const language of ['en-US', 'ru-RU']) {
    const browsing = await launch(browserName, language);
    try {
      const page = await browsing.open(server.url);
      writeFileSync(join(work, 'axe-gone.866'), Buffer.from([0x8f]));
      writeFileSync(join(work, 'axe-utf8.txt'), Buffer.from('Уважаемый Иван Петрович!'));
      await page.setFiles('#files', ['report.866', 'axe-utf8.txt', 'axe-gone.866'].map((name) => join(work, name)));
      unlinkSync(join(work, 'axe-gone.866'));
      await rowCount(page, 3);
      await page.evaluate(() => {
        for (const details of document.querySelectorAll('details')) details.open = true;
        document.querySelector('button.show-preview').click();
      });
      await page.evaluate(axeSource);
      const violations = await page.evaluate(async () => (await window.axe.run(document)).violations
        .map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`));
      assert.deepEqual(violations, [], language);
      await page.close();
    } finally {
      await browsing.close();
    }
  }
});

test(`${browserName}: screenshots of the page with the sample converted, at 360 and 1280 pixels, in English and in Russian`,
     { ...folders, skip: process.env.PAGE_TEST_ONE_ORIGIN !== undefined }, async () => {
  for (const language of ['en-US', 'ru-RU']) {
    const browsing = await launch(browserName, language);
    try {
      for (const width of chromium ? [360, 1280] : [1280]) {
        const page = await browsing.open(server.url);
        if (chromium) await page.page.setViewportSize({ width, height: 800 });
        await page.setFiles('#files', [join(work, 'report.866'), join(work, 'big.866'), join(work, 'empty.txt')]);
        await rowCount(page, 3);
        await page.evaluate(() => {
          const row = document.querySelectorAll('.result')[2];
          row.querySelector('details').open = true;
          row.querySelector('button.show-preview').click();
        });
        const path = join(screenshots, `page-${browserName}-${language.slice(0, 2)}-${width}.png`);
        await page.page.screenshot({ path, fullPage: true });
        await page.close();
      }
    } finally {
      await browsing.close();
    }
  }
});

endListing(() => rmSync(work, { recursive: true, force: true }));
