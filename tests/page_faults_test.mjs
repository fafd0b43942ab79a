// The page under the faults a browser can meet, injected into a real browser: each ends in a row
// that says what failed, nothing kept that is not whole, the scratch files of what failed gone,
// and the next file converted. All that the user sees is compared with a reviewed transcript.
// Usage: node page_faults_test.mjs SITE_FOLDER EXAMPLES_FOLDER chromium|firefox
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';

import { chartTable } from './code_page_charts.mjs';
import { pageFixtures } from './page_fixtures.mjs';
import { endListing, holdReading, launch, privateFolderFiles, saveIntoPrivateFolder, scenario, scratchSizes, serve,
         takeDownloads } from './page_harness.mjs';
import { compareTranscript, recordAnnouncements, transcriptOf } from './page_transcript.mjs';

const test = scenario;

const [site, examples, browserName = 'chromium'] = process.argv.slice(2);
const chromium = browserName === 'chromium';
const table = chartTable();
const convert = (bytes) => Buffer.from(bytes.map((byte) => table[byte]));

// big: three slices; large: one slice, kept on disk (small results stay in memory).
const work = mkdtempSync(join(tmpdir(), 'page-faults-'));
const fixtures = pageFixtures(examples);
const contents = {
  'big.866': fixtures['big.866'],
  'a-large.866': Buffer.alloc(2 << 20, 0xa0),
  'z-large.866': Buffer.alloc(2 << 20, 0xe0),
  'report.866': fixtures['report.866'],
  'zz-last.866': fixtures['report.866'],
};
const resultName = (name) => name.replace(/\.866$/, '.1251');
const sourceOf = new Map(Object.keys(contents).map((name) => [resultName(name), contents[name]]));

let server;
before(async () => {
  server = await serve(site);
});
after(() => {
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

// Copies of the fixtures, fresh for each scenario, so that one may be removed.
function filesFor(scenario, names) {
  const folder = mkdtempSync(join(work, `${scenario}-`));
  return names.map((name) => {
    writeFileSync(join(folder, name), contents[name]);
    return join(folder, name);
  });
}

// The files in the folder that the picker stub gives, by name.
const savedFiles = (page) => privateFolderFiles(page, 'picked');

// What a user got must be what the charts give, whole.
function assertConverted(files) {
  for (const [name, bytes] of Object.entries(files)) {
    assert.ok(sourceOf.has(name), `unexpected file ${name}`);
    assert.ok(bytes.equals(convert(sourceOf.get(name))), `${name} is not the whole converted file`);
  }
}

const allFinished = (page, count) => page.waitFor((count) => document.querySelectorAll('.result.done, .result.failed').length >= count,
                                                  count, 30000);

// The scratch writer's script, served with its synchronous writes wrapped: fault runs at the
// tenth (of 1 MiB each, after the probe's, so in big.866's second slice), or at big.866's last.
function writerWith(fault, lastWrite) {
  const script = readFileSync(join(site, 'scratch_writer.js'), 'utf8');
  return `{
  let writes = 0;
  const write = FileSystemSyncAccessHandle.prototype.write;
  FileSystemSyncAccessHandle.prototype.write = function (...arguments_) {
    if (++writes === ${lastWrite ? 25 : 10}) { ${fault} }
    return write.apply(this, arguments_);
  };
}
${script}`;
}

async function quotaOf(page) {
  return page.evaluate(async () => navigator.storage.estimate());
}

// Sets the origin's quota to its usage and room more bytes, as the browser would see its disk.
async function leaveRoom(page, room) {
  const devtools = await page.page.context().newCDPSession(page.page);
  const { usage } = await quotaOf(page);
  const origin = await page.evaluate(() => location.origin);
  await devtools.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: usage + room });
}

// Each scenario: the files chosen, in the order of their names; what is done before they are
// chosen (setUp), and part-way into the first slice past the first (partWay); where results are
// kept (folder: the picker answered by a private folder).
const scenarios = [
  {
    name: 'the quota full part-way',
    only: 'chromium',
    files: ['big.866', 'report.866'],
    partWay: (page) => leaveRoom(page, 1 << 20),
  },
  {
    // Chromium's estimate() does not follow the quota set over CDP: the page is told the room
    // left as a browser with little room would tell it.
    name: 'no room for a file before it starts',
    only: 'chromium',
    files: ['a-large.866', 'report.866'],
    setUp: (page) => page.evaluate(() => {
      const estimate = StorageManager.prototype.estimate;
      StorageManager.prototype.estimate = async function () {
        const { usage } = await estimate.call(this);
        return { usage, quota: usage + (1 << 20) };
      };
    }),
  },
  {
    // The browser counts what the page has kept against the quota: a result kept leaves less
    // room for the next, which must not start.
    name: 'no room left by the results kept before',
    files: ['a-large.866', 'z-large.866'],
    setUp: (page) => page.evaluate(() => {
      StorageManager.prototype.estimate = async function () {
        let usage = 0;
        const results = await (await navigator.storage.getDirectory()).getDirectoryHandle('cp866to1251-results');
        for await (const folder of results.values()) {
          for await (const file of folder.values()) usage += (await file.getFile()).size;
        }
        return { usage, quota: 3 << 20 };
      };
    }),
  },
  {
    // Chromium's estimate() tells a private window as much room as a normal one.
    name: 'a private window with little room',
    only: 'chromium',
    privateWindow: true,
    files: ['a-large.866', 'report.866'],
    setUp: (page) => leaveRoom(page, 1 << 20),
  },
  {
    name: 'a write into the chosen folder fails part-way',
    only: 'chromium',
    folder: true,
    files: ['big.866', 'report.866'],
    setUp: (page) => page.evaluate(() => {
      const write = FileSystemWritableFileStream.prototype.write;
      let writes = 0;
      FileSystemWritableFileStream.prototype.write = function (...arguments_) {
        if (++writes === 2) return Promise.reject(new DOMException('injected: no space left', 'QuotaExceededError'));
        return write.apply(this, arguments_);
      };
    }),
  },
  {
    name: 'a write of the scratch writer fails part-way',
    only: 'chromium',
    writer: 'throw new DOMException("injected", "InvalidStateError");',
    files: ['big.866', 'z-large.866'],
  },
  {
    // A write that says it wrote what it did not, the last of the file's: only reading the
    // result back finds it short.
    name: 'the last write of the scratch writer lost',
    only: 'chromium',
    writer: 'return arguments_[0].length;',
    lastWrite: true,
    files: ['big.866', 'z-large.866'],
  },
  {
    name: 'the scratch writer is ended part-way',
    only: 'chromium',
    writer: 'close();',
    files: ['big.866', 'z-large.866'],
  },
  {
    name: 'the scratch writer meets an uncaught error part-way',
    only: 'chromium',
    writer: 'setTimeout(() => { throw new Error("injected: a fault in the writer"); });',
    files: ['big.866', 'z-large.866'],
  },
  {
    // The browsers go on reading a removed file, as a program that opened it does: it is
    // converted whole.
    name: 'a file removed part-way',
    files: ['big.866', 'report.866'],
    partWay: (page, paths) => unlinkSync(paths[0]),
  },
  {
    name: 'a file changed part-way',
    files: ['big.866', 'report.866'],
    partWay: (page, paths) => copyFileSync(paths[1], paths[0]),
  },
  {
    // A small file, read in one piece: shorter by its turn than when it was chosen.
    name: 'a small file changed before its turn',
    files: ['big.866', 'report.866'],
    partWay: (page, paths) => writeFileSync(paths[1], contents['report.866'].subarray(0, 100)),
  },
  {
    // One read in one piece, one through its stream.
    name: 'a file removed before its turn',
    files: ['big.866', 'report.866', 'z-large.866', 'zz-last.866'],
    partWay: (page, paths) => {
      unlinkSync(paths[1]);
      unlinkSync(paths[2]);
    },
  },
  {
    name: 'cancelled part-way',
    files: ['big.866', 'report.866'],
    partWay: (page) => page.evaluate(() => document.querySelector('button.cancel').click()),
  },
  {
    name: 'cancelled part-way in the chosen folder',
    only: 'chromium',
    folder: true,
    files: ['big.866', 'report.866'],
    partWay: (page) => page.evaluate(() => document.querySelector('button.cancel').click()),
  },
  {
    name: 'a second tab opened while the first converts',
    files: ['a-large.866', 'big.866'],
    async partWay(page, paths, browser) {
      const second = await browser.open(server.url);
      await recordAnnouncements(second);
      await second.setFiles('#files', [paths[0]]);
      await allFinished(second, 1);
      this.secondTab = second;
    },
  },
  {
    // Its results are on disk, in its own scratch folder, which the second tab must not take for
    // one a closed page left behind.
    name: 'a second tab opened once the first has converted',
    files: ['a-large.866', 'big.866'],
    async afterward(page, paths, browser) {
      const second = await browser.open(server.url);
      await recordAnnouncements(second);
      await second.setFiles('#files', [paths[0]]);
      await allFinished(second, 1);
      this.secondTab = second;
    },
  },
];

for (const scenario of scenarios) {
  if (scenario.only && scenario.only !== browserName) continue;
  test(`${browserName}: ${scenario.name}`, async () => {
    const browser = await launch(browserName, 'en-US', { privateWindow: scenario.privateWindow });
    try {
      if (scenario.writer) {
        const script = writerWith(scenario.writer, scenario.lastWrite);
        await browser.context.route('**/scratch_writer.js', (route) => route.fulfill({ body: script, contentType: 'text/javascript' }));
      }
      const page = await browser.open(server.url);
      if (scenario.folder) {
        await saveIntoPrivateFolder(page, 'picked');
      }
      // Where the browser can choose a folder, the button shows once the page's store is open.
      if (chromium) await page.waitFor(() => !document.getElementById('save-into-folder').hidden);
      await recordAnnouncements(page);
      await holdReading(page);
      await scenario.setUp?.(page);
      const paths = filesFor(scenario.name.replaceAll(' ', '-'), scenario.files);
      await page.setFiles('#files', paths);
      if (scenario.partWay) {
        await page.waitFor(() => window.readingHeld, undefined, 30000);
        await scenario.partWay(page, paths, browser);
      }
      await page.evaluate(() => window.resumeReading());
      await allFinished(page, scenario.files.length);
      await scenario.afterward?.(page, paths, browser);
      const files = scenario.folder ? await savedFiles(page) : await takeDownloads(page);
      assertConverted(files);
      let transcript = await transcriptOf(page, { files, scratch: await scratchSizes(page) });
      if (scenario.secondTab) transcript += `second tab:\n${await transcriptOf(scenario.secondTab)}`;
      compareTranscript(scenario.name.replaceAll(' ', '-'), browserName, transcript);
      assert.deepEqual(page.watched.errors, [], 'no script error');
    } finally {
      await browser.close();
    }
  });
}

endListing(() => rmSync(work, { recursive: true, force: true }));
