// The page's import graph keeps its design: main.js on top, imported by nothing, and below it
// folders in layers that import only downwards; a row's record imports nothing, and the view
// draws it; the list, the conversion of a file, the archives and the stores know no DOM; no
// cycle.
// Usage: node page_layout_test.mjs
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { posix, sep } from 'node:path';
import { test } from 'node:test';

const folder = new URL('../page/', import.meta.url);
// Each module by its path in page/, '/' between its folders.
const modules = readdirSync(folder, { recursive: true }).filter((name) => name.endsWith('.js')).map((name) => name.split(sep).join('/'));
const source = Object.fromEntries(modules.map((name) => [name, readFileSync(new URL(name, folder), 'utf8')]));
const imports = Object.fromEntries(modules.map((name) => [name,
  [...source[name].matchAll(/^import [^;]*? from '(\.[^']+)';$/gm)].map((found) => posix.join(posix.dirname(name), found[1]))]));
// A module's folder: the first of its path, or '.' for one beside index.html.
const folderOf = (name) => (name.includes('/') ? name.split('/')[0] : '.');

// Everything a module reaches through its imports.
function reached(name, seen = new Set()) {
  for (const imported of imports[name]) {
    if (seen.has(imported)) continue;
    seen.add(imported);
    reached(imported, seen);
  }
  return seen;
}

test('every import names a module of the page', () => {
  for (const [name, list] of Object.entries(imports))
    for (const imported of list) assert.ok(modules.includes(imported), `${name} imports ${imported}`);
});

test('nothing imports main.js, and no module reaches itself', () => {
  for (const name of modules) {
    assert.ok(!reached(name).has('main.js'), `${name} reaches main.js`);
    assert.ok(!reached(name).has(name), `${name} reaches itself`);
  }
});

// The folders in layers, top down: a module may import from its own folder and from the layers
// below its folder's, never above. A folder not listed is an error, so that a new one is placed
// on purpose.
const layers = [
  ['.'], // main.js, which ties the document to the rest
  ['view', 'offline'], // what the user sees, and the page offline
  ['list'], // the list of files, its rows as records
  ['conversion', 'archives', 'zipping'], // one file converted, an archive opened, a zip made
  ['kinds', 'stores', 'words'], // what a file is, where results are kept, the page's words
  ['bytes'], // checksums and reading in pieces
];
const layerOf = new Map(layers.flatMap((folders, layer) => folders.map((name) => [name, layer])));
// The workers' scripts, bundled on their own.
const workers = ['stores/scratch_writer.js', 'offline/service_worker.js', 'archives/reader/reader_worker.js'];

test('every folder of the page has its layer, and its modules import only from it and the layers below', () => {
  for (const name of modules) {
    assert.ok(layerOf.has(folderOf(name)), `${folderOf(name)}/ has no layer`);
    for (const imported of imports[name]) {
      if (folderOf(imported) === folderOf(name)) continue;
      assert.ok(layerOf.get(folderOf(imported)) > layerOf.get(folderOf(name)), `${name} imports ${imported}, which is not below it`);
    }
  }
});

test('a row\'s record imports nothing; the list, the conversion, the archives and the stores know no DOM', () => {
  assert.deepEqual(imports['list/file_row.js'], []);
  for (const top of ['list/conversion_list.js', 'conversion/convert_file.js', 'archives/archives.js', 'stores/storage.js']) {
    for (const name of [top, ...reached(top)]) {
      assert.ok(!/\bdocument\b/.test(source[name]), `${name} touches the document`);
      for (const higher of ['view', 'offline', '.']) assert.ok(folderOf(name) !== higher, `${top} reaches ${name}`);
    }
  }
});

// A module is as long as its concern needs; a line, within what a reader takes in at once.
const lineLength = 130;

test(`no line of the page's modules runs past ${lineLength} characters`, () => {
  for (const name of modules.filter((name) => name !== 'kinds/letter_pairs.js')) {
    for (const [index, line] of source[name].split('\n').entries())
      assert.ok([...line].length <= lineLength, `${name}:${index + 1} has ${[...line].length} characters`);
  }
});

test('the workers reach nothing of the page but what they share with it', () => {
  assert.deepEqual([...reached(workers[0])], ['bytes/reading.js']);
  assert.deepEqual([...reached(workers[1])], ['offline/offline_cache.js']);
  assert.deepEqual([...reached(workers[2])].sort(), ['archives/reader/seven_zip_session.js', 'bytes/checksum.js', 'bytes/reading.js']);
});

test('the page loads one script, the bundle', () => {
  const html = readFileSync(new URL('index.html', folder), 'utf8');
  assert.deepEqual([...html.matchAll(/<script src="([^"]+)"/g)].map((found) => found[1]), ['page.js']);
});

test('every link of the page leads to a file the build puts beside it', () => {
  const html = readFileSync(new URL('index.html', folder), 'utf8');
  // Made or copied there by page/CMakeLists.txt.
  const built = { 'guide.md': new URL('../docs/page.md', folder), 'page.js': new URL('main.js', folder),
                  'licenses.txt': new URL('../LICENSE', folder) };
  const links = [...html.matchAll(/ (?:href|src)="([^"#:]+)"/g)].map((found) => found[1]);
  assert.ok(links.includes('guide.md'), 'the footer links to the guide');
  for (const link of links) assert.ok(existsSync(built[link] ?? new URL(link, folder)), `${link} is no file of the page`);
});
