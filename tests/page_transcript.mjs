// All that a user of the page sees and gets in one scenario, as lines of text: every row's words
// and labels in both languages, the page's own lines, what the live region announced, each
// download or saved file by name, size and hash, and the browser's errors the page logged. A
// test compares it with the transcript kept in tests/page_transcripts/, reviewed when first
// written; PAGE_TRANSCRIPTS=write writes it anew, for the diff to be reviewed.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const transcripts = join(dirname(fileURLToPath(import.meta.url)), 'page_transcripts');

// Records each text of the live region from now on.
export function recordAnnouncements(page) {
  return page.evaluate(() => {
    window.announced = [];
    const announcer = document.getElementById('announcer');
    window.announcements = new MutationObserver(() => window.announced.push(announcer.textContent));
    window.announcements.observe(announcer, { childList: true, characterData: true, subtree: true });
  });
}

function rowsAndLines(page) {
  return page.evaluate(() => {
    const lines = [];
    const visible = (element) => element && !element.hidden && !element.closest('[hidden]');
    for (const id of ['page-message', 'update-line', 'saving-into', 'summary', 'list-notes', 'download-all', 'clear', 'zip-message', 'zip-contents']) {
      const element = document.getElementById(id);
      // A list's lines one by one.
      const texts = element?.tagName === 'UL' ? [...element.children].map((line) => line.textContent) : [element?.textContent];
      if (visible(element)) lines.push(...texts.map((text) => `${id}: ${text}`));
    }
    for (const row of document.querySelectorAll('#results .result')) {
      const state = row.classList.contains('done') ? 'done' : row.classList.contains('failed') ? 'failed' : 'unfinished';
      lines.push(`row ${row.querySelector('.file-name').textContent} (${state})`);
      const progress = row.querySelector('progress');
      if (progress) lines.push(`  progress: ${progress.getAttribute('aria-label')}, ${progress.value === progress.max ? 'full' : 'not full'}`);
      lines.push(`  status: ${row.querySelector('.status').textContent}`);
      for (const mark of row.querySelectorAll('.mark')) lines.push(`  mark: ${mark.textContent}`);
      const details = row.querySelector('details > summary');
      if (details) lines.push(`  details: ${details.textContent}`);
      for (const note of row.querySelectorAll('.note, .warning, .notice, .remark')) lines.push(`  ${note.className}: ${note.textContent}`);
      for (const button of row.querySelectorAll('button.show-preview, button.archive-download, button.convert-anyway')) lines.push(`  button: ${button.textContent}`);
      const cancel = row.querySelector('button.cancel');
      if (cancel) lines.push(`  button: ${cancel.textContent} (${cancel.getAttribute('aria-label')})`);
      const link = row.querySelector('a.download');
      if (link) lines.push(`  link: ${link.textContent} → ${link.download}`);
      const preview = row.querySelector('pre');
      if (preview) lines.push(`  preview (${preview.getAttribute('aria-label')}): ${preview.textContent.split('\n')[0].trimEnd().slice(0, 60)}`);
    }
    return lines;
  });
}

// Stops recording the live region, and gives what the user saw in the page's language, then in
// each other one (its switch clicked), the page's own chosen again at the end.
async function seenInBothLanguages(page) {
  const announced = await page.evaluate(() => {
    window.announcements.disconnect();
    return window.announced;
  });
  // The rows are drawn again within a tenth of a second, in a frame.
  const choose = (code) => page.evaluate((code) => new Promise((drawn) => {
    document.querySelector(`#languages button[data-language="${code}"]`).click();
    setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(drawn)), 150);
  }), code);
  const [first, ...others] = await page.evaluate(() => [document.documentElement.lang,
    ...[...document.querySelectorAll('#languages button')].map((button) => button.dataset.language)]);
  const seen = [];
  for (const code of [first, ...others]) {
    if (code !== first) await choose(code);
    seen.push(`[${await page.evaluate(() => document.documentElement.lang)}]`, ...await rowsAndLines(page));
  }
  await choose(first);
  // Each file's announcements in their order, the files in the order of their paths.
  const byFile = new Map();
  for (const text of announced) {
    const file = text.slice(0, text.indexOf(': '));
    if (!byFile.has(file)) byFile.set(file, []);
    byFile.get(file).push(text);
  }
  const announcements = [...byFile.keys()].sort().flatMap((file) => byFile.get(file).map((text) => `announced: ${text}`));
  return [...seen, ...announcements];
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// files: {name: bytes} of what the user got (downloads, files saved); zip: {member: sha256} of
// the zip downloaded; scratch: the sizes of the files left in the page's scratch folders.
export async function transcriptOf(page, { files = {}, zip = null, scratch = null } = {}) {
  const lines = await seenInBothLanguages(page);
  for (const name of Object.keys(files).sort()) {
    lines.push(`got ${name}: ${files[name].length} bytes, sha256 ${sha256(files[name]).slice(0, 16)}`);
  }
  for (const name of Object.keys(zip ?? {}).sort()) lines.push(`in the zip ${name}: sha256 ${zip[name].slice(0, 16)}`);
  if (scratch) lines.push(`scratch files: ${scratch.length ? scratch.join(', ') : 'none'}`);
  // The browser's name of each error the page met, not its message, which differs by version.
  for (const warning of page.watched.warnings) lines.push(`console.warn: ${warning.replace(/^(.*?: \w+): .*$/s, '$1')}`);
  lines.push(`script errors: ${page.watched.errors.length}`);
  return `${lines.join('\n')}\n`;
}

// What both browsers show is one file, name.txt. Where a browser shows something else, its own
// file, name.BROWSER.txt, holds what it shows, after a first line that says why ("# ...").
export function compareTranscript(name, browser, transcript) {
  const shared = join(transcripts, `${name}.txt`);
  const own = join(transcripts, `${name}.${browser}.txt`);
  if (process.env.PAGE_TRANSCRIPTS === 'write') {
    mkdirSync(transcripts, { recursive: true });
    if (existsSync(own)) writeFileSync(own, `${readFileSync(own, 'utf8').split('\n')[0]}\n${transcript}`);
    else if (existsSync(shared) && readFileSync(shared, 'utf8') !== transcript) writeFileSync(own, `# why ${browser} differs: ?\n${transcript}`);
    else writeFileSync(shared, transcript);
    return;
  }
  if (existsSync(own)) {
    const [why, ...rest] = readFileSync(own, 'utf8').split('\n');
    assert.match(why, /^# \S/, `${own} does not begin by saying why ${browser} differs`);
    assert.equal(transcript, rest.join('\n'), `what the user sees differs from ${own}`);
    return;
  }
  assert.ok(existsSync(shared), `no transcript ${shared}: write it with PAGE_TRANSCRIPTS=write, and review it`);
  assert.equal(transcript, readFileSync(shared, 'utf8'), `what the user sees differs from ${shared}`);
}
