// The page's import graph keeps its design: main.js on top, imported by nothing, and below it
// layers that import only downwards; a row's record imports nothing, and the view draws it; the
// list, the conversion of a file and the stores know no DOM; no cycle.
// Usage: node page_layout_test.mjs
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { test } from 'node:test';

const folder = new URL('../page/', import.meta.url);
const modules = readdirSync(folder).filter((name) => name.endsWith('.js'));
const source = Object.fromEntries(modules.map((name) => [name, readFileSync(new URL(name, folder), 'utf8')]));
const imports = Object.fromEntries(modules.map((name) => [name,
  [...source[name].matchAll(/^import .* from '\.\/([^']+)';$/gm)].map((found) => found[1])]));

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

// The layers, top down: a module may import only from layers below its own. Each layer's modules
// that are not listed are an error, so that a new module is placed on purpose.
const layers = [
  ['main.js'],
  ['list_view.js', 'download_all.js', 'dropped_files.js', 'texts.js', 'offline_page.js'],
  ['row_view.js', 'conversion_list.js', 'language.js'],
  ['row_details.js', 'file_row.js', 'convert_file.js', 'archive_files.js', 'zip_results.js', 'storage.js', 'languages.js',
   'row_counts.js', 'not_dos_text.js'],
  ['archive_directory.js', 'store_folder.js', 'store_private.js', 'names.js', 'text_kind.js', 'file_kind.js',
   'translation.js', 'words_en.js', 'words_ru.js', 'failures.js'],
  ['archive_member.js', 'archive_names.js', 'store_memory.js', 'letter_pairs.js', 'elements.js'],
  ['zip.js', 'kept_results.js'],
  ['checksum.js', 'deflating.js'],
  ['reading.js', 'offline_cache.js'],
];
// The workers' scripts, bundled on their own.
const workers = ['scratch_writer.js', 'service_worker.js'];
const layerOf = new Map(layers.flatMap((names, layer) => names.map((name) => [name, layer])));

test('every module of the page has its layer, and imports only from layers below it', () => {
  for (const name of modules.filter((name) => !workers.includes(name))) {
    assert.ok(layerOf.has(name), `${name} has no layer`);
    for (const imported of imports[name])
      assert.ok(layerOf.get(imported) > layerOf.get(name), `${name} imports ${imported}, which is not below it`);
  }
});

test('a row\'s record imports nothing; the list, the conversion and the stores know no DOM', () => {
  assert.deepEqual(imports['file_row.js'], []);
  for (const top of ['conversion_list.js', 'convert_file.js', 'storage.js']) {
    for (const name of [top, ...reached(top)]) {
      assert.ok(!/\bdocument\b/.test(source[name]), `${name} touches the document`);
      for (const higher of ['list_view.js', 'row_view.js', 'download_all.js', 'language.js', 'dropped_files.js', 'texts.js'])
        assert.ok(!reached(name).has(higher), `${name} reaches ${higher}`);
    }
  }
});

test('the workers reach nothing of the page but what they share with it', () => {
  assert.deepEqual([...reached('scratch_writer.js')], ['reading.js']);
  assert.deepEqual([...reached('service_worker.js')], ['offline_cache.js']);
});

test('the page loads one script, the bundle', () => {
  const html = readFileSync(new URL('index.html', folder), 'utf8');
  assert.deepEqual([...html.matchAll(/<script src="([^"]+)"/g)].map((found) => found[1]), ['page.js']);
});

test('every link of the page leads to a file the build puts beside it', () => {
  const html = readFileSync(new URL('index.html', folder), 'utf8');
  // Made or copied there by page/CMakeLists.txt.
  const built = { 'guide.md': new URL('../docs/page.md', folder), 'page.js': new URL('main.js', folder) };
  const links = [...html.matchAll(/ (?:href|src)="([^"#:]+)"/g)].map((found) => found[1]);
  assert.ok(links.includes('guide.md'), 'the footer links to the guide');
  for (const link of links) assert.ok(existsSync(built[link] ?? new URL(link, folder)), `${link} is no file of the page`);
});
