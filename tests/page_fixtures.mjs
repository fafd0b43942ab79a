// Files the page's tests convert, made here so that each test has the same ones.
import { createHash } from 'node:crypto';
import { closeSync, createReadStream, openSync, readFileSync, writeSync } from 'node:fs';
import { join } from 'node:path';

import { chartTable } from './code_page_charts.mjs';

// text in a single-byte code page that Node can decode (ibm866, windows-1251).
export function encode(text, codePage) {
  const decoder = new TextDecoder(codePage);
  const bytes = new Map();
  for (let byte = 0; byte < 256; ++byte) bytes.set(decoder.decode(Uint8Array.of(byte)), byte);
  return Uint8Array.from([...text], (character) => {
    if (!bytes.has(character)) throw new Error(`${character} is not in ${codePage}`);
    return bytes.get(character);
  });
}

// DOS text, none of which may be warned about: the sample, and the sample many times over, so
// that a file takes several slices and shows its progress in steps.
export function pageFixtures(examples) {
  const sample = readFileSync(join(examples, 'report.866'));
  return {
    'report.866': sample,
    'empty.txt': Buffer.alloc(0),
    'big.866': Buffer.concat(Array(Math.ceil((24 << 20) / sample.length)).fill(sample)).subarray(0, 24 << 20),
  };
}

// A box-drawn DOS form with few letters: its frame fills 0xB3-0xDF, as KOI8-R's letters would
// fill 0xC0-0xDF, but in runs of one byte.
export function boxForm() {
  const rows = [];
  for (let number = 1; number <= 40; ++number) {
    rows.push(`║ ${String(number).padEnd(3)}│ ${String(number * 17).padStart(6)} │ ${String(number * 250).padStart(7)},00 │ ${String(number % 7).padStart(3)} ║`,
              number % 5 === 0 ? '╠════╪════════╪═════════════╪═════╣' : '╟────┼────────┼─────────────┼─────╢');
  }
  const form = ['╔════════════════════════════════════╗', '║ НАКЛАДНАЯ № 17     от 14.03.1995 г. ║',
                '╠════╤════════╤═════════════╤═════╣', '║ №  │ АРТ.   │ СУММА, РУБ. │ КЛ. ║', '╠════╪════════╪═════════════╪═════╣',
                ...rows, '╚════╧════════╧═════════════╧═════╝', '  ┌─┐┌─┐┌┬┐  ■ ■ ■  ░▒▓█▄▌▐▀  √ 2 ∙ 3 · 4 ° ¤'];
  return encode(`${form.join('\r\n')}\r\n`, 'ibm866');
}

// DOS text of size bytes, so that no warning is due: every line numbered, so that a slice out of
// place shows, then line, DOS text of its own. Digits pass unchanged, so each converted line is
// its number and the converted rest. Gives the sha256 of the conversion, by the charts.
export function writeNumberedLines(path, size, line) {
  const table = chartTable();
  const rest = encode(line, 'ibm866');
  const convertedRest = Buffer.from(rest.map((byte) => table[byte]));
  const file = openSync(path, 'w');
  const digest = createHash('sha256');
  for (let number = 0, written = 0; written < size; number += 4096) {
    const lines = [];
    const converted = [];
    for (let count = 0; count < 4096; ++count) {
      const digits = Buffer.from(String(number + count).padStart(9));
      lines.push(digits, rest);
      converted.push(digits, convertedRest);
    }
    const length = Math.min(lines.reduce((sum, piece) => sum + piece.length, 0), size - written);
    writeSync(file, Buffer.concat(lines).subarray(0, length));
    digest.update(Buffer.concat(converted).subarray(0, length));
    written += length;
  }
  closeSync(file);
  return digest.digest('hex');
}

export async function sha256OfFile(path) {
  const digest = createHash('sha256');
  for await (const chunk of createReadStream(path)) digest.update(chunk);
  return digest.digest('hex');
}
