// The page's reading of ZIP archives under Node, on archives written byte by byte as DOS
// archivers wrote them (dos_zip.mjs): what a file is by its first bytes, names in CP866, UTF-8
// and Info-ZIP's Unicode Path, names that would leave the archive's folder, members read back
// and checked, and each damage an old archive comes with.
// Usage: node page_archive_test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { crc32, deflateRawSync } from 'node:zlib';

import * as zip from '../page/archives/formats/zip.js';
import { firstBytes } from '../page/archives/member_check.js';
import { MemberFile } from '../page/archives/member_file.js';
import { fileKindOf } from '../page/kinds/file_kind.js';
import { textKind } from '../page/kinds/text_kind.js';
import { randomBytes } from './code_page_charts.mjs';
import { dosName, dosWhen, dosZip, extendedTimeField, unicodePathField } from './dos_zip.mjs';
import { encode } from './page_fixtures.mjs';

const letter = new TextEncoder().encode('Letter one, in DOS text\r\n'.repeat(40));

// The NTFS extra field (0x000a) as Windows archivers write it: its times in 100 ns since 1601.
function ntfsTimeField(seconds) {
  const field = Buffer.alloc(4 + 32);
  field.writeUInt16LE(0x000a, 0);
  field.writeUInt16LE(32, 2);
  field.writeUInt16LE(1, 8); // the tag of the three times
  field.writeUInt16LE(24, 10);
  for (const at of [12, 20, 28]) field.writeBigUInt64LE((BigInt(seconds) + 11644473600n) * 10000000n, at);
  return field;
}
// The archive is read as the page reads it, through the ZIP format's open(); archive stands for
// it beside its members, which carry what reads them.
const opened = (bytes) => zip.open([new Blob([bytes])]).then((read) => ({ archive: null, ...read }));
// A member is read in two ways: a small one at once (as the list reads it ahead), any through
// its stream. Both must give the same bytes, or fail for the same reason.
async function streamed(file) {
  const reader = file.stream().getReader();
  const parts = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return new Uint8Array(Buffer.concat(parts));
    parts.push(value);
  }
}
const outcome = (reading) => reading.then((bytes) => ({ bytes }), (error) => ({ failure: [error.reason ?? error.name, error.detail ?? null] }));
async function readBothWays(archive, member) {
  const file = new MemberFile(member);
  const atOnce = await outcome(file.arrayBuffer().then((buffer) => new Uint8Array(buffer)));
  assert.deepEqual(await outcome(streamed(file)), atOnce, `${member.path}: read at once and through its stream`);
  return atOnce;
}
const bytesOf = async (archive, member) => {
  const { bytes, failure } = await readBothWays(archive, member);
  assert.equal(failure, undefined, `${member.path}: ${failure}`);
  return bytes;
};
const failureOf = async (archive, member) => {
  if (member.failure) return [member.failure.reason, member.failure.detail];
  return (await readBothWays(archive, member)).failure ?? null;
};

test('a file is known by its first bytes, whatever its name', () => {
  const head = (...parts) => {
    const bytes = new Uint8Array(512);
    for (const [at, content] of parts) bytes.set(typeof content === 'string' ? [...content].map((c) => c.charCodeAt(0)) : content, at);
    return bytes;
  };
  const cases = [
    [head([0, 'PK\x03\x04']), 'zip'],
    [head([0, 'PK\x05\x06']), 'zip'], // an empty archive
    [head([0, 'PK00PK\x03\x04']), 'zip'],
    [head([0, 'PK\x07\x08PK\x03\x04']), 'split-zip'],
    [head([0, [0x60, 0xea, 0x29, 0x00]]), 'arj'],
    [head([0, 'Rar!\x1a\x07\x00']), 'rar'],
    [head([0, [0x25, 0x00]], [2, '-lh5-']), 'lzh'],
    [head([0, [0x22, 0x00]], [2, '-lz5-']), 'lzh'],
    [head([0, [0x37, 0x7a, 0xbc, 0xaf, 0x27, 0x1c]]), '7z'],
    [head([0, 'MSCF\0\0\0\0']), 'cab'],
    [head([0, 'ZOO 2.10 Archive.\x1a\0\0'], [20, [0xdc, 0xa7, 0xc4, 0xfd]]), 'zoo'],
    [head([0, 'HA\x02\x00\x22']), 'ha'],
    [head([0, [0x1f, 0x8b, 0x08, 0x00]]), 'gzip'],
    [head([0, 'letters/'], [257, 'ustar\x0000']), 'tar'],
    [head([0, 'HAHA, said the letter\r\n']), null],
    [head([0, 'PKZIP 2.04g manual\r\n']), null],
    [head([0, '-lh5- is a method']), null],
    [new Uint8Array(0), null],
  ];
  for (const [bytes, kind] of cases) assert.equal(fileKindOf(bytes), kind, String.fromCharCode(...bytes.subarray(0, 12)));
  // The text check knows the same marks: a DOS text that begins as RAR's mark does, but no more
  // of it, is text to both.
  const text = encode('Rar! - отчёт склада за март\r\n', 'ibm866');
  assert.deepEqual([fileKindOf(text), textKind(text)], [null, null]);
  const rar = Uint8Array.from([...'Rar!\x1a\x07\x01\x05'].map((c) => c.charCodeAt(0)).concat([...text]));
  assert.deepEqual([fileKindOf(rar), textKind(rar)], ['rar', 'binary']);
});

test('names are read as the archiver wrote them, and kept inside the archive\'s folder', async () => {
  const ru = (text) => new TextEncoder().encode(text);
  // ПИСЬМА\ПИСЬМО1.TXT, №°│.TXT, as the chart gives them.
  const letters = Uint8Array.of(0x8f, 0x88, 0x91, 0x9c, 0x8c, 0x80, 0x5c, 0x8f, 0x88, 0x91, 0x9c, 0x8c, 0x8e, 0x31, 0x2e, 0x54, 0x58, 0x54);
  // Zip on Unix: its own names in the locale's UTF-8, unmarked, and a DOS name carried there.
  const unix = 0x031e;
  const cases = [ // name bytes, extra, flags, path, renamed, made by
    [letters, [], 0, 'ПИСЬМА/ПИСЬМО1.TXT', false],
    [letters, [], 0, 'ПИСЬМА/ПИСЬМО1.TXT', false, unix],
    [ru('Отчёт/итог.txt'), [], 0, 'Отчёт/итог.txt', false, unix],
    [Uint8Array.of(0xfc, 0xf8, 0xb3, 0x2e, 0x54, 0x58, 0x54), [], 0, '№°│.TXT', false],
    [ru('Отчёт/итог.txt'), [], 0x800, 'Отчёт/итог.txt', false],
    [dosName('ОТЧЕТ.TXT'), unicodePathField(dosName('ОТЧЕТ.TXT'), 'Отчёт.txt'), 0, 'Отчёт.txt', false],
    // A field written for another name: a tool renamed the member since.
    [dosName('НОВЫЙ.TXT'), unicodePathField(dosName('СТАРЫЙ.TXT'), 'Старый.txt'), 0, 'НОВЫЙ.TXT', false],
    [dosName('..\\..\\AUTOEXEC.BAT'), [], 0, 'AUTOEXEC.BAT', true],
    [dosName('C:\\DOS\\ПИСЬМО.TXT'), [], 0, 'DOS/ПИСЬМО.TXT', true],
    [dosName('/ПИСЬМО.TXT'), [], 0, 'ПИСЬМО.TXT', true],
    [dosName('А\\\\Б.TXT'), [], 0, 'А/Б.TXT', true],
    [Uint8Array.of(0x80, 0x07, 0x81, 0x2e, 0x54), [], 0, 'А_Б.T', true],
  ];
  const { archive, members } = await opened(dosZip(cases.map(([name, extra, flags, , , madeBy]) => ({ name, extra, flags, madeBy, data: letter }))).bytes);
  assert.deepEqual(members.map((member) => [member.path, member.renamed]), cases.map(([, , , path, renamed]) => [path, renamed]));
  for (const member of members) assert.deepEqual(await bytesOf(archive, member), letter, member.path);
});

test('members are read back, stored and deflated, with their DOS dates as they stand and only the times they came with', async () => {
  const when1979 = { date: 0, time: 0 };
  const large = randomBytes(200 << 10, 7);
  const largeText = new Uint8Array(Buffer.concat([...Array(30000).keys()].map((line) => Buffer.from(`${line} строка\r\n`))));
  const { archive, members, recovered } = await opened(dosZip([
    { name: dosName('ПИСЬМА\\'), folder: true },
    { name: dosName('ПИСЬМА\\ПИСЬМО1.TXT'), data: letter, method: 0 },
    { name: dosName('ПИСЬМА\\ПИСЬМО2.TXT'), data: letter, extra: extendedTimeField(795187230) },
    { name: dosName('ПУСТОЙ.TXT'), data: [], when: when1979 },
    // Larger than a window's share: streamed from the archive, deflated and stored.
    { name: dosName('БОЛЬШОЙ.BIN'), data: large, method: 0 },
    { name: dosName('БОЛЬШОЙ.TXT'), data: largeText },
    { name: dosName('NTFS.TXT'), data: letter, extra: ntfsTimeField(795187230) },
  ]).bytes);
  assert.equal(recovered, false);
  assert.deepEqual(members.map((member) => [member.path, member.folder, member.dos, member.unixTime]), [
    ['ПИСЬМА', true, dosWhen, null],
    ['ПИСЬМА/ПИСЬМО1.TXT', false, dosWhen, null],
    ['ПИСЬМА/ПИСЬМО2.TXT', false, dosWhen, 795187230],
    ['ПУСТОЙ.TXT', false, when1979, null],
    ['БОЛЬШОЙ.BIN', false, dosWhen, null],
    ['БОЛЬШОЙ.TXT', false, dosWhen, null],
    ['NTFS.TXT', false, dosWhen, 795187230], // its NTFS time made an extended one
  ]);
  assert.equal(members[1].modified, new Date(1995, 2, 14, 13, 20, 30).getTime());
  assert.equal(members[2].modified, 795187230000);
  assert.deepEqual(await bytesOf(archive, members[1]), letter);
  assert.deepEqual(await bytesOf(archive, members[2]), letter);
  assert.deepEqual(await bytesOf(archive, members[3]), new Uint8Array(0));
  assert.deepEqual(await bytesOf(archive, members[4]), large);
  assert.deepEqual(await bytesOf(archive, members[5]), largeText);
});

test('an archive without its table of contents is recovered from its headers, sizes after the data or before', async () => {
  // A stored member whose data holds what looks like a descriptor for it, 100 bytes in, with a
  // wrong checksum: only the unpacked bytes tell it from the real one.
  const decoy = new Uint8Array([...letter.subarray(0, 100), 0x50, 0x4b, 0x07, 0x08, 1, 2, 3, 4, 100, 0, 0, 0, 100, 0, 0, 0, ...letter.subarray(0, 50)]);
  const listed = [
    { name: dosName('ОДИН.TXT'), data: letter, descriptor: 'signed' },
    { name: dosName('ДВА.TXT'), data: letter, descriptor: 'unsigned' },
    { name: dosName('ТРИ.TXT'), data: decoy, method: 0, descriptor: 'signed' },
    { name: dosName('ЧЕТЫРЕ.TXT'), data: letter },
  ];
  for (const options of [{ withoutDirectory: true }, { marker: true, withoutDirectory: true }]) {
    const { archive, members, recovered } = await opened(dosZip(listed, options).bytes);
    assert.equal(recovered, true);
    assert.deepEqual(members.map((member) => member.path), ['ОДИН.TXT', 'ДВА.TXT', 'ТРИ.TXT', 'ЧЕТЫРЕ.TXT']);
    for (const [index, member] of members.entries()) assert.deepEqual(await bytesOf(archive, member), new Uint8Array(listed[index].data));
  }
  // A table of contents that is there but unreadable counts as lost.
  const { bytes, directoryAt } = dosZip(listed);
  bytes[directoryAt] = 0;
  assert.equal((await opened(bytes)).recovered, true);
});

test('an archive cut short gives its whole members, and each cut one fails', async () => {
  const { bytes, offsets, directoryAt } = dosZip([
    { name: dosName('ОДИН.TXT'), data: letter },
    { name: dosName('ДВА.TXT'), data: letter, descriptor: 'signed' },
    { name: dosName('ТРИ.TXT'), data: letter },
  ]);
  const failures = async (cutAt) => {
    const { archive, members, cut } = await opened(bytes.subarray(0, cutAt));
    return [cut, await Promise.all(members.map((member) => failureOf(archive, member)))];
  };
  assert.deepEqual(await failures(offsets[2] + 40), [true, [null, null, ['cut', null]]]);
  assert.deepEqual(await failures(offsets[1] + 60), [true, [null, ['cut', null]]]);
  // The third's header itself is cut: what is left of it is nothing to read.
  assert.deepEqual(await failures(offsets[2] + 10), [false, [null, null]]);
  // Whole but for its table of contents.
  assert.deepEqual(await failures(directoryAt + 10), [false, [null, null, null]]);
});

test('a member that is not what its record says fails, by its reason', async () => {
  const packed = deflateRawSync(letter);
  const even = Uint8Array.from({ length: 300000 }, (_, index) => (index * 7919) % 251);
  const listed = [
    { name: dosName('ВЕРНЫЙ.TXT'), data: letter },
    { name: dosName('СУММА.TXT'), data: letter, crc: 0x12345678 },
    { name: dosName('БОМБА.TXT'), data: letter, declaredSize: 100 },
    { name: dosName('ОБРЫВ.TXT'), data: letter, method: 8, packed: packed.subarray(0, packed.length - 4), declaredSize: letter.length },
    { name: dosName('ШИФР.TXT'), data: letter, flags: 1 },
    { name: dosName('AES.TXT'), data: letter, method: 99 },
    { name: dosName('IMPLODE.TXT'), data: letter, method: 6 },
    { name: dosName('BZIP2.TXT'), data: letter, method: 12 },
    { name: dosName('МУСОР.TXT'), data: letter, method: 12300 }, // a header of garbage
    // Its declared size is where the unpacker's first piece ends (16 KiB in Node), the checksum
    // that of those bytes: only the bytes that come after tell the bomb.
    { name: dosName('РОВНО.TXT'), data: even, declaredSize: 16384, crc: crc32(even.subarray(0, 16384)) >>> 0 },
  ];
  const { archive, members } = await opened(dosZip(listed).bytes);
  assert.deepEqual(await Promise.all(members.map((member) => failureOf(archive, member))), [
    null, ['checksum', null], ['inflated', null], ['damagedData', null], ['encrypted', null], ['encrypted', null],
    ['earlyMethod', 'Implode'], ['method', 'bzip2'], ['damagedHeader', null], ['inflated', null],
  ]);
});

test('members that share their data or reach into the table of contents are refused, as zip bombs are built', async () => {
  const { bytes, offsets, directoryAt } = dosZip([
    { name: dosName('ОДИН.TXT'), data: letter },
    { name: dosName('ДВА.TXT'), data: letter },
  ]);
  // The second entry of the table points at the first's record.
  const view = new DataView(bytes.buffer);
  const second = directoryAt + 46 + dosName('ОДИН.TXT').length;
  view.setUint32(second + 42, offsets[0], true);
  let read = await opened(bytes);
  assert.deepEqual(await Promise.all(read.members.map((member) => failureOf(read.archive, member))), [null, ['overlap', null]]);
  // The second's data would run on into the table.
  view.setUint32(second + 42, offsets[1], true);
  view.setUint32(second + 20, directoryAt, true);
  read = await opened(bytes);
  assert.deepEqual(await Promise.all(read.members.map((member) => failureOf(read.archive, member))), [null, ['overlap', null]]);
  // The second lies past the archive's end: cut off with it, no zip bomb.
  view.setUint32(second + 42, bytes.length + 100, true);
  view.setUint32(second + 20, letter.length, true);
  read = await opened(bytes);
  assert.deepEqual(await Promise.all(read.members.map((member) => failureOf(read.archive, member))), [null, ['cut', null]]);
});

test('a member whole by its own header is read where its neighbour\'s size reaches into it, and the neighbour fails', async () => {
  const { bytes, offsets, directoryAt } = dosZip([
    { name: dosName('ОДИН.TXT'), data: letter, method: 0 },
    { name: dosName('ДВА.TXT'), data: letter },
    { name: dosName('ТРИ.TXT'), data: letter },
  ]);
  // The first says it is larger than it is, into the second's header, as a bad writer leaves it.
  const view = new DataView(bytes.buffer);
  view.setUint32(directoryAt + 20, offsets[1] - offsets[0] - 30 - dosName('ОДИН.TXT').length + 10, true);
  view.setUint32(directoryAt + 24, offsets[1] - offsets[0] - 30 - dosName('ОДИН.TXT').length + 10, true);
  const { archive, members } = await opened(bytes);
  assert.deepEqual(await Promise.all(members.map((member) => failureOf(archive, member))), [['overlap', null], null, null]);
  assert.deepEqual(await bytesOf(archive, members[1]), letter);
});

test('the end record is the archive\'s own: not one planted in its comment, cut off with it, or of a ZIP stored inside', async () => {
  const real = [{ name: dosName('ПЕРВЫЙ.TXT'), data: letter }];
  const fake = dosZip([{ name: dosName('FAKE.TXT'), data: letter.subarray(0, 10) }]).bytes;
  const inner = dosZip([{ name: dosName('ВНУТРИ.TXT'), data: letter }]).bytes;
  const cases = [
    ['a comment that ends in a whole ZIP of its own', dosZip(real, { comment: fake }).bytes, ['ПЕРВЫЙ.TXT']],
    ['a comment cut short, a ZIP inside what is left', dosZip(real, { comment: fake, commentLength: fake.length + 500 }).bytes,
     ['ПЕРВЫЙ.TXT']],
    ['bytes after the archive', new Uint8Array([...dosZip(real).bytes, ...fake.subarray(0, 40)]), ['ПЕРВЫЙ.TXT']],
    ['a ZIP stored as its last member', dosZip([...real, { name: dosName('АРХИВ.ZIP'), data: inner, method: 0 }]).bytes,
     ['ПЕРВЫЙ.TXT', 'АРХИВ.ZIP']],
  ];
  for (const [what, bytes, names] of cases) {
    const { archive, members, recovered } = await opened(bytes);
    assert.deepEqual([members.map((member) => member.path), recovered], [names, false], what);
    assert.deepEqual(await bytesOf(archive, members[0]), letter, what);
  }
});

test('a Zip64 archive is read by its own end record, whatever the old one says of disks; a split one is named', async () => {
  const zip64 = (edit) => {
    const { bytes } = dosZip([{ name: dosName('ОДИН.TXT'), data: letter }], { zip64: true });
    const view = new DataView(bytes.buffer);
    edit(view, bytes.length - 22, bytes.length - 22 - 20 - 56);
    return bytes;
  };
  // Writers put 0xFFFF in each field of the old record, disks too, for Zip64's to say.
  const read = await opened(zip64((view, end) => [4, 6].forEach((at) => view.setUint16(end + at, 0xffff, true))));
  assert.deepEqual(read.members.map((member) => member.path), ['ОДИН.TXT']);
  assert.deepEqual(await bytesOf(read.archive, read.members[0]), letter);
  await assert.rejects(opened(zip64((view, end, record) => view.setUint32(record + 16, 4, true))), { reason: 'moreVolumes', detail: { count: 5, part: 4 } });
});

test('a ZIP after a program or other bytes is found, its offsets counted from the file\'s start or its own', async () => {
  const members = [{ name: dosName('ОДИН.TXT'), data: letter }, { name: dosName('ДВА.TXT'), data: letter, method: 0 }];
  const stub = new Uint8Array([...encode('MZ'), ...randomBytes(3000, 7)]);
  const plain = dosZip(members).bytes;
  // As zip -A leaves it: every offset moved on by the stub's length.
  const adjusted = plain.slice();
  const view = new DataView(adjusted.buffer);
  const { directoryAt, offsets } = dosZip(members);
  const end = adjusted.length - 22;
  view.setUint32(end + 16, directoryAt + stub.length, true);
  let entry = directoryAt;
  for (const offset of offsets) {
    view.setUint32(entry + 42, offset + stub.length, true);
    entry += 46 + view.getUint16(entry + 28, true);
  }
  // Zip64's locator, too, counts from the archive's start, short of where its record now is.
  const zip64 = dosZip(members, { zip64: true }).bytes;
  for (const [what, archive] of [['concatenated', plain], ['adjusted', adjusted], ['concatenated Zip64', zip64]]) {
    const bytes = new Uint8Array([...stub, ...archive]);
    assert.equal(await zip.within(new Blob([bytes])), true, what);
    const read = await opened(bytes);
    assert.deepEqual(await Promise.all(read.members.map((member) => bytesOf(read.archive, member))), [letter, letter], what);
  }
  assert.equal(await zip.within(new Blob([stub])), false, 'a program with no archive in it');
  // One member, its table of 100 bytes before the record: the program's bytes are none.
  const nowhere = new Uint8Array([0x50, 0x4b, 5, 6, 0, 0, 0, 0, 1, 0, 1, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0]);
  assert.equal(await zip.within(new Blob([stub, nowhere])), false, 'an end record that leads nowhere');
});

test('a part of a split archive is named as one, and a file with nothing of an archive fails as damaged', async () => {
  const { bytes } = dosZip([{ name: dosName('ОДИН.TXT'), data: letter }]);
  const last = bytes.slice();
  new DataView(last.buffer).setUint16(last.length - 22 + 4, 2, true); // this is disk 2, counting from 0
  await assert.rejects(opened(last), { reason: 'moreVolumes', detail: { count: 3, part: 2 } });
  // The first part begins with a data descriptor's signature, as PKZIP marks it.
  await assert.rejects(opened(new Uint8Array([0x50, 0x4b, 0x07, 0x08, ...bytes])), { reason: 'moreVolumes', detail: { count: 2, part: 0 } });
  await assert.rejects(opened(bytes.subarray(0, 20)), { reason: 'damagedArchive' });
  await assert.rejects(opened(new Uint8Array([0x50, 0x4b, 0x03, 0x04, ...new Uint8Array(40).fill(0x41)])), { reason: 'damagedArchive' });
  // An empty archive is no failure.
  assert.deepEqual((await opened(dosZip([]).bytes)).members, []);
});

test('a Zip64 archive of 65,536 members, past what the old end record counts, is read through its own', async () => {
  const listed = Array.from({ length: 65536 }, (_, index) => ({ name: dosName(`${index >> 8}\\${index & 255}.TXT`),
                                                                data: letter.subarray(0, index % 97), method: 0 }));
  const { archive, members, recovered } = await opened(dosZip(listed, { zip64: true }).bytes);
  assert.equal(recovered, false);
  assert.equal(members.length, 65536);
  assert.equal(members[65535].path, '255/255.TXT');
  assert.deepEqual(await bytesOf(archive, members[65535]), letter.subarray(0, 65535 % 97));
});

test('a member\'s head is its own first bytes, gathered from small pieces, and no more of it is unpacked', async () => {
  // A browser's unpacking may hand a member's bytes on in pieces smaller than the head.
  const data = randomBytes(40000, 3);
  let pieces = 0;
  const stream = new ReadableStream({
    pull(controller) {
      controller.enqueue(data.slice(pieces * 1000, (pieces + 1) * 1000));
      pieces += 1;
    },
  }, { highWaterMark: 0 });
  assert.deepEqual(await firstBytes(stream, 16384), data.subarray(0, 16384));
  assert.equal(pieces, 17, 'unpacked no further than the head');
});
