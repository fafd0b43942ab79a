// The list of files under Node, with no page around it: its queue converts the files in the order
// they came, one at a time; a file that fails ends its own row and no other; Clear stops what
// waits and what converts, and nothing of the cleared list is seen or kept after it.
// Usage: node page_list_test.mjs BENCH_TEXT (the bench's DOS prose, bench/make_text.py 2000000)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { deflateRawSync } from 'node:zlib';

import * as zipFormat from '../page/archives/formats/zip.js';
import { MemberFile } from '../page/archives/member_file.js';
import { ConversionList } from '../page/list/conversion_list.js';
import { languages } from '../page/words/languages.js';
import { MemoryStore } from '../page/stores/store_memory.js';
import { chartTable, randomBytes } from './code_page_charts.mjs';
import { volumeMembers } from './arj_fixtures.mjs';
import { dosName, dosZip, splitZip } from './dos_zip.mjs';
import { encode } from './page_fixtures.mjs';

const [benchText] = process.argv.slice(2);
const table = chartTable();
const words = languages.find(({ code }) => code === 'en').words;

// The module's interface over the charts' table, a small block at a time, counting the bytes
// 0xF2-0xFF as it does.
function chartTranslation() {
  const block = new Uint8Array(16);
  let blanked = Array(14).fill(0);
  return {
    blockSize: block.length,
    block: () => block,
    translate: (offset, count) => {
      for (let i = offset; i < offset + count; ++i) block[i] = table[block[i]];
    },
    countBlanked: (count) => {
      for (let i = 0; i < count; ++i) if (block[i] >= 0xf2) blanked[block[i] - 0xf2] += 1;
    },
    takeBlanked: () => {
      const counts = blanked;
      blanked = Array(14).fill(0);
      return counts;
    },
  };
}

// A memory store that records each result it is asked for, how many are open at once, and can
// hold a result's creation until released.
class WatchedStore extends MemoryStore {
  constructor() {
    super();
    this.created = [];
    this.open = 0;
    this.mostOpen = 0;
    this.held = new Map(); // a name → the release of its creation
  }

  async create(path, size) {
    this.created.push(path);
    this.open += 1;
    this.mostOpen = Math.max(this.mostOpen, this.open);
    if (this.held.has(path)) await this.held.get(path).promise;
    const result = await super.create(path, size);
    const close = () => { this.open -= 1; };
    return {
      write: (bytes) => result.write(bytes),
      finish: async () => { close(); return result.finish(); },
      abandon: async () => { close(); return result.abandon(); },
    };
  }

  hold(name) {
    let release;
    const promise = new Promise((resolve) => { release = resolve; });
    this.held.set(name, { promise, release });
    return release;
  }
}

function watchedView() {
  return {
    changed: new Set(),
    announced: [],
    settledTimes: 0,
    notes: new Map(),
    noted: [], // each note as it was given, which the page says aloud too
    changedRow(row) { this.changed.add(row); },
    asView() {
      return {
        changed: (row) => this.changed.add(row),
        announce: (text) => this.announced.push(text(words)),
        note: (key, text) => {
          this.notes.set(key, text(words));
          this.noted.push(text(words));
        },
        settled: () => { this.settledTimes += 1; },
      };
    },
  };
}

function listWith(store, view) {
  return new ConversionList({ translation: Promise.resolve(chartTranslation()), store: Promise.resolve({ current: store }),
                              view: view.asView() });
}

// Waits for the store to have been asked for count results, or for name among them; a fault
// that means it never is fails the test, rather than holding it for ever.
async function untilCreated(store, { count = 1, name = null } = {}) {
  for (let turns = 0; name ? !store.created.includes(name) : store.created.length < count; ++turns) {
    if (turns > 20000) throw new Error(`the store was never asked for ${name ?? `${count} results`}: ${store.created}`);
    await new Promise((resolve) => setTimeout(resolve));
  }
}

const dosFile = (name, text) => ({ path: name, file: new File([Buffer.from(text, 'latin1')], name) });
// 0x8F is П, 0xC4 a horizontal line, in code page 866.
const letter = '\x8F\xC4 ok\r\n';
const converted = [0xcf, 0x5f, 0x20, 0x6f, 0x6b, 0x0d, 0x0a];

async function bytesOf(kept) {
  // A Blob has a bytes() of its own, where Node's is new enough.
  return [...new Uint8Array(await (kept.bytes instanceof Uint8Array ? new Blob([kept.bytes]) : kept).arrayBuffer())];
}

test('files convert in the order they came, one at a time, and the summary comes once, at the end', async () => {
  const store = new WatchedStore();
  const view = watchedView();
  const list = listWith(store, view);
  list.add([dosFile('a.txt', letter), dosFile('b.866', letter)]);
  list.add([dosFile('c.txt', letter)]);
  await list.whenSettled();
  assert.deepEqual(store.created, ['a-1251.txt', 'b.1251', 'c-1251.txt']);
  assert.equal(store.mostOpen, 1, 'one file at a time');
  assert.deepEqual(list.rows.map((row) => row.state), ['done', 'done', 'done']);
  assert.deepEqual(list.results.map((result) => result.name), ['a-1251.txt', 'b.1251', 'c-1251.txt']);
  for (const result of list.results) assert.deepEqual(await bytesOf(result.file), converted);
  assert.deepEqual(list.counts(), { total: 3, converted: 3, kept: 0, failed: 0, waiting: 0, warning: 0, notice: 0, more: false });
  assert.equal(view.settledTimes, 1);
  assert.deepEqual(view.announced, []);
  assert.deepEqual([...view.changed], list.rows, 'every row drawn');
});

test('a file that fails ends its own row, and the next converts', async () => {
  const store = new WatchedStore();
  const view = watchedView();
  const list = listWith(store, view);
  const unreadable = { path: 'gone.txt', file: { size: 7, lastModified: 0, arrayBuffer: () => Promise.reject(new DOMException('gone', 'NotFoundError')),
                                                 slice: () => ({ arrayBuffer: () => Promise.reject(new DOMException('gone', 'NotFoundError')) }) } };
  list.add([dosFile('a.txt', letter), unreadable, { path: 'refused.txt', error: new DOMException('no', 'NotReadableError') },
            dosFile('z.txt', letter)]);
  await list.whenSettled();
  assert.deepEqual(list.rows.map((row) => row.state), ['done', 'failed', 'failed', 'done']);
  assert.deepEqual(list.rows.map((row) => row.status(words)), ['Converted, 7 bytes', words.failures.gone, words.failures.unreadable,
                                                              'Converted, 7 bytes']);
  assert.deepEqual(list.results.map((result) => result.name), ['a-1251.txt', 'z-1251.txt']);
  assert.equal(store.open, 0, 'the failed file\'s result abandoned');
  assert.deepEqual(view.announced.sort(), [`gone.txt: ${words.failures.gone}`, `refused.txt: ${words.failures.unreadable}`]);
  assert.equal(view.settledTimes, 1);
});

test('a row\'s Cancel while it waits ends that row only', async () => {
  const store = new WatchedStore();
  const list = listWith(store, watchedView());
  const release = store.hold('a-1251.txt');
  list.add([dosFile('a.txt', letter), dosFile('b.txt', letter), dosFile('c.txt', letter)]);
  await untilCreated(store);
  list.rows[1].cancel();
  release();
  await list.whenSettled();
  assert.deepEqual(list.rows.map((row) => row.state), ['done', 'failed', 'done']);
  assert.equal(list.rows[1].status(words), words.cancelled);
  assert.deepEqual(store.created, ['a-1251.txt', 'c-1251.txt']);
});

test('Clear mid-way: the file converting stops, those waiting never start, and nothing of the list is seen after', async () => {
  const store = new WatchedStore();
  const view = watchedView();
  const list = listWith(store, view);
  const release = store.hold('b-1251.txt');
  const files = ['a', 'b', 'c', 'd'].map((name) => dosFile(`${name}.txt`, letter));
  list.add(files.slice(0, 2));
  list.add(files.slice(2)); // listed after the first part, in a later turn
  await untilCreated(store, { count: 2 });
  view.changed.clear();
  const stopped = list.cancel();
  release();
  await stopped;
  await list.whenSettled();
  assert.deepEqual(store.created, ['a-1251.txt', 'b-1251.txt'], 'no file after the one converting started');
  assert.equal(store.open, 0, 'the one converting abandoned');
  assert.deepEqual(list.results.map((result) => result.name), ['a-1251.txt']);
  assert.equal(list.rows[1].state, 'failed');
  assert.deepEqual(view.announced, [], 'the cleared rows say nothing');
  assert.equal(view.changed.size, 0, 'and are not drawn');
  assert.equal(view.settledTimes, 0);
});

test('Clear while files are still being listed: the rest are never listed', async () => {
  const store = new WatchedStore();
  const list = listWith(store, watchedView());
  const release = store.hold('file-0-1251.txt');
  // Listed a hundred at a time, a turn of the event loop apart.
  list.add(Array.from({ length: 250 }, (_, index) => dosFile(`file-${index}.txt`, letter)));
  await untilCreated(store);
  assert.equal(list.rows.length, 100, 'the first hundred listed');
  assert.equal(list.counts().more, true, 'more to come, for "Download all" to say');
  const stopped = list.cancel();
  release();
  await stopped;
  await list.whenSettled();
  assert.equal(list.rows.length, 100, 'none listed after the Clear');
  assert.deepEqual(store.created, ['file-0-1251.txt']);
});

test('a list whose list before it ended in a failure converts all the same', async () => {
  const store = new WatchedStore();
  const list = new ConversionList({ translation: Promise.resolve(chartTranslation()), store: Promise.resolve({ current: store }),
                                    view: watchedView().asView(), after: Promise.reject(new Error('the results were not removed')) });
  list.add([dosFile('a.txt', letter)]);
  await list.whenSettled();
  assert.deepEqual(list.rows.map((row) => row.state), ['done']);
});

test('an archive\'s members join the list under its folder, two of one name both arrive, and a file chosen again is not listed again', async () => {
  // Two files of one name, size and time, from two folders through a files input, which gives
  // no folders: one choice, two files.
  const store = new WatchedStore();
  const view = watchedView();
  const list = listWith(store, view);
  const archive = dosZip([
    { name: dosName('ПИСЬМО.TXT'), data: Buffer.from(letter, 'latin1') },
    { name: dosName('ПИСЬМО.TXT'), data: Buffer.from(letter, 'latin1'), method: 0 },
  ]).bytes;
  const loose = { path: 'a.txt', file: new File([Buffer.from(letter, 'latin1')], 'a.txt', { lastModified: 1 }) };
  const twin = { path: 'a.txt', file: new File([Buffer.from(letter, 'latin1')], 'a.txt', { lastModified: 1 }) };
  list.add([{ path: 'АРХИВ.ZIP', file: new File([archive], 'АРХИВ.ZIP') }, loose, twin]);
  await list.whenSettled();
  assert.deepEqual(list.rows.map((row) => [row.path, row.state]), [['АРХИВ.ZIP', 'done'], ['a.txt', 'done'], ['a.txt', 'done'],
    ['АРХИВ/ПИСЬМО.TXT', 'done'], ['АРХИВ/ПИСЬМО.TXT', 'done']]);
  assert.deepEqual(store.created, ['a-1251.txt', 'a-1251-2.txt', 'АРХИВ/ПИСЬМО-1251.TXT', 'АРХИВ/ПИСЬМО-1251-2.TXT']);
  for (const result of list.results) assert.deepEqual(await bytesOf(result.file), converted);
  assert.equal(list.counts().total, 4, 'the archive is not a file of its own');
  assert.equal(list.rows[0].offersZip, true);
  list.add([loose, dosFile('b.txt', letter)]);
  await list.whenSettled();
  assert.deepEqual(list.rows.map((row) => row.path).slice(5), ['b.txt']);
  assert.equal(view.notes.get('again'), '1 file was already in the list: not added again.');
});

test('an office file built on ZIP is not opened as an archive', async () => {
  const store = new WatchedStore();
  const list = listWith(store, watchedView());
  const document = dosZip([{ name: dosName('[Content_Types].xml'), data: Buffer.from('<Types/>') },
                           { name: dosName('word/document.xml'), data: Buffer.from('<w:document/>') }]).bytes;
  list.add([{ path: 'Отчёт.docx', file: new File([document], 'Отчёт.docx') }]);
  await list.whenSettled();
  assert.deepEqual(list.rows.map((row) => [row.path, row.state, row.archive, row.count]), [['Отчёт.docx', 'done', false, 'kept']]);
  assert.deepEqual(store.created, ['Отчёт.docx']);
  assert.deepEqual(await bytesOf(list.results[0].file), [...document]);
  assert.equal(list.rows[0].status(words), `A Word document: kept as it was, ${document.length} bytes`);
});

test('a self-extracting archive opens as its archive, and a program without one is kept as a program', async () => {
  const store = new WatchedStore();
  const list = listWith(store, watchedView());
  // A DOS program's stub, nulls and all, as PKSFX's and ARJ's begin.
  const stub = new Uint8Array([...encode('MZ'), ...new Uint8Array(60), ...randomBytes(2000, 11)]);
  const archive = dosZip([{ name: dosName('ПИСЬМО.TXT'), data: Buffer.from(letter, 'latin1') }]).bytes;
  list.add([{ path: 'ПИСЬМА.EXE', file: new File([stub, archive], 'ПИСЬМА.EXE') },
            { path: 'ИГРА.EXE', file: new File([stub], 'ИГРА.EXE') }]);
  await list.whenSettled();
  assert.deepEqual(list.rows.map((row) => [row.path, row.count]), [['ПИСЬМА.EXE', 'archive'], ['ИГРА.EXE', 'kept'],
    ['ПИСЬМА/ПИСЬМО.TXT', 'converted']]);
  assert.equal(list.rows[0].status(words), 'A ZIP archive: its file is in the list, under ПИСЬМА/.');
  assert.equal(list.rows[1].status(words), `A program: kept as it was, ${words.size(stub.length)}`);
  assert.deepEqual(await bytesOf(list.results.at(-1).file), converted);
});

test('volumes chosen together are one archive; a set short of one names those missing; files only named as volumes are files', async () => {
  const store = new WatchedStore();
  const view = watchedView();
  const list = listWith(store, view);
  const fixture = (name) => readFileSync(new URL(`archives/${name}`, import.meta.url));
  const [first, second, third] = ['volumes.arj', 'volumes.a01', 'volumes.a02'].map(fixture);
  const disks = splitZip(dosZip([{ name: dosName('ОДИН.TXT'), data: Buffer.from(letter.repeat(500), 'latin1'), method: 0 },
                                 { name: dosName('ДВА.TXT'), data: Buffer.from(letter, 'latin1') }]), 1500);
  assert.equal(disks.length, 3);
  const damaged = fixture('methods.arj');
  damaged[damaged.indexOf(Buffer.from(encode('ПРИКАЗ1.TXT', 'ibm866'))) + 2] ^= 1; // inside the second member's header
  const chosen = (path, bytes) => ({ path, file: new File([bytes], path.split('/').pop()) });
  list.add([chosen('ТОМА.ARJ', first), chosen('ТОМА.A01', second), chosen('ТОМА.A02', third),
            chosen('НЕПОЛНЫЙ.ARJ', first), chosen('НЕПОЛНЫЙ.A02', third), chosen('СЕРЕДИНА.A01', second),
            chosen('ДИСКИ.Z01', disks[0]), chosen('ДИСКИ.Z02', disks[1]), chosen('ДИСКИ.ZIP', disks[2]), chosen('КОНЕЦ.ZIP', disks[2]),
            chosen('ЗАПИСКА.A01', Buffer.from(letter, 'latin1')), chosen('ЗАПИСКА.A02', Buffer.from(letter, 'latin1')),
            chosen('ПОВРЕЖДЁН.ARJ', damaged), chosen('ДИСКЕТА1.ZIP', disks[0])]);
  await list.whenSettled();
  const rows = Object.fromEntries(list.rows.map((row) => [row.path, row.status(words)]));
  assert.deepEqual(Object.keys(rows).filter((path) => !path.includes('/')), ['ТОМА.ARJ', 'НЕПОЛНЫЙ.ARJ', 'СЕРЕДИНА.A01',
    'ДИСКИ.Z01', 'КОНЕЦ.ZIP', 'ЗАПИСКА.A01', 'ПОВРЕЖДЁН.ARJ', 'ДИСКЕТА1.ZIP', 'ЗАПИСКА.A02']);
  assert.equal(rows['ТОМА.ARJ'], 'An ARJ archive of 3 volumes: its 3 files are in the list, under ТОМА/.');
  const missing = (names) => `An archive on several floppies, without ${names} among the files chosen: choose all its volumes together.`;
  assert.equal(rows['НЕПОЛНЫЙ.ARJ'], missing('НЕПОЛНЫЙ.A01'));
  assert.equal(rows['СЕРЕДИНА.A01'], missing('СЕРЕДИНА.ARJ, СЕРЕДИНА.A02'));
  assert.equal(rows['ДИСКИ.Z01'], 'A ZIP archive of 3 volumes: its 2 files are in the list, under ДИСКИ/.');
  assert.equal(rows['КОНЕЦ.ZIP'], missing('КОНЕЦ.Z01, КОНЕЦ.Z02'));
  // The first volume, named as PKZIP named every floppy's: told by its number, not by names.
  assert.equal(rows['ДИСКЕТА1.ZIP'], 'Part 1 of an archive split across floppies: join its parts first.');
  assert.equal(view.notes.get('passed ПОВРЕЖДЁН.ARJ'),
               'ПОВРЕЖДЁН.ARJ has damaged headers: searched past them, as arj itself does, 7 more files were found.');
  const results = Object.fromEntries(await Promise.all(list.results.map(async (result) => [result.name, await bytesOf(result.file)])));
  assert.deepEqual(results['ТОМА/ПРИКАЗЫ-1251.TXT'], [...volumeMembers['ПРИКАЗЫ.TXT']].map((byte) => table[byte]));
  assert.deepEqual(results['ДИСКИ/ДВА-1251.TXT'], converted);
  assert.deepEqual([results['ЗАПИСКА-1251.A01'], results['ЗАПИСКА-1251.A02']], [converted, converted]);
});

test('what is not DOS text is kept as it was, under its own name, and converts when asked to', async () => {
  const store = new WatchedStore();
  const view = watchedView();
  const list = listWith(store, view);
  // "Жду ответа. Прошу позвонить завтра." in Windows-1251, by the code page chart.
  const note = Buffer.from([0xc6, 0xe4, 0xf3, 0x20, 0xee, 0xf2, 0xe2, 0xe5, 0xf2, 0xe0, 0x2e, 0x20, 0xcf, 0xf0, 0xee, 0xf8, 0xf3,
                            0x20, 0xef, 0xee, 0xe7, 0xe2, 0xee, 0xed, 0xe8, 0xf2, 0xfc, 0x20, 0xe7, 0xe0, 0xe2, 0xf2, 0xf0, 0xe0, 0x2e]);
  const picture = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0xfc, 0xfc]);
  // ZOO's mark, at 20, after its text.
  const zooHead = Buffer.concat([Buffer.from('ZOO 2.10 Archive.\x1a\0\0', 'latin1'), Buffer.from([0xdc, 0xa7, 0xc4, 0xfd])]);
  list.add([{ path: 'письмо.txt', file: new File([note], 'письмо.txt') }, { path: 'a.png', file: new File([picture], 'a.png') },
            { path: 'b.zoo', file: new File([zooHead], 'b.zoo') }, dosFile('c.txt', letter)]);
  await list.whenSettled();
  assert.deepEqual(store.created, ['письмо.txt', 'a.png', 'b.zoo', 'c-1251.txt']);
  assert.deepEqual(await bytesOf(list.results[0].file), [...note]);
  assert.deepEqual(await bytesOf(list.results[1].file), [...picture]);
  assert.deepEqual(list.rows.map((row) => [row.count, row.marks.map((mark) => mark.text(words))]), [
    ['kept', [words.warnings['windows-1251']]], ['kept', [words.notDosText('image')]], ['kept', [words.otherArchive('zoo')]],
    ['converted', []]]);
  assert.deepEqual(list.counts(), { total: 4, converted: 1, kept: 3, failed: 0, waiting: 0, warning: 0, notice: 0, more: false });
  assert.equal(view.settledTimes, 1);
  list.convertAgain(list.rows[0]);
  assert.equal(list.counts().waiting, 1);
  await list.whenSettled();
  assert.deepEqual(store.created.slice(4), ['письмо-1251.txt']);
  assert.equal(list.rows[0].count, 'converted');
  // No warning now, and the notice of what became blanks: т, у, ш... are 0xF2 and up in Windows-1251.
  assert.deepEqual(list.rows[0].marks.map((mark) => mark.kind), ['notice']);
  assert.equal(view.settledTimes, 2, 'the summary said again');
});

test('a note for while a file converts goes once it is done', async () => {
  const store = new WatchedStore();
  store.noteFor = () => (said) => said.largeInMemory;
  const view = watchedView();
  const list = listWith(store, view);
  const release = store.hold('a-1251.txt');
  list.add([dosFile('a.txt', letter)]);
  await untilCreated(store);
  assert.equal(list.rows[0].note?.(words), words.largeInMemory, 'said while it converts');
  release();
  await list.whenSettled();
  assert.equal(list.rows[0].note, null);
});

test('a file whose later part reads as another code page is warned where that part begins', async () => {
  const list = listWith(new WatchedStore(), watchedView());
  // Code page 866's а-п are 0xA0-0xAF; Windows-1251's а-я 0xE0-0xFF.
  const dos = Buffer.from('\x8f\xe0\xa8\xa2\xa5\xe2, \xac\xa8\xe0! '.repeat(10240).slice(0, 90 << 10), 'latin1');
  const windows = Buffer.from('\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0! '.repeat(10240), 'latin1');
  list.add([{ path: 'half.txt', file: new File([dos, windows], 'half.txt') }]);
  await list.whenSettled();
  const [row] = list.rows;
  assert.equal(row.count, 'converted');
  assert.deepEqual(row.marks.map((mark) => [mark.kind, mark.text(words)]), [['warning', words.laterPart('windows-1251', '90 KB')]]);
});

test('an archive\'s member is judged by its own first bytes, whatever its size and packing', async () => {
  // Each kind that is kept as it was, beside DOS text, just below and above each size the reading
  // of an archive turns on: the head judged (16 KiB), a member read ahead or in a window of the
  // archive (64 KiB packed), and read ahead at all (1 MiB unpacked). Each is stored, deflated as
  // stored blocks (packed a little larger than it is) and deflated small.
  const prose = 'Прошу выдать Петрову И.С. со склада 3 двенадцать ящиков гвоздей, к оплате в течение недели. '
    + 'Сверка остатков проводится в конце месяца, о чём составляется акт за подписью кладовщика.\r\n';
  const textOf = (codePage, length) => {
    const bytes = codePage === 'utf-8' ? new TextEncoder().encode(prose) : encode(prose, codePage);
    return Buffer.concat(Array(Math.ceil(length / bytes.length)).fill(Buffer.from(bytes))).subarray(0, length);
  };
  const withStart = (start, length, seed) => Buffer.concat([Buffer.from(start, 'latin1'),
    Buffer.from(randomBytes(length - start.length, seed))]);
  const kinds = [
    ['image', (length) => withStart('\xff\xd8\xff\xe0\x00\x10JFIF\x00', length, 1)],
    ['program', (length) => withStart('MZ\x90\x00\x03\x00\x00\x00', length, 2)],
    ['pdf', (length) => Buffer.concat([Buffer.from('%PDF-1.4\n'), textOf('utf-8', length - 9)])],
    ['windows-1251', (length) => textOf('windows-1251', length)],
    ['koi8-r', (length) => textOf('koi8-r', length)],
    // Cut at a whole character: a member cut inside one is no longer UTF-8.
    ['utf-8', (length) => textOf('utf-8', length - (length % 2))],
    [null, (length) => textOf('ibm866', length)],
  ];
  const lengths = [(16 << 10) + 1, (64 << 10) - 1, (64 << 10) + 1, (1 << 20) - 1, (1 << 20) + 1];
  const packings = [['stored', 0, null], ['deflated-as-stored', 8, { level: 0 }], ['deflated', 8, { level: 9 }]];
  const members = [];
  for (const [kind, make] of kinds) {
    for (const length of lengths) {
      for (const [packing, method, options] of packings) {
        const data = make(length);
        const name = `${kind ?? 'dos'}-${length}-${packing}.txt`;
        members.push({ name: dosName(name), data, method, packed: options && deflateRawSync(data, options), kind, expectedName: name });
      }
    }
  }
  assert.ok(members.some(({ packed, data }) => packed && packed.length > (64 << 10) && data.length < (1 << 20)),
            'a deflated member too large to be read in a window');
  const store = new WatchedStore();
  const list = listWith(store, watchedView());
  list.add([{ path: 'СКЛАД.ZIP', file: new File([dosZip(members).bytes], 'СКЛАД.ZIP') }]);
  await list.whenSettled();
  const rows = list.rows.slice(1);
  assert.equal(rows.length, members.length);
  for (const [index, member] of members.entries()) {
    const row = rows[index];
    const what = `${row.path}: ${row.status(words)}`;
    assert.equal(row.path, `СКЛАД/${member.expectedName}`);
    assert.equal(row.count, member.kind ? 'kept' : 'converted', what);
    assert.deepEqual(row.marks.map((mark) => mark.text(words)), member.kind ? [words.notDosText(member.kind)] : [], what);
    const expected = member.kind ? member.data : Buffer.from(member.data.map((byte) => table[byte]));
    assert.ok(Buffer.from(await bytesOf(row.result.file)).equals(expected), `${what}: its bytes`);
  }
});

test('the files of one choice listed before are counted once, whatever the parts it comes in', async () => {
  const view = watchedView();
  const list = listWith(new WatchedStore(), view);
  const files = ['a.txt', 'b.txt', 'c.txt'].map((name) => dosFile(name, letter));
  list.add(files);
  await list.whenSettled();
  // A drop of a folder and a file: each of its items comes once it is walked.
  const drop = { again: 0, parts: 2 };
  list.add(files.slice(0, 2), drop);
  list.add(files.slice(2), drop);
  await list.whenSettled();
  assert.equal(view.notes.get('again'), '3 files were already in the list: not added again.');
  assert.deepEqual(view.noted, ['3 files were already in the list: not added again.'], 'said once');
  list.add(files.slice(0, 1));
  await list.whenSettled();
  assert.equal(view.notes.get('again'), '1 file was already in the list: not added again.', 'the next choice counts afresh');
});

test('an archive cut short says so, and counts as recovered only the members read whole', async () => {
  const view = watchedView();
  const list = listWith(new WatchedStore(), view);
  const { bytes, offsets } = dosZip(['ОДИН', 'ДВА', 'ТРИ'].map((name) => ({ name: dosName(`${name}.TXT`), data: Buffer.from(letter, 'latin1') })));
  const lost = dosZip([{ name: dosName('ОДИН.TXT'), data: Buffer.from(letter, 'latin1') }], { withoutDirectory: true }).bytes;
  list.add([{ path: 'ОБРЫВ.ZIP', file: new File([bytes.subarray(0, offsets[2] + 40)], 'ОБРЫВ.ZIP') },
            { path: 'БЕЗ.ZIP', file: new File([lost], 'БЕЗ.ZIP') }]);
  await list.whenSettled();
  assert.deepEqual(list.rows.map((row) => [row.path, row.state]), [['ОБРЫВ.ZIP', 'done'], ['БЕЗ.ZIP', 'done'],
    ['ОБРЫВ/ОДИН.TXT', 'done'], ['ОБРЫВ/ДВА.TXT', 'done'], ['ОБРЫВ/ТРИ.TXT', 'failed'], ['БЕЗ/ОДИН.TXT', 'done']]);
  assert.equal(view.notes.get('recovered ОБРЫВ.ZIP'),
               'ОБРЫВ.ZIP is cut short, its table of contents lost with its end: 2 files recovered whole from their own headers.');
  assert.equal(view.notes.get('recovered БЕЗ.ZIP'), 'БЕЗ.ZIP has lost its table of contents: 1 file recovered from their own headers.');
});

test('an archive\'s own zip holds its members as they are now: Convert anyway makes it wait, and anew', async () => {
  const list = listWith(new WatchedStore(), watchedView());
  // "Жду ответа." in Windows-1251, by the chart.
  const note = Buffer.from([0xc6, 0xe4, 0xf3, 0x20, 0xee, 0xf2, 0xe2, 0xe5, 0xf2, 0xe0, 0x2e, 0x0d, 0x0a]);
  const archive = dosZip([{ name: dosName('ПИСЬМО.TXT'), data: Buffer.from(letter, 'latin1') },
                          { name: dosName('ЗАПИСКА.TXT'), data: note }]).bytes;
  // A ZIP under a name of its own: its zip is a .ZIP all the same.
  list.add([{ path: 'КАССА92.DAT', file: new File([archive], 'КАССА92.DAT') }]);
  await list.whenSettled();
  const [row, , noteRow] = list.rows;
  const contents = async (zip) => {
    const { members } = await zipFormat.open([zip.blob]);
    return Promise.all(members.map(async (member) => [member.path, [...new Uint8Array(await new MemberFile(member).arrayBuffer())]]));
  };
  assert.equal(row.offersZip, true);
  const first = await list.archiveZip(row);
  assert.equal(first.name, 'КАССА92-1251.ZIP');
  assert.deepEqual(await contents(first), [['ПИСЬМО-1251.TXT', converted], ['ЗАПИСКА.TXT', [...note]]]);
  assert.equal(await list.archiveZip(row), first, 'made once, while its members stay as they are');
  list.convertAgain(noteRow);
  assert.equal(row.offersZip, false, 'none while a member waits');
  assert.equal(await list.archiveZip(row), null);
  await list.whenSettled();
  assert.equal(row.offersZip, true);
  const again = await list.archiveZip(row);
  assert.deepEqual(await contents(again), [['ПИСЬМО-1251.TXT', converted],
                                           ['ЗАПИСКА-1251.TXT', [...note].map((byte) => table[byte])]]);
  assert.deepEqual((await contents(again)).map(([name]) => `КАССА92/${name}`), list.results.map((result) => result.name),
                   'what "Download all" holds of it');
});

test('an archive\'s own zip waits for its last member, however large', async () => {
  const store = new WatchedStore();
  const list = listWith(store, watchedView());
  const large = Buffer.from(letter.repeat(Math.ceil((24 << 20) / letter.length)).slice(0, 24 << 20), 'latin1');
  const archive = dosZip([{ name: dosName('ОДИН.TXT'), data: Buffer.from(letter, 'latin1') },
                          { name: dosName('ДВА.TXT'), data: Buffer.from(letter, 'latin1') },
                          { name: dosName('СВОДКА.TXT'), data: large }]).bytes;
  const release = store.hold('АРХИВ/СВОДКА-1251.TXT');
  list.add([{ path: 'АРХИВ.ZIP', file: new File([archive], 'АРХИВ.ZIP') }]);
  await untilCreated(store, { name: 'АРХИВ/СВОДКА-1251.TXT' });
  const [row] = list.rows;
  assert.deepEqual(list.rows.slice(1).map((member) => member.state), ['done', 'done', 'converting']);
  assert.equal(row.offersZip, false, 'no zip while its last member converts');
  assert.equal(await list.archiveZip(row), null);
  release();
  await list.whenSettled();
  assert.equal(row.offersZip, true);
  const { members } = await zipFormat.open([(await list.archiveZip(row)).blob]);
  assert.deepEqual(members.map((member) => [member.path, member.size]),
                   [['ОДИН-1251.TXT', letter.length], ['ДВА-1251.TXT', letter.length], ['СВОДКА-1251.TXT', 24 << 20]]);
});

test('a paragraph of Windows-1251 pasted into a long DOS text, here and there, is no later part', async () => {
  const list = listWith(new WatchedStore(), watchedView());
  const text = readFileSync(benchText);
  // "Прошу выдать..." in Windows-1251, 1.5 KB of it.
  const prose = 'Прошу выдать Петрову И.С. со склада двенадцать ящиков гвоздей, к оплате в течение недели. ';
  const pasted = Buffer.from(encode(prose.repeat(20), 'windows-1251')).subarray(0, 1536);
  // Over the windows the watch reads, from 16 KiB on a sixteenth of the file apart in whole KiB
  // (122 KiB): two, at about 391 KB and 641 KB, with DOS text read in between.
  const stride = 122 << 10;
  const [first, second] = [(16 << 10) + 3 * stride - 256, (16 << 10) + 5 * stride - 256];
  const bytes = Buffer.concat([text.subarray(0, first), pasted, text.subarray(first + pasted.length, second), pasted,
                               text.subarray(second + pasted.length)]);
  assert.equal(bytes.length, 2000000);
  list.add([{ path: 'ОТЧЁТ.TXT', file: new File([bytes], 'ОТЧЁТ.TXT') }]);
  await list.whenSettled();
  const [row] = list.rows;
  assert.equal(row.count, 'converted');
  assert.deepEqual(row.marks.map((mark) => mark.kind), ['notice'], 'its blanks noted, and no warning');
});
