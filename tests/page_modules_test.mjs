// The page's WebAssembly modules, each one the browser could load, against the published charts:
// all 256 values, and random bytes at every length and start up to a few vectors, with the bytes
// around them left alone, through the page's own loader.
// Usage: node page_modules_test.mjs SCALAR.wasm SIMD128.wasm
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { loadTranslation, loadTranslationModule } from '../page/conversion/translation.js';
import { chartTable, randomBytes } from './code_page_charts.mjs';

const [scalar, simd128] = process.argv.slice(2);
const translationModules = { scalar: readFileSync(scalar), simd128: readFileSync(simd128) };

const expected = chartTable();

const variants = ['scalar', 'simd128'].filter((kind) => WebAssembly.validate(translationModules[kind]));
test('Node validates both modules', () => assert.deepEqual(variants, ['scalar', 'simd128']));
test('the SIMD module is the one loaded where it validates', async () =>
  assert.equal((await loadTranslation(translationModules)).kind, 'simd128'));

for (const kind of variants) {
  test(`${kind}: every byte value as the charts map it`, async () => {
    const translation = await loadTranslationModule(translationModules[kind], kind);
    const block = translation.block();
    for (let byte = 0; byte < 256; ++byte) block[byte] = byte;
    translation.translate(0, 256);
    assert.deepEqual(Array.from(block.subarray(0, 256)), Array.from(expected));
  });

  test(`${kind}: counts each byte 0xF2-0xFF before it becomes a blank, until taken`, async () => {
    const translation = await loadTranslationModule(translationModules[kind], kind);
    const block = translation.block();
    // № (0xFC) three times, ° (0xF8) once, the no-break space (0xFF) twice; 0xF1 (ё) and 0xF0
    // (Ё) are letters and not counted; the byte past the count is not looked at.
    block.set([0xfc, 0x41, 0xfc, 0xf8, 0xf1, 0xf0, 0xff, 0xfc, 0xff, 0xf2, 0xf2]);
    translation.countBlanked(10);
    translation.countBlanked(0);
    assert.deepEqual(translation.takeBlanked(), [1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 2]);
    assert.deepEqual(translation.takeBlanked(), Array(14).fill(0), 'taken, the counts start again');
    // Sixteen bytes at a time where the module can: at each edge of such a step, and in the tail.
    block.fill(0x41, 0, 1000);
    for (const [at, byte] of [[0, 0xf2], [15, 0xf2], [16, 0xff], [31, 0xf1], [32, 0xf8], [500, 0xfc], [991, 0xf2], [999, 0xfe]]) block[at] = byte;
    translation.countBlanked(1000);
    assert.deepEqual(translation.takeBlanked(), [3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1]);
  });

  test(`${kind}: every length and start up to four vectors, the bytes around untouched`, async () => {
    const translation = await loadTranslationModule(translationModules[kind], kind);
    const guard = 0xb3; // a byte the table changes, so that a stray write shows
    for (let start = 0; start < 32; ++start) {
      for (let length = 0; length <= 64; ++length) {
        const input = randomBytes(length, start * 100 + length + 1);
        const block = translation.block();
        block.fill(guard, 0, start + length + 32);
        block.set(input, start);
        translation.translate(start, length);
        const want = new Uint8Array(start + length + 32).fill(guard);
        want.set(input.map((byte) => expected[byte]), start);
        assert.deepEqual(block.subarray(0, start + length + 32), want, `start ${start}, length ${length}`);
      }
    }
  });

  test(`${kind}: a range past the block is cut to fit`, async () => {
    const translation = await loadTranslationModule(translationModules[kind], kind);
    const block = translation.block();
    block.fill(0x8f, translation.blockSize - 4);
    translation.translate(translation.blockSize - 4, 1000);
    assert.deepEqual(Array.from(block.subarray(translation.blockSize - 4)), [0xcf, 0xcf, 0xcf, 0xcf]);
    translation.translate(translation.blockSize + 1, 10); // nothing to do, and no fault
  });
}
