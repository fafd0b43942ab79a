// No word of the page is written anywhere but in its words files: the page is built again with a
// made-up language added as a new language is (its words file and its line in languages.js),
// whose every word is marked ⟦so⟧, and a full run in it, in Chromium, shows nothing outside the
// marks: no visible text, label, aria-label or announcement. What the user gave (file names, the
// preview of a file) and the footer's version are not words.
// Usage: node page_words_test.mjs SITE_FOLDER PAGE_BUILD_FOLDER EXAMPLES_FOLDER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { encode, pageFixtures } from './page_fixtures.mjs';
import { launch, serve } from './page_harness.mjs';
import { recordAnnouncements } from './page_transcript.mjs';

const [site, pageBuild, examples] = process.argv.slice(2).map((path) => resolve(path));
const repository = fileURLToPath(new URL('..', import.meta.url));
const work = mkdtempSync(join(tmpdir(), 'page-words-'));
after(() => rmSync(work, { recursive: true, force: true }));

const markedWords = `// Every word of English, marked.
import { englishWords } from './words_en.js';

const mark = (value) => {
  if (typeof value === 'function') return (...values) => \`⟦\${value(...values)}⟧\`;
  if (typeof value === 'object') return Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, mark(inner)]));
  return \`⟦\${value}⟧\`;
};

export const markedWords = { ...mark(englishWords), languageName: '⟦Marked⟧', languageLabel: '⟦Show the page marked⟧' };
`;

// The page's modules with the made-up language, bundled as the build bundles them.
function buildMarkedSite() {
  const modules = join(work, 'page');
  cpSync(join(repository, 'page'), modules, { recursive: true, filter: (path) => !/\.(png|svg|html|css|py|cpp)$/.test(path) });
  // The licences the bundle writes beside the page begin with the project's own.
  copyFileSync(join(repository, 'LICENSE'), join(modules, '..', 'LICENSE'));
  writeFileSync(join(modules, 'words', 'words_xx.js'), markedWords);
  const languages = readFileSync(join(modules, 'words', 'languages.js'), 'utf8');
  const listed = languages.replace("import { russianWords } from './words_ru.js';\n",
                                   "import { russianWords } from './words_ru.js';\nimport { markedWords } from './words_xx.js';\n")
    .replace("  { code: 'ru', words: russianWords },\n", "  { code: 'ru', words: russianWords },\n  { code: 'xx', words: markedWords },\n");
  assert.notEqual(listed, languages);
  writeFileSync(join(modules, 'words', 'languages.js'), listed);
  const marked = join(work, 'site');
  mkdirSync(marked);
  execFileSync(process.execPath, ['bundle.mjs', join(repository, 'node_modules', 'esbuild'), marked,
                                  join(pageBuild, 'translation_module_scalar.wasm'), join(pageBuild, 'translation_module_simd128.wasm')],
               { cwd: modules });
  // The rest of the site as it is built.
  for (const name of readdirSync(site)) if (!existsSync(join(marked, name))) copyFileSync(join(site, name), join(marked, name));
  return marked;
}

// What the page shows outside the marks, once every marked part (marks hold marks) is taken out.
function unmarked(text) {
  let rest = text;
  for (let before = null; before !== rest;) {
    before = rest;
    rest = rest.replace(/⟦[^⟦⟧]*⟧/g, '');
  }
  return rest.trim();
}

test('chromium: a full run in a made-up language shows no word but its own', async () => {
  const server = await serve(buildMarkedSite());
  const browser = await launch('chromium');
  try {
    const fixtures = pageFixtures(examples);
    const files = {
      'report.866': fixtures['report.866'],
      'big.866': fixtures['big.866'],
      'empty.txt': Buffer.alloc(0),
      'koi8.txt': encode('Привет, это письмо в кодировке KOI8-R, а не DOS. '.repeat(20), 'koi8-r'),
      'gone.866': Buffer.from([0x8f]),
    };
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(work, name), bytes);
    const page = await browser.open(server.url);
    await page.evaluate(() => document.querySelector('#languages button[data-language="xx"]').click());
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'xx');
    await recordAnnouncements(page);
    await page.setFiles('#files', Object.keys(files).map((name) => join(work, name)));
    rmSync(join(work, 'gone.866'));
    // One cancelled before its turn, behind the large file.
    await page.waitFor(() => document.querySelectorAll('.result').length === 5);
    await page.evaluate(() => [...document.querySelectorAll('.result')]
      .find((row) => row.querySelector('.file-name').textContent === 'report.866').querySelector('button.cancel').click());
    await page.waitFor(() => document.querySelectorAll('.result.done, .result.failed').length === 5);
    await page.evaluate(() => {
      for (const button of document.querySelectorAll('button.show-preview')) button.click();
      for (const details of document.querySelectorAll('details')) details.open = true;
    });
    await page.download('#download-all');
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300))); // past the last drawing
    const seen = await page.evaluate(() => {
      const userGiven = (node) => node.parentElement?.closest('.file-name, pre.preview, footer, noscript, #languages, title');
      const texts = [];
      const walker = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (!userGiven(node) && !node.parentElement.closest('[hidden], script, style')) texts.push(node.textContent);
      }
      const labels = [...document.querySelectorAll('[aria-label], [title], [placeholder]')]
        .filter((element) => !element.closest('#languages'))
        .flatMap((element) => ['aria-label', 'title', 'placeholder'].map((name) => element.getAttribute(name)).filter(Boolean));
      return { texts, labels, title: document.title, announced: window.announced.filter(Boolean) };
    });
    // What the run met, so that a word missing here is a word the run did not reach.
    assert.ok(seen.texts.some((text) => text.includes('Warning')), 'a warning shown');
    assert.ok(seen.labels.some((label) => label.includes('is finished')), 'a progress bar labelled');
    assert.ok(seen.announced.some((text) => text.includes('Cancelled')), 'a cancel announced');
    for (const text of [...seen.texts, ...seen.labels, seen.title, ...seen.announced]) {
      // The names of the files are the user's, and shown as they are inside a marked sentence.
      const withoutNames = Object.keys(files).reduce((rest, name) => rest.replaceAll(name, ''), text);
      assert.equal(unmarked(withoutNames), '', `not a word of the language: ${JSON.stringify(text)}`);
    }
    // The switch names each language in its own words: the made-up one's, seen from English.
    const switchToMarked = await page.evaluate(() => {
      document.querySelector('#languages button[data-language="en"]').click();
      const button = document.querySelector('#languages button[data-language="xx"]');
      return [button.textContent, button.getAttribute('aria-label'), button.lang];
    });
    assert.deepEqual(switchToMarked.map((text) => unmarked(text)), ['', '', 'xx']);
    assert.deepEqual(page.watched.errors, [], 'no script error');
    await page.close();
  } finally {
    await browser.close();
    server.close();
  }
});
