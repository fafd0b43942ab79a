// The ARJ archives the page's tests read, made by Debian's arj from the files below, and those
// files, which the tests compare each member with. Run it to make the archives again:
//   node tests/arj_fixtures.mjs tests/archives
// It needs arj (Debian's package arj), and writes with TZ=UTC so that the DOS fields of the
// members made as on DOS (arj -2d) read 1995-03-14 13:20:30 as dos_zip.mjs's dosWhen does.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { boxForm, encode } from './page_fixtures.mjs';
import { randomBytes } from './code_page_charts.mjs';

// An order of some 30 KiB, past the 26 KiB that arj looks back, with lines that repeat and
// numbers that do not.
function order(number) {
  const lines = [`ПРИКАЗ № ${number} от 14 марта 1995 г.`, 'По складу № 3 и мастерской.', ''];
  for (let item = 1; lines.join('\r\n').length < 30000; ++item) {
    lines.push(`${item}. Выдать со склада ${item * 7 % 113} шт. гвоздей, ${item * 13 % 71} кг краски и ` +
               `${item % 9} ящиков стекла бригаде № ${item % 5 + 1}; отметить в журнале.`);
    if (item % 17 === 0) lines.push('', 'Ответственный - начальник склада Петров П. П.', '');
  }
  return encode(`${lines.join('\r\n')}\r\n`, 'ibm866');
}

// Each member of the archives, by its path inside them, '/' between folders: [bytes, the method
// arj is asked for]. It stores a member that would not shrink, as ДАННЫЕ.BIN.
export const methodMembers = {
  'ПРИКАЗ0.TXT': [order(10), 0],
  'ПРИКАЗ1.TXT': [order(11), 1],
  'ПРИКАЗ2.TXT': [order(12), 2],
  'ПРИКАЗ3.TXT': [order(13), 3],
  'ПРИКАЗ4.TXT': [order(14), 4],
  'ПУСТОЙ.TXT': [new Uint8Array(0), 1],
  'ОТЧЁТЫ/ФОРМА.TXT': [boxForm(), 4],
  'ОТЧЁТЫ/ДАННЫЕ.BIN': [randomBytes(5000, 5), 1],
  // Past what the unpacker holds back (64 KiB) and gives on at a time (64 KiB more), and packed
  // larger than the page reads at once (64 KiB): streamed through the unpacker in pieces.
  'ГОД.TXT': [new Uint8Array([...order(30), ...randomBytes(70000, 6), ...order(31), ...order(32), ...order(33), ...order(34)]), 1],
};
// A member larger than a volume, packed: it goes on across all three, in pieces that each are
// packed on their own. Bytes that do not pack make it larger than two volumes of 10 KB.
export const volumeMembers = {
  'ПИСЬМО.TXT': encode('Уважаемый Иван Петрович!\r\nНаправляем Вам приказы.\r\n', 'ibm866'),
  'ПРИКАЗЫ.TXT': new Uint8Array([...order(20), ...randomBytes(16000, 9), ...order(21)]),
  'ОПИСЬ.TXT': encode('Опись: приказы № 20 и 21.\r\n', 'ibm866'),
};
export const unixName = 'Письмо Ивану.txt';
export const unixMember = encode('Иван, жду ответа.\r\n', 'ibm866');
export const unixTime = 795187230; // 1995-03-14 13:20:30 UTC
export const password = 'секрет';

// The file names as DOS wrote them: the name's bytes in code page 866, which arj is given in a
// list file, as an argument cannot carry them.
const dosPath = (path) => Buffer.from(encode(path, 'ibm866'));

function make(folder) {
  const work = mkdtempSync(join(tmpdir(), 'arj-fixtures-'));
  const arj = (...args) => execFileSync('arj', args, { cwd: work, env: { ...process.env, TZ: 'UTC' }, stdio: 'ignore' });
  const listed = (...paths) => {
    writeFileSync(join(work, 'names.lst'), Buffer.concat(paths.flatMap((path) => [dosPath(path), Buffer.from('\n')])));
    return '!names.lst';
  };
  const when = new Date('1995-03-14T13:20:30Z');
  const put = (path, bytes) => {
    const name = Buffer.concat([Buffer.from(`${work}/`), typeof path === 'string' ? Buffer.from(path) : path]);
    writeFileSync(name, bytes);
    utimesSync(name, when, when);
  };
  try {
    mkdirSync(Buffer.concat([Buffer.from(`${work}/`), dosPath('ОТЧЁТЫ')]));
    // As on DOS (-2d): names in code page 866, DOS dates. One member at a time, each by its method;
    // the folder's own entry (-a1) and the archive's comment (-z) with the last.
    writeFileSync(join(work, 'comment.txt'), encode('Приказы по складу, 1995 год.\r\n', 'ibm866'));
    const members = Object.entries(methodMembers);
    for (const [index, [path, [bytes, method]]] of members.entries()) {
      put(dosPath(path), bytes);
      const last = index === members.length - 1;
      arj('a', '-2d', '-y', `-m${method}`, ...(last ? ['-a1', '-zcomment.txt'] : []), 'methods.arj',
          listed(path, ...(last ? ['ОТЧЁТЫ'] : [])));
    }
    for (const [path, bytes] of Object.entries(volumeMembers)) put(dosPath(path), bytes);
    arj('a', '-2d', '-y', '-m1', '-v10k', 'volumes.arj', listed(...Object.keys(volumeMembers)));
    put(unixName, unixMember);
    arj('a', '-y', 'unix.arj', unixName);
    put(dosPath('ПИСЬМО.TXT'), volumeMembers['ПИСЬМО.TXT']);
    arj('a', '-2d', '-y', `-g${password}`, 'garbled.arj', listed('ПИСЬМО.TXT'));
    mkdirSync(folder, { recursive: true });
    for (const name of ['methods.arj', 'volumes.arj', 'volumes.a01', 'volumes.a02', 'unix.arj', 'garbled.arj'])
      copyFileSync(join(work, name), join(folder, name));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) make(resolve(process.argv[2]));
