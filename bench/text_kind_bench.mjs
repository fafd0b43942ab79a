// How often the page's warning rule (textKind) names a text's code page rightly, beside the two
// general detectors Debian packages, uchardet and enca: snippets of Russian prose the rule's table
// was not made from, of 16 to 2,048 characters, in mixed case and in capitals, plain and in a
// box-drawn frame, in each code page. A DOS snippet is right with no warning, any other when the
// warning names its code page. Prints a Markdown table of percent right per cell and tool.
//
//   node bench/text_kind_bench.mjs [SNIPPETS_PER_CELL]
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gunzipSync } from 'node:zlib';
import { textKind } from '../page/kinds/text_kind.js';

const perCell = Number(process.argv[2] ?? 60);

// Held out from the rule's table (page/kinds/make_letter_pairs.py leaves these out).
const heldOut = [
  '/usr/share/man/ru/man1/vim.1.gz', '/usr/share/man/ru/man1/vimdiff.1.gz', '/usr/share/man/ru/man1/vimtutor.1.gz',
  '/usr/share/vim/vim90/tutor/tutor.ru.utf-8', '/usr/share/gnupg/help.ru.txt', '/usr/lib/systemd/catalog/systemd.ru.catalog',
];

// Prose only: lines with Russian words, troff's requests left out, signs no code page here shares
// made plain.
function prose() {
  const lines = [];
  for (const path of heldOut) {
    let text;
    try {
      const bytes = readFileSync(path);
      text = (path.endsWith('.gz') ? gunzipSync(bytes) : bytes).toString('utf8');
    } catch {
      continue;
    }
    for (const line of text.split('\n')) {
      if (line.startsWith('.') || line.startsWith('#') || !/[а-яё]{3}/i.test(line)) continue;
      lines.push(line.replace(/\\f[BIRP]|\\-|\\\(em|\\&/g, '').replace(/[«»„“”]/g, '"').replace(/[—–]/g, '-')
        .replace(/…/g, '...').replace(/[^\x20-\x7eА-Яа-яЁё]/g, ' ').replace(/ +/g, ' ').trim());
    }
  }
  return lines.join(' ');
}

// The same snippets every run.
function random(seed) {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

const boxes = {
  drawn: { corner: ['┌', '┐', '└', '┘'], across: '─', down: '│', joins: ['├', '┤'] },
  ascii: { corner: ['+', '+', '+', '+'], across: '-', down: '|', joins: ['+', '+'] },
};

// The snippet in a table's frame, a line of it a row, a rule between every two rows.
function framed(text, drawing) {
  const width = Math.min(40, text.length);
  const rows = [];
  for (let start = 0; start < text.length; start += width) rows.push(text.slice(start, start + width).padEnd(width));
  const { corner, across, down, joins } = drawing;
  const rule = across.repeat(width + 2);
  const lines = [`${corner[0]}${rule}${corner[1]}`];
  rows.forEach((row, index) => {
    if (index > 0 && index % 2 === 0) lines.push(`${joins[0]}${rule}${joins[1]}`);
    lines.push(`${down} ${row} ${down}`);
  });
  lines.push(`${corner[2]}${rule}${corner[3]}`);
  return lines.join('\r\n') + '\r\n';
}

// Each code page: its iconv name, whether it has box drawing, and what each tool says for it.
const codePages = [
  { name: 'ibm866', iconv: 'CP866', drawn: true, uchardet: 'IBM866', enca: 'IBM866' },
  { name: 'windows-1251', iconv: 'CP1251', drawn: false, uchardet: 'WINDOWS-1251', enca: 'CP1251' },
  { name: 'koi8-r', iconv: 'KOI8-R', drawn: true, uchardet: 'KOI8-R', enca: 'KOI8-R' },
  { name: 'utf-8', iconv: 'UTF-8', drawn: true, uchardet: 'UTF-8', enca: 'UTF-8' },
  { name: 'iso-8859-5', iconv: 'ISO-8859-5', drawn: false, uchardet: 'ISO-8859-5', enca: 'ISO-8859-5' },
];

const text = prose();
const cells = [];
const next = random(866);
for (const codePage of codePages) {
  for (const length of [16, 64, 256, 2048]) {
    for (const capitals of [false, true]) {
      for (const frame of [false, true]) {
        const snippets = [];
        for (let count = 0; count < perCell; ++count) {
          let start = Math.floor(next() * (text.length - length));
          start = text.indexOf(' ', start) + 1;
          let snippet = text.slice(start, start + length);
          if (capitals) snippet = snippet.toUpperCase();
          if (frame) snippet = framed(snippet, codePage.drawn ? boxes.drawn : boxes.ascii);
          snippets.push(new Uint8Array(execFileSync('iconv', ['-f', 'UTF-8', '-t', codePage.iconv], { input: snippet })));
        }
        cells.push({ codePage, length, capitals, frame, snippets });
      }
    }
  }
}

// One run of each tool over every snippet, each in its file; enca fails where it is unsure of
// one, and says all the same what it found for each. Null where the tool is not installed.
function detectorSays(tool, args, files) {
  const { stdout, error } = spawnSync(tool, [...args, ...files], { encoding: 'utf8', maxBuffer: 1 << 26 });
  if (error) return null;
  const said = new Map(stdout.trim().split('\n').map((line) => {
    const colon = line.lastIndexOf(': ');
    return [line.slice(0, colon), line.slice(colon + 2).trim().toUpperCase()];
  }));
  return files.map((file) => said.get(file));
}

const folder = mkdtempSync(join(tmpdir(), 'text-kind-bench-'));
const files = [];
for (const cell of cells) {
  for (const snippet of cell.snippets) {
    const path = join(folder, `${files.length}.txt`);
    writeFileSync(path, snippet);
    files.push(path);
  }
}
const uchardet = detectorSays('uchardet', [], files);
const enca = detectorSays('enca', ['-L', 'russian', '-i'], files);
rmSync(folder, { recursive: true });

const percent = (right, total) => Math.round((100 * right) / total);
console.log('| code page | characters | case | frame | the page | uchardet | enca |');
console.log('|---|---:|---|---|---:|---:|---:|');
let fileIndex = 0;
let behind = 0;
for (const { codePage, length, capitals, frame, snippets } of cells) {
  let page = 0;
  let byUchardet = 0;
  let byEnca = 0;
  for (const snippet of snippets) {
    const said = textKind(snippet);
    if (said === (codePage.name === 'ibm866' ? null : codePage.name)) ++page;
    if (uchardet?.[fileIndex] === codePage.uchardet) ++byUchardet;
    if (enca?.[fileIndex] === codePage.enca) ++byEnca;
    ++fileIndex;
  }
  if (page < Math.max(byUchardet, byEnca)) ++behind;
  const frameName = frame ? (codePage.drawn ? 'box drawing' : 'ASCII') : 'none';
  console.log(`| ${codePage.name} | ${length} | ${capitals ? 'capitals' : 'mixed'} | ${frameName} | ` +
    `${percent(page, perCell)} | ${uchardet ? percent(byUchardet, perCell) : '-'} | ${enca ? percent(byEnca, perCell) : '-'} |`);
}
console.log(`\nThe page behind the better detector in ${behind} of ${cells.length} cells.`);
