// The page's rules that need no browser, under Node: the name a result gets, from a table of odd
// names written out by hand; when a file is said not to look like DOS text, against files of
// each kind and against real DOS text (the sample, the bench's prose, the page tests'
// fixtures), which must never be warned about; and the room for results kept in memory.
// Usage: node page_rules_test.mjs EXAMPLES_FOLDER BENCH_TEXT
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { ResultNames } from '../page/list/names.js';
import { MemoryStore, memoryBound } from '../page/stores/store_memory.js';
import { russianWords } from '../page/words/words_ru.js';
import { blankedFound, textKind } from '../page/kinds/text_kind.js';
import { formatOf } from '../page/kinds/file_kind.js';
import { englishWords } from '../page/words/words_en.js';
import { languages } from '../page/words/languages.js';
import { boxForm, encode, pageFixtures } from './page_fixtures.mjs';

const [examples, benchText] = process.argv.slice(2);

test('names: what Windows or a browser refuses is replaced, and the marker is placed', async () => {
  const cases = [ // chosen as, converted to
    ['report.txt', 'report-1251.txt'],
    ['REPORT.866', 'REPORT.1251'],
    ['README', 'README-1251'],
    ['"quoted".txt', '_quoted_-1251.txt'],
    ['a<b>c:d|e?f*g.txt', 'a_b_c_d_e_f_g-1251.txt'],
    ['back\\slash.txt', 'back_slash-1251.txt'],
    ['tab\there.txt', 'tab_here-1251.txt'],
    ['trailing. ', 'trailing__-1251'],
    ['.hidden', '_hidden-1251'],
    [' leading blank.txt', '_leading blank-1251.txt'],
    ['two  blanks.txt', 'two blanks-1251.txt'],
    ['100%.txt', '100_-1251.txt'],
    ['run.desktop', 'run.desktop-1251'],
    ['NUL.866', '_NUL.1251'],
    ['com1.txt', 'com1-1251.txt'], // no longer reserved once marked
    ['aux', 'aux-1251'],
    ['shortcut.lnk', 'shortcut.lnk-1251'],
    ['ОТЧЁТ.TXT', 'ОТЧЁТ-1251.TXT'],
    ['АРХИВ/sub/CON/письмо.txt', 'АРХИВ/sub/_CON/письмо-1251.txt'],
  ];
  for (const [chosen, expected] of cases) assert.equal((await new ResultNames().namesFor(chosen)).name, expected, chosen);
});

test('names: each component within 250 bytes of UTF-8 (as Firefox keeps them), shortened in its stem', async () => {
  const names = new ResultNames();
  const long = `${'Д'.repeat(125)}.txt`; // 254 bytes
  assert.equal((await names.namesFor(long)).name, `${'Д'.repeat(120)}-1251.txt`); // 249 bytes, one kept for a leading _
  const named = await names.namesFor(`${'Ж'.repeat(200)}/${'a'.repeat(255)}`);
  assert.deepEqual(named.name.split('/'), ['Ж'.repeat(124), `${'a'.repeat(249 - '-1251'.length)}-1251`]);
  // The download's name keeps its own name whole, and as much of its folders' as fits.
  assert.equal(Buffer.byteLength(named.downloadName), 250);
  assert.ok(named.downloadName.endsWith(`_${'a'.repeat(244)}-1251`), named.downloadName);
  // At the limit: a stem that fits to the byte is kept, one byte more is cut.
  assert.equal((await names.namesFor(`${'a'.repeat(240)}.txt`)).name, `${'a'.repeat(240)}-1251.txt`);
  assert.equal((await names.namesFor(`${'b'.repeat(241)}.txt`)).name, `${'b'.repeat(240)}-1251.txt`);
  // Letters of three and four bytes, and a lone surrogate, which becomes the three of U+FFFD.
  assert.equal((await names.namesFor(`${'€'.repeat(90)}.txt`)).name, `${'€'.repeat(80)}-1251.txt`); // 249 bytes
  assert.equal((await names.namesFor(`${'😀'.repeat(70)}.txt`)).name, `${'😀'.repeat(60)}-1251.txt`); // 249 bytes
  assert.equal((await names.namesFor(`${'\ud800'.repeat(90)}.txt`)).name, `${'\ud800'.repeat(80)}-1251.txt`);
});

test('names: a single download carries its folders, and is unique among the rows ignoring case', async () => {
  const names = new ResultNames();
  const given = [];
  for (const chosen of ['Папка 1/ПИСЬМО4.TXT', 'Папка 2/ПИСЬМО4.TXT', 'АРХИВ/sub/CON/письмо.txt', 'a_b/c.txt', 'a/b_c.txt', 'c.txt'])
    given.push(await names.namesFor(chosen));
  assert.deepEqual(given, [
    { name: 'Папка 1/ПИСЬМО4-1251.TXT', downloadName: 'Папка 1_ПИСЬМО4-1251.TXT' },
    { name: 'Папка 2/ПИСЬМО4-1251.TXT', downloadName: 'Папка 2_ПИСЬМО4-1251.TXT' },
    { name: 'АРХИВ/sub/_CON/письмо-1251.txt', downloadName: 'АРХИВ_sub__CON_письмо-1251.txt' },
    { name: 'a_b/c-1251.txt', downloadName: 'a_b_c-1251.txt' },
    { name: 'a/b_c-1251-2.txt', downloadName: 'a_b_c-1251-2.txt' }, // the download's name was taken
    { name: 'c-1251.txt', downloadName: 'c-1251.txt' },
  ]);
});

test('names: a name in use elsewhere is passed over for the next free one', async () => {
  const inFolder = new Set(['report-1251.txt', 'report-1251-2.txt']);
  const names = new ResultNames();
  assert.equal((await names.namesFor('REPORT.txt', async (name) => inFolder.has(name.toLowerCase()))).name, 'REPORT-1251-3.txt');
});


test('names: unique within one conversion, whatever their case', async () => {
  const names = new ResultNames();
  const given = [];
  for (const chosen of ['report.866', 'report.866', 'Report.TXT', 'report.txt', 'REPORT.TXT', 'a/b.866', 'A/B.866', 'b.866'])
    given.push((await names.namesFor(chosen)).name);
  assert.deepEqual(given, ['report.1251', 'report-2.1251', 'Report-1251.TXT', 'report-1251-2.txt', 'REPORT-1251-3.TXT',
                           'a/b.1251', 'A/B-2.1251', 'b.1251']);
});

test('warnings: each kind of file that is not DOS text', () => {
  const utf8 = new TextEncoder();
  const cases = [ // what, bytes, kind
    ['a UTF-8 letter', utf8.encode('Уважаемый Иван Петрович!\r\nПрошу рассмотреть отчёт.\r\n'), 'utf-8'],
    ['one UTF-8 word', utf8.encode('Привет'), 'utf-8'],
    ['a byte-order mark', Uint8Array.of(0xef, 0xbb, 0xbf, 0x41), 'utf-8'],
    ['a PNG picture', Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x8f, 0xe0), 'binary'],
    ['a ZIP archive', Uint8Array.of(0x50, 0x4b, 0x03, 0x04, 0x14, 0x00), 'binary'],
    ['a PDF', utf8.encode('%PDF-1.4\n'), 'binary'],
    ['zero bytes in text', Uint8Array.of(0x8f, 0xe0, 0x00, 0xa8), 'binary'],
    // Only the first 64 KiB are looked at, and they may end inside a letter.
    ['UTF-8 cut inside a letter of two bytes', utf8.encode(`x${'а'.repeat(40000)}`), 'utf-8'],
    ['UTF-8 cut after one byte of three', utf8.encode(`xyz${'€'.repeat(30000)}`), 'utf-8'],
    ['UTF-8 cut after two bytes of three', utf8.encode(`xy${'€'.repeat(30000)}`), 'utf-8'],
  ];
  const letter = 'Уважаемый Иван Петрович! Прошу рассмотреть отчёт склада за третий квартал и сообщить решение.\r\n';
  const order = 'ПРИКАЗ ПО СКЛАДУ: ПРИНЯТЬ ТОВАР, ПРОВЕРИТЬ ВЕС И СДАТЬ ОТЧЁТ В БУХГАЛТЕРИЮ.\r\n';
  // Each in the code page's own box drawing, as a table of that code page is drawn.
  const table = (codePage) => encode(['┌───────────┬───────┐', '│ Гвозди    │  12,5 │', '├───────────┼───────┤',
                                      '│ Краска    │  40,0 │', '└───────────┴───────┘', ''].join('\r\n'), codePage);
  cases.push(
    ['a letter in Windows-1251', encode(letter, 'windows-1251'), 'windows-1251'],
    ['a letter in KOI8-R', encode(letter, 'koi8-r'), 'koi8-r'],
    ['a letter in ISO 8859-5', encode(letter, 'iso-8859-5'), 'iso-8859-5'],
    // Windows-1251's capitals are where code page 866 has box drawing, KOI8-R's where
    // Windows-1251 has its small letters.
    ['an order in capitals, Windows-1251', encode(order, 'windows-1251'), 'windows-1251'],
    ['an order in capitals, KOI8-R', encode(order, 'koi8-r'), 'koi8-r'],
    // KOI8-R's box drawing is where code page 866 has its letters.
    ['a KOI8-R table', table('koi8-r'), 'koi8-r'],
    ['a line of KOI8-R', encode('Жду ответа до пятницы.', 'koi8-r'), 'koi8-r'],
    ['a note of a line in Windows-1251', encode('Жду ответа. Прошу позвонить завтра.', 'windows-1251'), 'windows-1251'],
  );
  for (const [what, bytes, kind] of cases) assert.equal(textKind(bytes), kind, what);
});

test('formats of their own, by their first bytes, and text that starts alike', () => {
  const ascii = (text) => Uint8Array.from(text, (character) => character.charCodeAt(0));
  const cases = [ // what, bytes, format
    ['an old Word or Excel file', Uint8Array.of(0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, 0), 'office-old'],
    ['a PDF', ascii('%PDF-1.4\n'), 'pdf'],
    ['a PNG', Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a), 'image'],
    ['a JPEG', Uint8Array.of(0xff, 0xd8, 0xff, 0xe0), 'image'],
    ['a GIF', ascii('GIF89a'), 'image'],
    ['a TIFF', ascii('II*\0'), 'image'],
    ['a BMP', Uint8Array.of(0x42, 0x4d, 0x36, 0x10, 0, 0, 0, 0, 0, 0, 0x36, 0), 'image'],
    ['a DOS program', Uint8Array.of(0x4d, 0x5a, 0x90, 0, 3, 0), 'program'],
    ['a Linux program', Uint8Array.of(0x7f, 0x45, 0x4c, 0x46, 2, 1), 'program'],
    ['a note that starts as MZ', ascii('MZ: see the list below.\r\n'), null],
    ['a note that starts as BM', ascii('BM 12, BM 14 and BM 20\r\n'), null],
  ];
  for (const [what, bytes, format] of cases) assert.equal(formatOf(bytes), format, what);
});

test('warnings: never on DOS text', () => {
  const texts = {
    'the sample': readFileSync(join(examples, 'report.866')),
    "the bench's prose": readFileSync(benchText),
    ...pageFixtures(examples),
    'a box-drawn form with few letters': boxForm(),
    'the same, in capitals': encode('ПРИКАЗ № 12 ПО СКЛАДУ № 3. ОСТАТКИ НА 01.04.1995 г.\r\n', 'ibm866'),
    'a list with no letters': encode('■ 1994 - 12\r\n■ 1995 - 14\r\n■ 1996 - 9\r\n■ 1997 - 21 √\r\n', 'ibm866'),
    'a price list in capitals': encode('■ ХЛЕБ РЖАНОЙ - 1200\r\n■ МОЛОКО - 900\r\n■ ЧАЙ - 4500\r\n', 'ibm866'),
    'a note of 16 letters in capitals': encode('ЖДУ ОТВЕТА ЗАВТРА', 'ibm866'),
    'a table in capitals': encode(['┌───────────┬───────┐', '│ ГВОЗДИ    │  12,5 │', '└───────────┴───────┘'].join('\r\n'), 'ibm866'),
    // One byte again and again reads as something else in another code page: ПППП is ┼┼┼┼ in
    // KOI8-R, аааа no-break spaces in Windows-1251.
    'a run of one letter': encode('П'.repeat(5000), 'ibm866'),
    'a run of another after a word': encode(`Итого ${'а'.repeat(5000)}`, 'ibm866'),
    // Too little to tell: р is а in Windows-1251, and starts a UTF-8 character of three bytes.
    'a letter of one byte': Uint8Array.of(0xe0),
    'two letters': encode('юг', 'ibm866'),
    // Initials and abbreviations pair letters as no prose does; in KOI8-R they are box drawing
    // between signs, in Windows-1251 signs within words.
    'a form of initials and abbreviations': encode('Ф.И.О.    ИСП.    ТЕЛ.\r\n', 'ibm866'),
    'units of measure': encode('ШТ. КГ РУБ. КОП.', 'ibm866'),
    'abbreviations in capitals': encode('МВД, ГАИ, ЖЭУ-12', 'ibm866'),
    'a table of close columns': encode('│1994│1995│1996│', 'ibm866'),
  };
  for (const [what, bytes] of Object.entries(texts)) {
    // Every start the page could look at, every 64 KiB.
    for (let offset = 0; offset < Math.max(bytes.length, 1); offset += 64 << 10)
      assert.equal(textKind(new Uint8Array(bytes.subarray(offset))), null, `${what} at ${offset}`);
  }
});

test('room in memory: taken by each result, given back by one abandoned', async () => {
  const store = new MemoryStore(); // as from file:// in Chromium, with no private file system
  assert.equal(await store.roomFor(1), memoryBound);
  const kept = await store.create('kept.1251', 100 << 20);
  await kept.write(new Uint8Array(1));
  await kept.finish();
  const abandoned = await store.create('abandoned.1251', 200 << 20);
  assert.equal(await store.roomFor(1), memoryBound - (300 << 20));
  await abandoned.abandon();
  await abandoned.abandon(); // a second abandon gives nothing back twice
  assert.equal(await store.roomFor(1), memoryBound - (100 << 20));
});

// Every text of a set of words, functions called with sample values.
function allTexts(words) {
  return Object.entries(words).flatMap(([key, value]) => {
    if (key === 'blanked') return [value([['№', 3], [null, 1]], words.noBreakSpace)];
    if (key === 'missingVolumes') return [value(['ТОМА.A01']), value(['ТОМА.A01', 'ТОМА.A02'])];
    if (typeof value === 'function') return [value('ПИСЬМО.TXT', '2 КБ'), value(1, 3)].map(String);
    if (typeof value === 'object') return allTexts(value);
    return [value];
  });
}

test('Russian as the page shows it: no line ends on a word of one letter, or inside a count of a blanked sign', () => {
  const shown = languages.find(({ code }) => code === 'ru').words;
  const texts = allTexts(shown);
  assert.ok(texts.some((text) => text.includes('в\u00a0Windows-1251')), 'the words are set');
  for (const text of texts) assert.doesNotMatch(text, /(^|[\s(«„—])[авиксуоя] /iu, text);
  assert.match(shown.blanked([['є', 64]], shown.noBreakSpace), /є\u00a0—\u00a064/);
});

test('Russian: the terms Russians use, and none of the calques', () => {
  const texts = allTexts(russianWords);
  const all = texts.join('\n');
  const terms = ['перекодир', 'кодировк', 'DOS (CP866)', 'псевдографик', 'побайтно',
                 'каждый байт заменяется одним байтом, и размер файла не меняется', 'В очереди', 'Перекодируется…',
                 'Готово, ', 'Отменено', 'Выбрать файлы', 'Выбрать папку', 'Скачать всё архивом ZIP', 'Сохранять в папку…',
                 'удалён или перемещён после того, как его выбрали', 'Не удалось прочитать файл',
                 'Не хватает места: диск заполнен или исчерпана квота браузера', 'браузер прервал запись результата',
                 'Этот браузер не может выполнить перекодировку', 'концы строк',
                 'Заменены пробелами: №\u00a0—\u00a03, неразрывный пробел\u00a0—\u00a01.'];
  for (const term of terms) assert.ok(all.includes(term), `no «${term}»`);
  const filesKept = (count) => russianWords.keptFiles(count).split(' как')[0];
  const files = [1, 2, 5, 11, 12, 21, 22, 25, 101, 111, 112, 1000].map(filesKept);
  assert.deepEqual(files, ['1 файл оставлен', '2 файла оставлены', '5 файлов оставлены', '11 файлов оставлены',
                           '12 файлов оставлены', '21 файл оставлен', '22 файла оставлены', '25 файлов оставлены',
                           '101 файл оставлен', '111 файлов оставлены', '112 файлов оставлены', '1000 файлов оставлены']);
  // The teens take the form of five in every hundred, whatever their last digit.
  for (const count of [11, 12, 13, 14, 111, 112, 113, 114, 1011, 1012, 1013, 1014]) {
    assert.equal(filesKept(count), `${count} файлов оставлены`);
    assert.equal(russianWords.sizes.bytes(count), `${count} байт`);
  }
  for (const [count, form] of [[3, 'файла'], [4, 'файла'], [23, 'файла'], [104, 'файла'], [1021, 'файл'], [1022, 'файла']])
    assert.equal(filesKept(count).split(' ').slice(0, 2).join(' '), `${count} ${form}`);
  const calques = [/перев[оеёа]д/i, /перевож/i, /байт в байт/i, /встают на свои места/i, /сохраняет свои папки/i,
                   /txt даёт/i, /не переведён/i, /оставляет этой странице/, /начало результата/, /нет других знаков/,
                   /готово: \d/];
  for (const calque of calques) {
    const found = texts.filter((text) => calque.test(text));
    assert.deepEqual(found, [], `${calque} is a calque`);
  }
});

test('notices: each byte 0xF2-0xFF by its character, the most often found first', () => {
  const counts = Array(14).fill(0);
  counts[0xfc - 0xf2] = 3; // №
  counts[0xf8 - 0xf2] = 1; // °
  counts[0xff - 0xf2] = 2; // the no-break space
  counts[0xf2 - 0xf2] = 1; // Є
  assert.deepEqual(blankedFound(counts), [['№', 3], [null, 2], ['Є', 1], ['°', 1]]);
  assert.equal(blankedFound(Array(14).fill(0)), null, 'no notice where nothing became a blank');
  const found = blankedFound(counts);
  assert.equal(englishWords.blanked(found, englishWords.noBreakSpace), 'Became blanks: № × 3, the no-break space × 2, Є × 1, ° × 1.');
  assert.equal(russianWords.blanked(found, russianWords.noBreakSpace), 'Заменены пробелами: №\u00a0—\u00a03, неразрывный пробел\u00a0—\u00a02, Є\u00a0—\u00a01, °\u00a0—\u00a01.');
});
