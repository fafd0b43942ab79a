// What the page's tests and its bench share: a static server for the built page on 127.0.0.1,
// and the two browsers behind one small interface: headless Chromium through playwright-core,
// and Firefox ESR through puppeteer-core over WebDriver BiDi. Each opened page records every
// request it makes and every error it logs, and takes downloads as a user does, through the
// browser.
import { createReadStream, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test as nodeTest } from 'node:test';

import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';

// The parts a browser's scenarios are run in, each by a CTest test of its own (page/CMakeLists.txt
// passes the same list to the registration check). A scenario is in 'files' unless it says
// otherwise, so that none can be left out of both.
export const scenarioParts = ['files', 'folders'];
const only = process.env.PAGE_TEST_ONLY ? new RegExp(process.env.PAGE_TEST_ONLY) : null;
const listing = process.env.PAGE_TEST_LIST === '1';
const listed = [];

// A scenario of the page's tests: test(name, [{part}], fn). PAGE_PART runs those of one part;
// PAGE_TEST_ONLY, the mutation check's, those whose names it matches; PAGE_TEST_LIST=1 runs none
// and lists them all (endListing).
export function scenario(name, ...rest) {
  const fn = rest.at(-1);
  const { part = 'files', ...options } = rest.length > 1 ? rest[0] : {};
  if (!scenarioParts.includes(part)) throw new Error(`${name}: no CTest test runs the part ${part}`);
  if (listing) return void listed.push({ name, part });
  const chosen = process.env.PAGE_PART;
  if ((only && !only.test(name)) || (chosen && chosen !== part)) return nodeTest.skip(name, () => {});
  return nodeTest(name, options, fn);
}

// In listing mode, prints the scenarios as JSON, cleans up and ends before any browser starts.
export function endListing(cleanUp = () => {}) {
  if (!listing) return;
  console.log(JSON.stringify(listed));
  cleanUp();
  process.exit(0);
}

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
                '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.md': 'text/markdown; charset=utf-8' };
const asRoot = process.getuid?.() === 0;

// Serves the files of folder, and nothing outside it.
export async function serve(folder) {
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(folder, path === '/' ? 'index.html' : path);
    try {
      if (!file.startsWith(folder) || !(await stat(file)).isFile()) throw new Error('not a file');
      response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
      createReadStream(file).pipe(response);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/index.html`,
    port: server.address().port,
    // Gone at once, as a server that is down: the browser's open connections too.
    close() {
      server.close();
      server.closeAllConnections();
    },
  };
}

export function fileUrl(folder) {
  return pathToFileURL(join(folder, 'index.html')).href;
}

const sleep = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// Goes to url, recording from the start every request the page makes, every error it logs, and
// its warnings: where it says what a browser's error was, which is no script error.
async function watchedVisit(page, url) {
  const watched = watch(page);
  await page.goto(url);
  return watched;
}

function watch(page) {
  const watched = { requests: [], errors: [], warnings: [] };
  page.on('request', (request) => watched.requests.push(request.url()));
  page.on('pageerror', (error) => watched.errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') watched.errors.push(message.text());
    if (message.type() === 'warning' || message.type() === 'warn') watched.warnings.push(message.text());
  });
  return watched;
}

class ChromiumPage {
  constructor(page, watched) {
    Object.assign(this, { page, watched });
  }

  evaluate(...arguments_) {
    return this.page.evaluate(...arguments_);
  }

  setFiles(selector, paths) {
    return this.page.setInputFiles(selector, paths);
  }

  reload() {
    return this.page.reload();
  }

  waitFor(script, argument, timeout = 120000) {
    return this.page.waitForFunction(script, argument, { timeout });
  }

  // Clicks what selector and index point at, and gives the download it starts.
  async download(selector, index = 0, timeout = 120000) {
    const [started] = await Promise.all([
      this.page.waitForEvent('download', { timeout }),
      this.page.locator(selector).nth(index).click(),
    ]);
    return { name: started.suggestedFilename(), path: await started.path() };
  }

  async close() {
    await this.page.close();
  }
}

class FirefoxPage {
  constructor(page, downloads, watched) {
    Object.assign(this, { page, downloads, watched });
  }

  evaluate(script, argument) {
    return this.page.evaluate(script, argument);
  }

  async setFiles(selector, paths) {
    await (await this.page.$(selector)).uploadFile(...paths);
  }

  reload() {
    return this.page.reload();
  }

  waitFor(script, argument, timeout = 120000) {
    return this.page.waitForFunction(script, { timeout, polling: 100 }, argument);
  }

  // Firefox saves into the download folder, under a name of its own for a second file of one
  // name; the download is the file that appears and stops growing.
  async download(selector, index = 0, timeout = 120000) {
    // Emptied first, so that a name met before is not saved under another.
    for (const name of readdirSync(this.downloads)) rmSync(join(this.downloads, name), { force: true });
    const before = new Set();
    await this.page.evaluate(([selector, index]) => document.querySelectorAll(selector)[index].click(), [selector, index]);
    const deadline = Date.now() + timeout;
    // Firefox writes under names of its own (a .part file, a placeholder, a random name) before
    // the final one: the download is the one new file once the folder stays the same a while.
    let last = '';
    let steady = 0;
    while (Date.now() < deadline) {
      await sleep(100);
      const added = readdirSync(this.downloads).filter((name) => !before.has(name));
      let seen = added.join('/');
      try {
        if (added.length === 1 && !added[0].endsWith('.part')) seen += `:${statSync(join(this.downloads, added[0])).size}`;
      } catch {
        seen = ''; // renamed meanwhile
      }
      steady = seen !== '' && seen === last ? steady + 1 : 0;
      last = seen;
      if (steady >= 3 && added.length === 1 && !added[0].endsWith('.part')) return { name: added[0], path: join(this.downloads, added[0]) };
    }
    throw new Error(`no download from ${selector} within ${timeout} ms`);
  }

  async close() {
    await this.page.close();
  }
}

// A browser that opens pages for one language; name is 'chromium' or 'firefox'. Each has a
// profile of its own, as a user's browser does: in a private window's, a page's files live in
// memory. privateWindow (Chromium only) opens its pages in such a window.
// timezone (Chromium only): the browser's time zone, an IANA name.
// args (Chromium only): more of its command line.
export async function launch(name = 'chromium', language = 'en-US', { privateWindow = false, timezone, args = [] } = {}) {
  if (name === 'chromium' && privateWindow) {
    const browser = await chromium.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      args: asRoot ? ['--no-sandbox'] : [],
    });
    const context = await browser.newContext({ acceptDownloads: true, locale: language });
    return {
      name,
      context,
      async open(url) {
        const page = await context.newPage();
        return new ChromiumPage(page, await watchedVisit(page, url));
      },
      close: () => browser.close(),
    };
  }
  if (name === 'chromium') {
    const profile = mkdtempSync(join(tmpdir(), 'chromium-profile-'));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      args: [...(asRoot ? ['--no-sandbox'] : []), ...args], // as root (in CI), Chromium runs only without its sandbox
      acceptDownloads: true,
      locale: language,
      timezoneId: timezone,
    });
    // Every window, the one the browser starts with included, watched from its start: an
    // installed page launched comes in one the browser opens itself.
    const opened = context.pages().map((page) => new ChromiumPage(page, watch(page)));
    context.on('page', (page) => opened.push(new ChromiumPage(page, watch(page))));
    return {
      name,
      context,
      opened,
      async open(url) {
        const page = await context.newPage();
        return new ChromiumPage(page, await watchedVisit(page, url));
      },
      async close() {
        await context.close();
        rmSync(profile, { recursive: true, force: true });
      },
    };
  }
  const downloads = mkdtempSync(join(tmpdir(), 'firefox-downloads-'));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    extraPrefsFirefox: {
      'intl.accept_languages': `${language}, ${language.split('-')[0]}`,
      'browser.download.dir': downloads,
      'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream,application/zip',
    },
  });
  return {
    name,
    async open(url) {
      const page = await browser.newPage();
      return new FirefoxPage(page, downloads, await watchedVisit(page, url));
    },
    async close() {
      await browser.close();
      rmSync(downloads, { recursive: true, force: true });
    },
  };
}

// Holds back the first read past the first slice of a file (8 MiB), until resumeReading(): the
// file's first slice is then converted and written, and the fault comes part-way.
export function holdReading(page) {
  return page.evaluate(() => {
    let resume;
    const resumed = new Promise((resolve) => {
      resume = resolve;
    });
    window.resumeReading = resume;
    window.readingHeld = false;
    const totals = new WeakMap();
    for (const reader of [ReadableStreamBYOBReader.prototype, ReadableStreamDefaultReader.prototype]) {
      const read = reader.read;
      reader.read = async function (...arguments_) {
        const result = await read.apply(this, arguments_);
        const total = (totals.get(this) ?? 0) + (result.value?.byteLength ?? 0);
        totals.set(this, total);
        if (total > 8 << 20 && !window.readingHeld) {
          window.readingHeld = true;
          await resumed;
        }
        return result;
      };
    }
  });
}

export function readDownload(got) {
  return readFileSync(got.path);
}

// Every download link of the page, taken in turn: each file's bytes by its name.
export async function takeDownloads(page) {
  const got = {};
  const count = await page.evaluate(() => document.querySelectorAll('a.download').length);
  for (let index = 0; index < count; ++index) {
    const download = await page.download('a.download', index);
    got[download.name] = readDownload(download);
  }
  return got;
}

// The memory of every process this one started (the browsers and all of theirs): the sum of
// their proportional set sizes, sampled every 100 ms until stop() gives the peak in bytes;
// median() gives the middle sample, which a moment's garbage not yet collected does not move.
export function sampleMemory() {
  const children = new Map();
  const descendants = () => {
    children.clear();
    for (const name of readdirSync('/proc')) {
      if (!/^\d+$/.test(name)) continue;
      try {
        const parent = Number(readFileSync(`/proc/${name}/stat`, 'utf8').replace(/^.*\) /, '').split(' ')[1]);
        if (!children.has(parent)) children.set(parent, []);
        children.get(parent).push(Number(name));
      } catch {
        // gone meanwhile
      }
    }
    const found = [];
    const walk = (pid) => {
      for (const child of children.get(pid) ?? []) {
        found.push(child);
        walk(child);
      }
    };
    walk(process.pid);
    return found;
  };
  const total = () => descendants().reduce((sum, pid) => {
    try {
      const pss = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      return sum + (pss ? Number(pss[1]) * 1024 : 0);
    } catch {
      return sum;
    }
  }, 0);
  const samples = [total()];
  const timer = setInterval(() => samples.push(total()), 100);
  timer.unref(); // a test that fails before stop() must not be kept waiting for it
  return {
    stop() {
      clearInterval(timer);
      samples.push(total());
      return Math.max(...samples);
    },
    median() {
      const sorted = samples.toSorted((a, b) => a - b);
      return sorted[Math.floor(sorted.length / 2)];
    },
  };
}

// "Save into a folder", with the picker answered by a folder of the origin's private file
// system (Chromium only), made if need be: the page reloaded with the stub, the button clicked.
export async function saveIntoPrivateFolder(page, name) {
  await page.page.addInitScript((name) => {
    window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle(name, { create: true });
  }, name);
  await page.reload();
  await page.waitFor(() => !document.getElementById('save-into-folder').hidden);
  await page.evaluate(() => document.getElementById('save-into-folder').click());
  await page.waitFor(() => !document.getElementById('saving-into').hidden);
}

// Every file under a folder of the private file system, by its path there ('/' between its
// folders): its bytes. Base64 crosses to the test far faster than an array of numbers.
export async function privateFolderFiles(page, name) {
  const found = await page.evaluate(async (name) => {
    const files = {};
    const walk = async (folder, path) => {
      for await (const [entry, handle] of folder.entries()) {
        if (handle.kind === 'directory') {
          await walk(handle, `${path}${entry}/`);
          continue;
        }
        const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
        let text = '';
        for (let start = 0; start < bytes.length; start += 0x8000) text += String.fromCharCode(...bytes.subarray(start, start + 0x8000));
        files[`${path}${entry}`] = btoa(text);
      }
    };
    await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle(name, { create: true }), '');
    return files;
  }, name);
  return Object.fromEntries(Object.entries(found).map(([path, text]) => [path, Buffer.from(text, 'base64')]));
}

// Writes files ({path: bytes}, '/' between folders) into a folder of the private file system.
export function writePrivateFolder(page, name, files) {
  const encoded = Object.fromEntries(Object.entries(files).map(([path, bytes]) => [path, Buffer.from(bytes).toString('base64')]));
  return page.evaluate(async ([name, files]) => {
    const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(name, { create: true });
    for (const [path, text] of Object.entries(files)) {
      const components = path.split('/');
      let folder = root;
      for (const component of components.slice(0, -1)) folder = await folder.getDirectoryHandle(component, { create: true });
      const writable = await (await folder.getFileHandle(components.at(-1), { create: true })).createWritable();
      await writable.write(Uint8Array.from(atob(text), (character) => character.charCodeAt(0)));
      await writable.close();
    }
  }, [name, encoded]);
}

// The sizes of the files in every scratch folder of the origin's private file system, smallest
// first; none where the page has no such file system.
export function scratchSizes(page) {
  return page.evaluate(async () => {
    const sizes = [];
    try {
      const results = await (await navigator.storage.getDirectory()).getDirectoryHandle('cp866to1251-results');
      for await (const folder of results.values()) {
        for await (const file of folder.values()) sizes.push((await file.getFile()).size);
      }
    } catch {
      // none
    }
    return sizes.sort((a, b) => a - b);
  });
}
