// The page installed like a program, where it is served: Chromium finds it installable, installs
// it over the DevTools protocol and opens DOS files with it from the desktop; once visited it
// converts with the server gone; a new version waits until the user reloads, and a conversion in
// progress finishes whole. From a folder and over plain http from another computer there is no
// manifest, no service worker and nothing in the console; Firefox, served, says nothing of
// installing.
// Usage: node page_install_test.mjs SITE_FOLDER EXAMPLES_FOLDER chromium|firefox
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';

import { chartTable } from './code_page_charts.mjs';
import { encode, sha256OfFile, writeNumberedLines } from './page_fixtures.mjs';
import { endListing, fileUrl, holdReading, launch, readDownload, scenario, serve, takeDownloads } from './page_harness.mjs';
import { compareTranscript, recordAnnouncements, transcriptOf } from './page_transcript.mjs';

const [site, examples, browserName = 'chromium'] = process.argv.slice(2);
const chromium = browserName === 'chromium';
const listing = process.env.PAGE_TEST_LIST === '1';
const table = chartTable();
const convert = (bytes) => Buffer.from(bytes.map((byte) => table[byte]));

const work = mkdtempSync(join(tmpdir(), 'page-install-'));
const report = readFileSync(join(examples, 'report.866'));
const letter = encode('Уважаемый Иван Петрович!\r\nВысылаю отчёт склада за март.\r\n', 'ibm866');
const order = encode('ПРИКАЗ № 17\r\nПо складу: принять остатки на 1 апреля.\r\n', 'ibm866');
for (const [name, bytes] of [['ОТЧЕТ.866', report], ['ПИСЬМО.TXT', letter], ['ПРИКАЗ.DOS', order]])
  writeFileSync(join(work, name), bytes);
const expected = {
  'ОТЧЕТ.1251': readFileSync(join(examples, 'report.1251')),
  'ПИСЬМО-1251.TXT': convert(letter),
  'ПРИКАЗ-1251.DOS': convert(order),
};
// What the manifest offers to open, as the issue of the page's install lists it.
const openedWith = { 'text/plain': ['.866', '.asc', '.doc', '.dos', '.lst', '.prn', '.txt'], 'application/zip': ['.zip'] };

// The site as a server would hold it, in a folder of the test's own: a new version is copied
// over it, as a host is updated. Another computer on the LAN is a name that Chromium resolves to
// this one, over plain http.
const lanName = 'office-server.example';
let browser;
before(async () => {
  if (listing) return;
  browser = await launch(browserName, 'en-US', { args: [`--host-resolver-rules=MAP ${lanName} 127.0.0.1`] });
});
after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

// A copy of the site, served; version: another label, in place of the built one, wherever the
// site shows or keeps it.
function hosted(name, version = null) {
  const folder = join(work, name);
  cpSync(site, folder, { recursive: true });
  if (version) relabel(folder, version);
  return folder;
}

function relabel(folder, version) {
  const label = /cp866to1251 (\S+) ·/.exec(readFileSync(join(site, 'index.html'), 'utf8'))[1];
  for (const file of ['index.html', 'service_worker.js']) {
    const path = join(folder, file);
    const text = readFileSync(path, 'utf8');
    assert.ok(text.includes(label), `${file} does not show the version ${label}`);
    writeFileSync(path, text.replaceAll(label, version));
  }
}

// A scenario's transcript is kept under its name, the browser's left aside.
const transcriptName = (name) => name.replace(/^\S+: /, '').replace(/[^\p{L}\p{N}]+/gu, '-').replace(/^-|-$/g, '');

// The page's worker has taken over the page and keeps its files.
const controlled = (page) => page.waitFor(() => navigator.serviceWorker.controller !== null, undefined, 30000);

// Served once, then with the server gone: a reload converts a letter, from the cache alone.
async function offlineOnceVisited(name) {
  const server = await serve(hosted(name));
  let page;
  try {
    page = await browser.open(server.url);
    await controlled(page);
  } finally {
    server.close();
  }
  await page.reload();
  await page.setFiles('#files', [join(work, 'ПИСЬМО.TXT')]);
  await done(page, 1);
  assert.ok(readDownload(await page.download('a.download')).equals(expected['ПИСЬМО-1251.TXT']));
  assert.deepEqual(page.watched.errors, []);
  return page;
}

const done = (page, count) => page.waitFor((count) => document.querySelectorAll('.result.done').length >= count, count);

// What a page shows where it may not be installed: no manifest, no worker, no line, and nothing
// in the console.
async function assertNotInstallable(page) {
  assert.deepEqual(await page.evaluate(async () => ({
    manifest: document.querySelectorAll('link[rel="manifest"]').length,
    workers: (await navigator.serviceWorker?.getRegistrations().catch(() => []))?.length ?? 0,
    line: document.getElementById('update-line').hidden,
  })), { manifest: 0, workers: 0, line: true });
  assert.deepEqual([...page.watched.errors, ...page.watched.warnings], []);
}

if (chromium) {
  scenario('Chromium: installable where served, installed with its file handlers, DOS files opened with it join one list', async (t) => {
    const server = await serve(hosted('installed'));
    try {
      const page = await browser.open(server.url);
      await controlled(page);
      const session = await page.page.context().newCDPSession(page.page);
      assert.deepEqual((await session.send('Page.getInstallabilityErrors')).installabilityErrors, []);
      const { errors, url: manifestUrl } = await session.send('Page.getAppManifest');
      assert.deepEqual(errors, []);
      assert.equal(manifestUrl, server.url.replace('index.html', 'manifest.webmanifest'));
      // Every icon is served, and a PNG's size is what the manifest says.
      const manifest = await (await fetch(manifestUrl)).json();
      assert.ok(manifest.icons.length >= 4);
      for (const { src, sizes, type } of manifest.icons) {
        const icon = await fetch(new URL(src, manifestUrl));
        assert.equal(icon.status, 200, src);
        const bytes = Buffer.from(await icon.arrayBuffer());
        if (type === 'image/png') assert.equal(`${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`, sizes, src);
      }
      assert.deepEqual(manifest.icons.map(({ sizes, purpose = 'any' }) => `${sizes} ${purpose}`).sort(),
                       ['192x192 any', '512x512 any', '512x512 maskable', 'any any']);
      const manifestId = server.url.replace('index.html', '');
      const desktop = await browser.context.browser().newBrowserCDPSession();
      await desktop.send('PWA.install', { manifestId, installUrlOrBundleUrl: server.url });
      const { fileHandlers } = await desktop.send('PWA.getOsAppState', { manifestId });
      assert.deepEqual(Object.fromEntries(fileHandlers.flatMap((handler) => handler.accepts)
        .map(({ mediaType, fileExtensions }) => [mediaType, fileExtensions.toSorted()])), openedWith);
      await page.close();

      // Two files opened together from the desktop, then one more with the page's window open.
      await desktop.send('PWA.launchFilesInApp', { manifestId, files: [join(work, 'ОТЧЕТ.866'), join(work, 'ПИСЬМО.TXT')] });
      const launched = await waitForWindow(() => browser.opened.find((opened) => !opened.page.isClosed() &&
                                                                       opened.page.url().startsWith(manifestId)));
      await done(launched, 2);
      await recordAnnouncements(launched);
      await desktop.send('PWA.launchFilesInApp', { manifestId, files: [join(work, 'ПРИКАЗ.DOS')] });
      const windows = () => browser.opened.filter((opened) => !opened.page.isClosed() && opened.page.url().startsWith(manifestId));
      await waitForWindow(async () => windows().length > 1 ||
        await launched.evaluate(() => document.querySelectorAll('.result.done').length === 3));
      assert.equal(windows().length, 1, 'the second launch opened another window');
      const got = await takeDownloads(launched);
      assert.deepEqual(Object.keys(got).sort(), Object.keys(expected).sort());
      for (const [name, bytes] of Object.entries(got)) assert.ok(bytes.equals(expected[name]), `${name} differs`);
      compareTranscript(transcriptName(t.name), browserName, await transcriptOf(launched, { files: got }));
      await launched.close();
    } finally {
      server.close();
    }
  });

  scenario('Chromium: offline once visited, a reload converts with the server gone', async () => {
    await (await offlineOnceVisited('offline')).close();
  });

  scenario('Chromium: from a folder and over plain http from another computer, no manifest, no worker, nothing in the console', async () => {
    const server = await serve(hosted('on-the-lan'));
    try {
      for (const url of [fileUrl(site), server.url.replace('127.0.0.1', lanName)]) {
        const page = await browser.open(url);
        await page.setFiles('#files', [join(work, 'ПИСЬМО.TXT')]);
        await done(page, 1);
        await assertNotInstallable(page);
        await page.close();
      }
    } finally {
      server.close();
    }
  });
}

// Waits for what found() gives; a launch's window, or what it shows.
async function waitForWindow(found, timeout = 30000) {
  for (const deadline = Date.now() + timeout; Date.now() < deadline; await new Promise((resolve) => setTimeout(resolve, 100))) {
    const value = await found();
    if (value) return value;
  }
  throw new Error('the launch showed nothing in a window of the page');
}

if (!chromium) {
  scenario('Firefox: served, no script error and no word of installing, offline once visited; from a folder, no worker and nothing in the console', async () => {
    let page = await offlineOnceVisited('served');
    assert.doesNotMatch(await page.evaluate(() => document.body.innerText), /instal/i);
    await page.close();
    page = await browser.open(fileUrl(site));
    await page.setFiles('#files', [join(work, 'ПИСЬМО.TXT')]);
    await done(page, 1);
    await assertNotInstallable(page);
    await page.close();
  });
}

// Version A converts a file of 256 MiB; meanwhile the host is given version B, and the browser
// looks for an update, as it does when the page is opened again. B installs and waits: the
// conversion finishes whole, then the line shows, and the user's reload runs B, whose worker has
// removed A's files.
if (chromium) {
  scenario('Chromium: a new version served while a file of 256 MiB converts waits for it, then for the reload', async (t) => {
    const folder = hosted('updated');
    const server = await serve(folder);
    const large = join(work, 'ОСТАТКИ.866');
    const reference = writeNumberedLines(large, 256 << 20, ' │ Остатки склада на конец квартала ─┼─ Ёё\r\n');
    try {
      const page = await browser.open(server.url);
      await controlled(page);
      const before = await page.evaluate(() => caches.keys());
      await recordAnnouncements(page);
      // The file is held part-way, its first slice converted, until B is ready.
      await holdReading(page);
      await page.setFiles('#files', [large]);
      await page.waitFor(() => window.readingHeld);
      cpSync(hosted('version-b', '9.9.9'), folder, { recursive: true });
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await page.waitFor(async () => (await navigator.serviceWorker.getRegistration()).waiting !== null);
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.ok(await page.evaluate(() => document.getElementById('update-line').hidden), 'the line shows while a file converts');
      // Still waiting, and the version in use still has its files.
      assert.deepEqual(await page.evaluate(async () => [(await navigator.serviceWorker.getRegistration()).waiting !== null,
                                                        (await caches.keys()).length]), [true, 2],
                       'the new version took over before the reload');
      await page.evaluate(() => window.resumeReading());
      await done(page, 1);
      await page.waitFor(() => !document.getElementById('update-line').hidden);
      const download = await page.download('a.download', 0, 300000);
      assert.equal(await sha256OfFile(download.path), reference, 'the converted file is not whole');
      rmSync(download.path);
      compareTranscript(transcriptName(t.name), browserName, await transcriptOf(page));
      // A second tab opened now runs the version in use, and is told of the one waiting at once.
      const second = await browser.open(server.url);
      await second.waitFor(() => !document.getElementById('update-line').hidden);
      assert.equal(await second.evaluate(() => document.getElementById('announcer').textContent),
                   await second.evaluate(() => document.querySelector('#update-line .update-text').textContent), 'said as it shows');
      await second.close();
      await Promise.all([page.page.waitForEvent('load'), page.evaluate(() => document.querySelector('#update-line button').click())]);
      assert.match(await page.evaluate(() => document.querySelector('footer').textContent), /cp866to1251 9\.9\.9 ·/);
      const kept = await page.evaluate(() => caches.keys());
      assert.equal(kept.length, 1);
      assert.notDeepEqual(kept, before);
      assert.match(kept[0], /^cp866to1251 9\.9\.9 /);
      assert.deepEqual(page.watched.errors, []);
      await page.close();
    } finally {
      server.close();
    }
  });
}

endListing(() => rmSync(work, { recursive: true, force: true }));
