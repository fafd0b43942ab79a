// The page's import graph keeps its design: main.js on top, imported by nothing; the row knows
// no pipeline and no storage; the conversion of a file knows no DOM; no cycle.
// Usage: node page_layout_test.mjs
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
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

test('the row knows no pipeline or storage, the conversion no DOM', () => {
  for (const lower of ['convert_file.js', 'storage.js', 'reading.js', 'zip.js'])
    assert.ok(!reached('file_row.js').has(lower), `file_row.js reaches ${lower}`);
  for (const name of ['convert_file.js', ...reached('convert_file.js')]) {
    assert.ok(!/\bdocument\b/.test(source[name]), `${name} touches the document`);
    for (const higher of ['file_row.js', 'language.js', 'dropped_files.js'])
      assert.ok(!reached(name).has(higher), `${name} reaches ${higher}`);
  }
});

test('the worker reaches nothing of the page but what it shares', () => {
  assert.deepEqual([...reached('scratch_writer.js')], ['reading.js']);
});

test('the page loads one script, the bundle', () => {
  const html = readFileSync(new URL('index.html', folder), 'utf8');
  assert.deepEqual([...html.matchAll(/<script src="([^"]+)"/g)].map((found) => found[1]), ['page.js']);
});
