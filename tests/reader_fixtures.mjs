// The archives the page reads through 7-Zip, made here, and the files the tests compare each
// member with. Run it to make the archives again:
//   node tests/reader_fixtures.mjs tests/archives
// A RAR archive is written byte by byte, as RAR 2 for DOS stored its members (no RAR writer is
// free to run). The LZH archives are made by Debian's jlha-utils, the CAB by gcab and the 7z by
// 7z (p7zip-full). jlha takes no name that is not UTF-8, so its members are named in ASCII and
// renamed after, with their headers' checksums made again, as LHA for DOS would have written
// them. The public archives that the tests read beside these are in archives/libarchive/.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { crc32 as zlibCrc32 } from 'node:zlib';
import { encode } from './page_fixtures.mjs';

function letter(number) {
  const lines = [`Уважаемый Иван Петрович!`, '', `Направляем Вам приказ № ${number} и опись к нему.`];
  for (let item = 1; item <= number; ++item) lines.push(`${item}. Получить на складе ${item * 7} ящиков стекла.`);
  return encode(`${lines.join('\r\n')}\r\nС уважением, Петров П. П.\r\n`, 'ibm866');
}

// Each archive's members, by their paths, '/' between folders: their bytes, or null for a folder.
export const readerMembers = {
  'stored.rar': { 'ПИСЬМА': null, 'ПИСЬМА/ПРИКАЗ.TXT': letter(12), 'ПИСЬМА/ОПИСЬ.TXT': letter(3), 'СПРАВКА.TXT': letter(1) },
  'level0.lzh': { 'ПРИКАЗ.TXT': letter(40) },
  'level1.lzh': { 'ПРИКАЗ.TXT': letter(41) },
  'level2.lzh': { 'ПРИКАЗ.TXT': letter(42) },
  'lh0.lzh': { 'ПРИКАЗ.TXT': letter(43) },
  'mszip.cab': { 'ПРИКАЗ.TXT': letter(50), 'ОПИСЬ.TXT': letter(5) },
  'lzma.7z': { 'ПРИКАЗЫ/ПРИКАЗ.TXT': letter(60), 'ПРИКАЗЫ/ОПИСЬ.TXT': letter(6) },
};
// DOS's fields of 1995-03-14 13:20:30, the time of every member of stored.rar.
export const storedTime = { date: ((1995 - 1980) << 9) | (3 << 5) | 14, time: (13 << 11) | (20 << 5) | 15 };

const dosName = (path) => Buffer.from(encode(path.replaceAll('/', '\\'), 'ibm866'));

// RAR 2's headers each begin with the low half of their CRC-32, taken from their type on.
function rarHeader(type, flags, fields) {
  const body = Buffer.concat([Buffer.from([type]), Buffer.from(Uint16Array.of(flags).buffer), Buffer.alloc(2), fields]);
  body.writeUInt16LE(body.length + 2, 3);
  const crc = Buffer.alloc(2);
  crc.writeUInt16LE(zlibCrc32(body) & 0xffff);
  return Buffer.concat([crc, body]);
}

// A RAR archive as RAR 2 for DOS wrote one of stored members: a member's header, then its bytes.
export function storedRar(members) {
  const parts = [Buffer.from('Rar!\x1a\x07\x00', 'latin1'), rarHeader(0x73, 0, Buffer.alloc(6))];
  for (const [path, bytes] of Object.entries(members)) {
    const data = Buffer.from(bytes ?? []);
    const name = dosName(path);
    const fields = Buffer.alloc(25);
    fields.writeUInt32LE(data.length, 0); // packed
    fields.writeUInt32LE(data.length, 4); // unpacked
    fields[8] = 0; // MS-DOS
    fields.writeUInt32LE(zlibCrc32(data) >>> 0, 9);
    fields.writeUInt32LE((storedTime.date << 16) | storedTime.time, 13);
    fields[17] = 20; // RAR 2.0 unpacks it
    fields[18] = 0x30; // stored
    fields.writeUInt16LE(name.length, 19);
    fields.writeUInt32LE(bytes === null ? 0x10 : 0x20, 21);
    // 0x8000: a size follows; 0xe0: a folder.
    parts.push(rarHeader(0x74, 0x8000 | (bytes === null ? 0xe0 : 0), Buffer.concat([fields, name])), data);
  }
  parts.push(Buffer.from([0xc4, 0x3d, 0x7b, 0x00, 0x40, 0x07, 0x00]));
  return Buffer.concat(parts);
}

// CRC-16 as LHA takes it (the ARC polynomial, reflected).
function crc16(bytes) {
  let crc = 0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >>> 1) ^ 0xa001 : crc >>> 1;
  }
  return crc;
}

// An LZH archive of one member, its ASCII name replaced by name in code page 866, of the same
// length, and its header's checksum made again: level 0 and 1 headers sum their bytes, level 2
// takes a CRC-16 of the whole header in an extended header of its own.
function renamedLzh(archive, ascii, name) {
  const bytes = Buffer.from(archive);
  const at = bytes.indexOf(ascii);
  dosName(name).copy(bytes, at);
  const level = bytes[20];
  if (level < 2) {
    let sum = 0;
    for (let index = 2; index < 2 + bytes[0]; ++index) sum += bytes[index];
    bytes[1] = sum & 0xff;
    return bytes;
  }
  const size = bytes.readUInt16LE(0);
  for (let next = 24; bytes.readUInt16LE(next) !== 0;) {
    const extended = next + 2;
    const extendedSize = bytes.readUInt16LE(next);
    if (bytes[extended] === 0) {
      bytes.writeUInt16LE(0, extended + 1);
      bytes.writeUInt16LE(crc16(bytes.subarray(0, size)), extended + 1);
    }
    next = extended + extendedSize - 2;
  }
  return bytes;
}

function make(folder) {
  const work = mkdtempSync(join(tmpdir(), 'reader-fixtures-'));
  const run = (program, ...args) => execFileSync(program, args, { cwd: work, env: { ...process.env, TZ: 'UTC' }, stdio: 'ignore' });
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'stored.rar'), storedRar(readerMembers['stored.rar']));
  for (const [archive, options] of [['level0.lzh', 'a0o5'], ['level1.lzh', 'a1o6'], ['level2.lzh', 'a2o7'], ['lh0.lzh', 'a1z']]) {
    writeFileSync(join(work, 'ABCDEF.TXT'), readerMembers[archive]['ПРИКАЗ.TXT']);
    run('lha', options, archive, 'ABCDEF.TXT');
    writeFileSync(join(folder, archive), renamedLzh(readFileSync(join(work, archive)), 'ABCDEF', 'ПРИКАЗ'));
  }
  // gcab and 7z take the names in UTF-8, and write them so.
  for (const [path, bytes] of Object.entries(readerMembers['mszip.cab'])) writeFileSync(join(work, path), bytes);
  run('gcab', '-c', '-z', join(folder, 'mszip.cab'), ...Object.keys(readerMembers['mszip.cab']));
  mkdirSync(join(work, 'ПРИКАЗЫ'));
  for (const [path, bytes] of Object.entries(readerMembers['lzma.7z'])) writeFileSync(join(work, path), bytes);
  rmSync(join(folder, 'lzma.7z'), { force: true });
  run('7z', 'a', '-m0=LZMA2', join(folder, 'lzma.7z'), ...Object.keys(readerMembers['lzma.7z']));
  rmSync(work, { recursive: true, force: true });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) make(resolve(process.argv[2]));
