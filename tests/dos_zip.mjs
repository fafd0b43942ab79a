// ZIP archives laid out byte by byte the way DOS archivers of the 1990s wrote them (PKZIP 2.04g,
// Info-ZIP on DOS): "made by" MS-DOS 2.0, DOS attributes, names in code page 866 with no UTF-8
// flag, local DOS dates; and the damaged forms such archives come in. Only this file makes the
// tests' archives: none is taken from an archive the tests did not write.
import { crc32, deflateRawSync } from 'node:zlib';

// Names as their CP866 bytes, from the chart: А-П 0x80-0x8F, Р-Я 0x90-0x9F, а-п 0xA0-0xAF,
// р-я 0xE0-0xEF, Ё 0xF0, ё 0xF1, № 0xFC.
const dosLetters = 'АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп';
export function dosName(text) {
  return Uint8Array.from([...text], (character) => {
    const upper = dosLetters.indexOf(character);
    if (upper >= 0) return 0x80 + upper;
    const late = 'рстуфхцчшщъыьэюя'.indexOf(character);
    if (late >= 0) return 0xe0 + late;
    const other = { Ё: 0xf0, ё: 0xf1, '№': 0xfc, '°': 0xf8, '│': 0xb3 }[character];
    if (other !== undefined) return other;
    if (character.charCodeAt(0) < 0x80) return character.charCodeAt(0);
    throw new Error(`${character} has no byte here`);
  });
}

// 1995-03-14 13:20:30, local, as DOS keeps it.
export const dosWhen = { date: ((1995 - 1980) << 9) | (3 << 5) | 14, time: (13 << 11) | (20 << 5) | (30 >> 1) };

function field(id, bytes) {
  const out = Buffer.alloc(4 + bytes.length);
  out.writeUInt16LE(id, 0);
  out.writeUInt16LE(bytes.length, 2);
  Buffer.from(bytes).copy(out, 4);
  return out;
}

// The Info-ZIP Unicode Path field for raw, naming it utf8Name.
export function unicodePathField(raw, utf8Name, crc = crc32(raw)) {
  const body = Buffer.alloc(5);
  body[0] = 1;
  body.writeUInt32LE(crc >>> 0, 1);
  return field(0x7075, Buffer.concat([body, Buffer.from(utf8Name)]));
}

export function extendedTimeField(seconds) {
  const body = Buffer.alloc(5);
  body[0] = 1;
  body.writeUInt32LE(seconds, 1);
  return field(0x5455, body);
}

// members: [{name: bytes, data: bytes, method: 0 or 8 (8 unless told), flags, descriptor:
// 'signed' or 'unsigned' (sizes after the data, as PKZIP wrote to a pipe), extra (both
// headers), crc (else the data's), declaredSize, folder, when, madeBy ("version made by", MS-DOS
// 2.0 unless told)}]. options: zip64 (Zip64 end
// records and a 16-bit count past its limit), withoutDirectory, marker (PK00 before all), comment
// (the end record's) and commentLength (what the record says of it, its own length unless told).
// Gives {bytes, offsets: each member's local header offset, directoryAt}.
export function dosZip(members, { zip64 = false, withoutDirectory = false, marker = false, comment = [],
                                 commentLength = comment.length } = {}) {
  const parts = [];
  let offset = 0;
  const push = (bytes) => {
    parts.push(Buffer.from(bytes));
    offset += bytes.length;
  };
  if (marker) push(Buffer.from('PK00'));
  const central = [];
  const offsets = [];
  for (const member of members) {
    const data = Buffer.from(member.data ?? []);
    const method = member.method ?? (member.folder ? 0 : 8);
    const packed = Buffer.from(member.packed ?? (method === 8 ? deflateRawSync(data) : data));
    const crc = member.crc ?? crc32(data) >>> 0;
    const size = member.declaredSize ?? data.length;
    const flags = (member.flags ?? 0) | (member.descriptor ? 8 : 0);
    const { date, time } = member.when ?? dosWhen;
    const extra = Buffer.from(member.extra ?? []);
    const name = Buffer.from(member.name);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(flags, 6);
    local.writeUInt16LE(method, 8);
    local.writeUInt16LE(time, 10);
    local.writeUInt16LE(date, 12);
    if (!member.descriptor) {
      local.writeUInt32LE(crc, 14);
      local.writeUInt32LE(packed.length, 18);
      local.writeUInt32LE(size, 22);
    }
    local.writeUInt16LE(name.length, 26);
    local.writeUInt16LE(extra.length, 28);
    offsets.push(offset);
    const localOffset = offset;
    push(local);
    push(name);
    push(extra);
    push(packed);
    if (member.descriptor) {
      const signed = member.descriptor === 'signed';
      const descriptor = Buffer.alloc(signed ? 16 : 12);
      let at = 0;
      if (signed) descriptor.writeUInt32LE(0x08074b50, (at += 4) - 4);
      descriptor.writeUInt32LE(crc, at);
      descriptor.writeUInt32LE(packed.length, at + 4);
      descriptor.writeUInt32LE(size, at + 8);
      push(descriptor);
    }
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(member.madeBy ?? 0x0014, 4); // made by MS-DOS, 2.0, unless told
    entry.writeUInt16LE(20, 6);
    entry.writeUInt16LE(flags, 8);
    entry.writeUInt16LE(method, 10);
    entry.writeUInt16LE(time, 12);
    entry.writeUInt16LE(date, 14);
    entry.writeUInt32LE(crc, 16);
    entry.writeUInt32LE(packed.length, 20);
    entry.writeUInt32LE(size, 24);
    entry.writeUInt16LE(name.length, 28);
    entry.writeUInt16LE(extra.length, 30);
    entry.writeUInt32LE(member.folder ? 0x10 : 0x20, 38); // DOS: a folder, or the archive bit
    entry.writeUInt32LE(localOffset, 42);
    central.push(entry, name, extra);
  }
  const directoryAt = offset;
  if (!withoutDirectory) {
    for (const part of central) push(part);
    const directorySize = offset - directoryAt;
    if (zip64) {
      const record = Buffer.alloc(56);
      record.writeUInt32LE(0x06064b50, 0);
      record.writeBigUInt64LE(44n, 4);
      record.writeUInt16LE(45, 12);
      record.writeUInt16LE(45, 14);
      record.writeBigUInt64LE(BigInt(members.length), 24);
      record.writeBigUInt64LE(BigInt(members.length), 32);
      record.writeBigUInt64LE(BigInt(directorySize), 40);
      record.writeBigUInt64LE(BigInt(directoryAt), 48);
      const recordAt = offset;
      push(record);
      const locator = Buffer.alloc(20);
      locator.writeUInt32LE(0x07064b50, 0);
      locator.writeBigUInt64LE(BigInt(recordAt), 8);
      locator.writeUInt32LE(1, 16);
      push(locator);
    }
    const end = Buffer.alloc(22);
    end.writeUInt32LE(0x06054b50, 0);
    end.writeUInt16LE(zip64 ? 0xffff : members.length, 8);
    end.writeUInt16LE(zip64 ? 0xffff : members.length, 10);
    end.writeUInt32LE(directorySize, 12);
    end.writeUInt32LE(directoryAt, 16);
    end.writeUInt16LE(commentLength, 20);
    push(end);
    push(comment);
  }
  return { bytes: new Uint8Array(Buffer.concat(parts)), offsets, directoryAt };
}

// An archive of dosZip's split into volumes of volumeSize bytes, as PKZIP and Info-ZIP split
// one: the first begins with the mark of a split archive, and every offset counts from the
// start of the volume it lies in, with that volume's number beside it. The last volume holds
// the whole end record. archive: as dosZip gives it, without Zip64 or a comment.
export function splitZip({ bytes, offsets, directoryAt }, volumeSize) {
  const whole = Buffer.concat([Buffer.from([0x50, 0x4b, 0x07, 0x08]), bytes]);
  const where = (at) => [Math.floor((at + 4) / volumeSize), (at + 4) % volumeSize];
  let entry = directoryAt + 4;
  for (const offset of offsets) {
    const [disk, relative] = where(offset);
    whole.writeUInt16LE(disk, entry + 34);
    whole.writeUInt32LE(relative, entry + 42);
    entry += 46 + whole.readUInt16LE(entry + 28) + whole.readUInt16LE(entry + 30) + whole.readUInt16LE(entry + 32);
  }
  const endAt = whole.length - 22;
  const last = Math.floor(endAt / volumeSize);
  const [directoryDisk, directoryOffset] = where(directoryAt);
  whole.writeUInt16LE(last, endAt + 4);
  whole.writeUInt16LE(directoryDisk, endAt + 6);
  whole.writeUInt32LE(directoryOffset, endAt + 16);
  const volumes = [];
  for (let disk = 0; disk <= last; ++disk) {
    volumes.push(new Uint8Array(whole.subarray(disk * volumeSize, disk === last ? whole.length : (disk + 1) * volumeSize)));
  }
  return volumes;
}
