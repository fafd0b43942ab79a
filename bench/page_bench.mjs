// The page's speed: each WebAssembly module translating 1 MiB blocks under Node (the kernel
// alone, and with the copies into and out of the module that the page makes), and the whole
// page in headless Chromium: a 256 MiB file from its selection to its result kept on disk, and
// 10,000 files of 2 KiB in both browsers against the console converting them one by one, and
// the same files as one DOS archive of deflated members with CP866 names, as one ARJ made by
// arj as under DOS, where arj is installed (Debian's package arj), and as one RAR of stored
// members, written as RAR 2 for DOS wrote them (no RAR writer is free to run), which the page
// reads through 7-Zip in a worker.
// Usage: node bench/page_bench.mjs SITE_FOLDER [MIB_FOR_THE_PAGE [PROGRAM]], SITE_FOLDER as built
// (build-page/page/site), with the modules beside it; PROGRAM the console's (build/cp866to1251).
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { loadTranslationModule } from '../page/conversion/translation.js';
import { randomBytes } from '../tests/code_page_charts.mjs';
import { dosName, dosZip } from '../tests/dos_zip.mjs';
import { encode } from '../tests/page_fixtures.mjs';
import { storedRar } from '../tests/reader_fixtures.mjs';
import { launch, serve } from '../tests/page_harness.mjs';

const [site, pageMiB = '256', program = 'build/cp866to1251'] = process.argv.slice(2);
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
// 10,000 letters of 2 KiB in 100 folders, as an archive of DOS letters is: through the folder
// input in Chromium, through the files input in Firefox (whose driver cannot set a folder), each
// timed in the page from the input's change event, so that the driver's own hand-over of the
// files is not counted, to the last result drawn and to the zip offered; beside them the console,
// one process per file in a shell loop over the list of paths.
const tree = join(work, 'АРХИВ');
const count = 10000;
const smallFiles = [];
const lines = [];
mkdirSync(join(work, 'console'));
for (let index = 0; index < count; ++index) {
  const folder = `Папка ${String(Math.floor(index / 100)).padStart(2, '0')}`;
  if (index % 100 === 0) {
    mkdirSync(join(tree, folder), { recursive: true });
    mkdirSync(join(work, 'console', folder));
  }
  const name = `ПИСЬМО${String(index % 100).padStart(2, '0')}.TXT`;
  smallFiles.push(join(tree, folder, name));
  writeFileSync(smallFiles.at(-1), input.subarray((index % 30000) * 2048, (index % 30000 + 1) * 2048));
  lines.push(`${smallFiles.at(-1)}\t${join(work, 'console', folder, name)}`);
}
writeFileSync(join(work, 'list'), `${lines.join('\n')}\n`);
// The same letters as PKZIP would have packed them under DOS: a letter is text, so each is the
// sample's prose, not the random bytes above, which deflate cannot shrink.
const prose = spawnSync('python3', [new URL('make_text.py', import.meta.url).pathname, String(4 << 20)],
                        { maxBuffer: 16 << 20 }).stdout;
const archive = join(work, 'АРХИВ.ZIP');
writeFileSync(archive, dosZip(smallFiles.map((file, index) => ({
  name: dosName(`Папка ${String(Math.floor(index / 100)).padStart(2, '0')}\\ПИСЬМО${String(index % 100).padStart(2, '0')}.TXT`),
  data: prose.subarray((index * 2048) % (prose.length - 2048), (index * 2048) % (prose.length - 2048) + 2048),
})), { zip64: false }).bytes);
// The same as arj packs them under DOS (-2d): names in CP866, given in a list file, as an
// argument cannot carry them.
const arjArchive = join(work, 'АРХИВ.ARJ');
if (spawnSync('arj', [], { stdio: 'ignore' }).error === undefined) {
  const source = join(work, 'arj-source');
  const listed = [];
  for (let index = 0; index < count; ++index) {
    const name = Buffer.from(encode(`Папка ${String(Math.floor(index / 100)).padStart(2, '0')}/ПИСЬМО${String(index % 100).padStart(2, '0')}.TXT`,
                                    'ibm866'));
    if (index % 100 === 0) mkdirSync(Buffer.concat([Buffer.from(`${source}/`), name.subarray(0, name.indexOf(0x2f))]), { recursive: true });
    writeFileSync(Buffer.concat([Buffer.from(`${source}/`), name]),
                  prose.subarray((index * 2048) % (prose.length - 2048), (index * 2048) % (prose.length - 2048) + 2048));
    listed.push(name, Buffer.from('\n'));
  }
  writeFileSync(join(source, 'names.lst'), Buffer.concat(listed));
  spawnSync('arj', ['a', '-2d', '-y', arjArchive, '!names.lst'], { cwd: source, stdio: 'ignore' });
}

const rarArchive = join(work, 'АРХИВ.RAR');
writeFileSync(rarArchive, storedRar(Object.fromEntries(smallFiles.map((file, index) => [
  `Папка ${String(Math.floor(index / 100)).padStart(2, '0')}/ПИСЬМО${String(index % 100).padStart(2, '0')}.TXT`,
  prose.subarray((index * 2048) % (prose.length - 2048), (index * 2048) % (prose.length - 2048) + 2048),
]))));

// Records, in the page, when the input hands over the files and when the zip is offered.
const timed = () => {
  window.timing = {};
  for (const id of ['files', 'folder']) {
    document.getElementById(id).addEventListener('change', () => {
      window.timing.chosen = performance.now();
    }, { capture: true });
  }
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.id === 'download-all' && this.download) window.timing.zipped = performance.now();
    return click.call(this);
  };
};

// chosen: 'folder', 'archive', 'arj' or 'rar'.
async function manyFiles(browserName, chosen) {
  const browser = await launch(browserName);
  try {
    const page = await browser.open(server.url);
    await page.evaluate(timed);
    if (chosen === 'archive') await page.setFiles('#files', [archive]);
    else if (chosen === 'arj') await page.setFiles('#files', [arjArchive]);
    else if (chosen === 'rar') await page.setFiles('#files', [rarArchive]);
    else if (browserName === 'chromium') await page.page.setInputFiles('#folder', tree);
    else await page.setFiles('#files', smallFiles);
    // Watched through the summary, which is drawn with the rows: counting 10,000 rows on every
    // frame, as a plain wait would, cost the page half a second.
    const allDone = (count) => {
      const summary = document.getElementById('summary');
      return !summary.hidden && summary.firstChild?.textContent.replace(/\D/g, '') === String(count) &&
        !summary.querySelector('[data-count="waiting"], [data-count="failed"]');
    };
    if (browserName === 'chromium') await page.page.waitForFunction(allDone, count, { polling: 50, timeout: 900000 });
    else await page.waitFor(allDone, count, 900000);
    const converted = await page.evaluate(() => performance.now() - window.timing.chosen);
    const done = await page.evaluate(() => document.querySelectorAll('.result.done:not(.archive)').length);
    if (done !== count) throw new Error(`${done} of ${count} files converted`);
    await page.evaluate(() => document.getElementById('download-all').click());
    await page.waitFor(() => window.timing.zipped !== undefined, undefined, 900000);
    const zipped = await page.evaluate(() => window.timing.zipped - window.timing.chosen);
    await page.close();
    return [converted / 1e3, zipped / 1e3];
  } finally {
    await browser.close();
  }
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
} finally {
  await browser.close();
}
try {
  const started = performance.now();
  const loop = spawnSync('bash', ['-c', `while IFS=$'\\t' read -r input output; do "$0" "$input" "$output"; done < "$1"`,
                                  program, join(work, 'list')], { stdio: 'inherit' });
  if (loop.status !== 0) throw new Error('the console loop failed');
  const console_ = (performance.now() - started) / 1e3;
  console.log(`\n${count} files of 2 KiB in 100 folders, from 127.0.0.1 (the page from the input's change event):`);
  console.log(`  the console, one ${program} per file in a shell loop: ${console_.toFixed(1)} s`);
  for (const browserName of ['chromium', 'firefox']) {
    const [converted, zipped] = await manyFiles(browserName, 'folder');
    console.log(`  ${browserName.padEnd(8)} to the last result ${converted.toFixed(1)} s (${(converted / console_).toFixed(2)} of the ` +
                `console's time), to the zip ${zipped.toFixed(1)} s (${(zipped / console_).toFixed(2)})`);
    const [fromArchive, archiveZipped] = await manyFiles(browserName, 'archive');
    console.log(`  ${''.padEnd(8)} as one DOS archive: to the last result ${fromArchive.toFixed(1)} s (${(fromArchive / converted).toFixed(2)} ` +
                `of the folder's time), to the zip ${archiveZipped.toFixed(1)} s`);
    const [fromRar, rarZipped] = await manyFiles(browserName, 'rar');
    console.log(`  ${''.padEnd(8)} as one RAR: to the last result ${fromRar.toFixed(1)} s (${(fromRar / converted).toFixed(2)} ` +
                `of the folder's time), to the zip ${rarZipped.toFixed(1)} s`);
    if (!existsSync(arjArchive)) continue;
    const [fromArj, arjZipped] = await manyFiles(browserName, 'arj');
    console.log(`  ${''.padEnd(8)} as one ARJ: to the last result ${fromArj.toFixed(1)} s (${(fromArj / converted).toFixed(2)} ` +
                `of the folder's time), to the zip ${arjZipped.toFixed(1)} s`);
  }
} finally {
  server.close();
  rmSync(work, { recursive: true, force: true });
}
