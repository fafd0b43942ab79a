// The page's reading of ARJ archives under Node, on archives made by Debian's arj
// (arj_fixtures.mjs, which also gives the files they hold): every method, CP866 and UTF-8 names,
// DOS and Unix times, a password, damage of each kind, volumes, and an ARJ after a program.
// Usage: node page_arj_test.mjs ARCHIVES_FOLDER (tests/archives)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { crc32 } from 'node:zlib';

import * as arj from '../page/archives/formats/arj.js';
import { BitReader, needBytes, unpacking } from '../page/archives/formats/arj_unpacking.js';
import { MemberFile } from '../page/archives/member_file.js';
import { methodMembers, unixMember, unixName, unixTime, volumeMembers } from './arj_fixtures.mjs';
import { randomBytes } from './code_page_charts.mjs';
import { dosWhen } from './dos_zip.mjs';
import { encode } from './page_fixtures.mjs';

const [archives = new URL('archives', import.meta.url).pathname] = process.argv.slice(2);
const fixture = (name) => new Uint8Array(readFileSync(join(archives, name)));
const opened = (...parts) => arj.open(parts.map((bytes) => new Blob([bytes])));

async function streamed(file) {
  const reader = file.stream().getReader();
  const parts = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return new Uint8Array(Buffer.concat(parts));
    parts.push(value);
  }
}
const outcome = (reading) => reading.then((bytes) => ({ bytes }), (error) => ({ failure: error.reason ?? error.name }));
// Each member read at once, as the list reads a small one ahead, and through its stream: both
// give the same bytes, or fail for the same reason.
async function readBothWays(member) {
  const file = new MemberFile(member);
  const atOnce = await outcome(file.arrayBuffer().then((buffer) => new Uint8Array(buffer)));
  assert.deepEqual(await outcome(streamed(file)), atOnce, `${member.path}: read at once and through its stream`);
  return atOnce.bytes ?? atOnce.failure;
}
const contents = async ({ members }) => Object.fromEntries(await Promise.all(members.filter((member) => !member.folder)
  .map(async (member) => [member.path, member.failure?.reason ?? await readBothWays(member)])));
const expectedOf = (members) => Object.fromEntries(Object.entries(members).map(([path, value]) => [path, Array.isArray(value) ? value[0] : value]));

// Where each header of an archive starts, the name it holds, and its member's packed bytes: to
// damage one of them, or to unpack them by hand.
function headers(bytes) {
  const found = [];
  for (let at = 0; at + 4 <= bytes.length;) {
    const size = bytes[at + 2] | (bytes[at + 3] << 8);
    if (size === 0) break;
    const first = bytes[at + 4];
    const nameEnd = bytes.indexOf(0, at + 4 + first);
    const packed = found.length === 0 ? 0 : new DataView(bytes.buffer, bytes.byteOffset + at + 4).getUint32(12, true);
    found.push({ at, name: Buffer.from(bytes.subarray(at + 4 + first, nameEnd)), dataStart: at + 4 + size + 4 + 2, packed,
                 method: bytes[at + 4 + 5] });
    at += 4 + size + 4 + 2 + packed;
  }
  return found;
}
const headerOf = (bytes, path) => headers(bytes).find(({ name }) => name.equals(Buffer.from(encode(path.replace('/', '\\'), 'ibm866')))
  || name.equals(Buffer.from(encode(path, 'ibm866'))));

test('every method, 0 to 4, unpacks each member whole, with its CP866 name, its folder and its DOS fields as they stand', async () => {
  const read = await opened(fixture('methods.arj'));
  assert.deepEqual(await contents(read), expectedOf(methodMembers));
  assert.deepEqual(read.members.filter((member) => member.folder).map((member) => member.path), ['ОТЧЁТЫ']);
  for (const member of read.members.filter((each) => !each.folder)) {
    assert.deepEqual([member.dos, member.unixTime], [dosWhen, null], member.path);
  }
  assert.deepEqual([read.cut, read.passed], [false, null]);
});

test('an archive made on Unix has its UTF-8 name and its Unix time; a password\'s member fails by its reason', async () => {
  const [member] = (await opened(fixture('unix.arj'))).members;
  assert.deepEqual([member.path, member.unixTime, member.dos, member.modified], [unixName, unixTime, null, unixTime * 1000]);
  assert.deepEqual(await readBothWays(member), unixMember);
  assert.deepEqual(await contents(await opened(fixture('garbled.arj'))), { 'ПИСЬМО.TXT': 'encrypted' });
});

test('the unpackers take their packed bytes in pieces of any size, and stop at damage', () => {
  const bytes = fixture('methods.arj');
  for (const [path, [data]] of Object.entries(methodMembers)) {
    // arj stores what packing would not shrink, whatever method it was asked for.
    const { dataStart, packed, method } = headerOf(bytes, path);
    if (method === 0 || data.length === 0) continue;
    const raw = bytes.subarray(dataStart, dataStart + packed);
    for (const pieceSize of [1, 3, 7, 4096]) {
      const reader = new BitReader();
      const made = [];
      let fed = 0;
      for (const step of unpacking(method, reader, data.length)) {
        if (step !== needBytes) made.push(step);
        else {
          reader.feed(fed < raw.length ? raw.subarray(fed, fed + pieceSize) : null);
          fed += pieceSize;
        }
      }
      assert.deepEqual(new Uint8Array(Buffer.concat(made)), data, `${path} in pieces of ${pieceSize}`);
    }
  }
  // Packed bytes that run out long before the size is made are damage, not zeros made up to
  // the size: the fastest method reads zeros as literals for ever.
  const { dataStart, packed } = headerOf(bytes, 'ПРИКАЗ4.TXT');
  const reader = new BitReader();
  reader.feed(bytes.subarray(dataStart, dataStart + packed / 2));
  reader.feed(null);
  assert.throws(() => [...unpacking(4, reader, methodMembers['ПРИКАЗ4.TXT'][0].length)], { reason: 'damagedData' });
  // A match before anything is made, by hand in the fastest method's fields: 1, 0 and 0 for a
  // length of 3, then 0 and nine 0s for a distance of 1.
  const before = new BitReader();
  before.feed(Uint8Array.of(0b1000_0000, 0b0000_0000));
  before.feed(null);
  assert.throws(() => [...unpacking(4, before, 3)], { reason: 'damagedData' });
  // A block whose code of lengths has one of 17 bits, longer than any ARJ sends: 1 symbol in the
  // block, 1 length sent, 7 and ten ones more.
  const bits = '0000000000000001' + '00001' + '111' + '1111111111' + '0';
  const long = new BitReader();
  long.feed(Uint8Array.from(bits.padEnd(128, '0').match(/.{8}/g), (byte) => parseInt(byte, 2)));
  long.feed(null);
  assert.throws(() => [...unpacking(1, long, 3)], { reason: 'damagedData' });
});

test('damage stays with its member: a checksum, a header passed as arj passes it, the archive cut short, its main header', async () => {
  const original = fixture('methods.arj');
  const expected = expectedOf(methodMembers);
  const damaged = (edit) => {
    const bytes = original.slice();
    edit(bytes);
    return bytes;
  };
  const second = headerOf(original, 'ПРИКАЗ2.TXT');
  const cases = [
    ['a byte of a stored member', damaged((bytes) => { bytes[headerOf(original, 'ПРИКАЗ0.TXT').dataStart + 100] ^= 1; }),
     { ...expected, 'ПРИКАЗ0.TXT': 'checksum' }, false, null],
    ['a byte of a packed member', damaged((bytes) => { bytes[second.dataStart + second.packed - 20] ^= 0x40; }),
     { ...expected, 'ПРИКАЗ2.TXT': 'damagedData' }, false, null],
    ['a header', damaged((bytes) => { bytes[headerOf(original, 'ПРИКАЗ1.TXT').at + 20] ^= 1; }),
     Object.fromEntries(Object.entries(expected).filter(([path]) => path !== 'ПРИКАЗ1.TXT')), false, 7],
    ['the main header', damaged((bytes) => { bytes[10] ^= 1; }), expected, false, 9],
    ['cut inside a member', original.subarray(0, headerOf(original, 'ПРИКАЗ3.TXT').dataStart + 1000),
     { 'ПРИКАЗ0.TXT': expected['ПРИКАЗ0.TXT'], 'ПРИКАЗ1.TXT': expected['ПРИКАЗ1.TXT'], 'ПРИКАЗ2.TXT': expected['ПРИКАЗ2.TXT'],
       'ПРИКАЗ3.TXT': 'cut' }, true, null],
    ['cut before its end mark', original.subarray(0, original.length - 4), expected, true, null],
  ];
  for (const [what, bytes, files, cut, passed] of cases) {
    const read = await opened(bytes);
    const got = await contents(read);
    // A damaged packed member may fail by its checksum or by what cannot be unpacked.
    for (const [path, value] of Object.entries(got)) if (value === 'checksum' && files[path] === 'damagedData') got[path] = 'damagedData';
    assert.deepEqual(got, files, what);
    assert.deepEqual([read.cut, read.passed], [cut, passed], what);
  }
  await assert.rejects(opened(new Uint8Array([0x60, 0xea, 0x26, 0x00, ...randomBytes(60, 2)])), { reason: 'damagedArchive', detail: 'arj' });
});

test('volumes read as one archive, a member across them whole; one missing is asked for', async () => {
  const [first, second, third] = ['volumes.arj', 'volumes.a01', 'volumes.a02'].map(fixture);
  const read = await opened(first, second, third);
  assert.deepEqual(await contents(read), expectedOf(volumeMembers));
  assert.equal(read.members.find((member) => member.path === 'ПРИКАЗЫ.TXT').pieces.length, 3);
  await assert.rejects(opened(first, second), { reason: 'moreVolumes', detail: { count: 3, part: null, goesOn: true } });
  await assert.rejects(opened(second), { reason: 'moreVolumes' });
  // A member begun in a volume not given, or whose middle is in one, is nothing whole; those
  // after it are.
  assert.deepEqual(await contents(await opened(second, third)), { 'ПРИКАЗЫ.TXT': 'cut', 'ОПИСЬ.TXT': volumeMembers['ОПИСЬ.TXT'] });
  assert.deepEqual(await contents(await opened(first, third)),
                   { 'ПИСЬМО.TXT': volumeMembers['ПИСЬМО.TXT'], 'ПРИКАЗЫ.TXT': 'cut', 'ОПИСЬ.TXT': volumeMembers['ОПИСЬ.TXT'] });
});

test('an ARJ after a program, as a self-extracting one, is found and read; a program without one is not', async () => {
  // A DOS program's stub, with the mark of an ARJ header but no sound header in it.
  const stub = new Uint8Array([...encode('MZ', 'ibm866'), ...new Uint8Array(60), 0x60, 0xea, 0x10, 0x00, ...randomBytes(20000, 4)]);
  const selfExtracting = new Uint8Array([...stub, ...fixture('methods.arj')]);
  assert.equal(await arj.within(new Blob([selfExtracting])), true);
  assert.deepEqual(await contents(await opened(selfExtracting)), expectedOf(methodMembers));
  assert.equal(await arj.within(new Blob([stub])), false);
});

test('a member packed by a method arj never wrote fails by it, and the members after it are read', async () => {
  const bytes = fixture('methods.arj');
  const { at } = headerOf(bytes, 'ПРИКАЗ1.TXT');
  const size = bytes[at + 2] | (bytes[at + 3] << 8);
  bytes[at + 4 + 5] = 7; // the method
  new DataView(bytes.buffer).setUint32(at + 4 + size, crc32(bytes.subarray(at + 4, at + 4 + size)) >>> 0, true);
  const read = await opened(bytes);
  const member = read.members.find((each) => each.path === 'ПРИКАЗ1.TXT');
  assert.deepEqual([member.failure.reason, member.failure.detail], ['method', 'ARJ -m7']);
  assert.deepEqual((await contents(read))['ПРИКАЗ2.TXT'], methodMembers['ПРИКАЗ2.TXT'][0]);
});
