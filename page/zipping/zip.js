// A .zip written member by member into a sink, so that a disk-backed sink never holds the
// archive in memory. Members are deflated by the browser's own CompressionStream, and stored as
// they are where that would not make them smaller. Entries are marked as made on Unix, so that
// every unzip reads their UTF-8 names as UTF-8, and past 4 GiB they carry the Zip64 fields. Each
// member carries its file's date, and each folder an entry of its own with the date of its
// newest file.
import { crc32Of } from '../bytes/checksum.js';
import { packed } from './deflating.js';

const zip32Limit = 0xffffffff;
// How many members are read and deflated ahead of the one written.
const deflatedAhead = 8;
const stored = 0;

// The zip format's own time stamps are local dates from 1980 to 2107 in two-second steps; the
// extended timestamp (0x5455, as Info-ZIP writes it) gives the second in UTC, which unzip, 7-Zip
// and bsdtar restore. Both hold the same time, within the DOS fields' range; outside it the DOS
// fields take its edge and the extended time keeps the true one. A member of an archive keeps
// the DOS fields it came with, the local time of the machine that made it, which the browser's
// time zone has nothing to do with, and an extended time only where it came with one.
const earliest = new Date(1980, 0, 1).getTime();
const latest = new Date(2107, 11, 31, 23, 59, 58).getTime();

// Whether a file's time, in milliseconds since 1970, is one the DOS fields cannot hold.
export function beforeDosDates(time) {
  return time < earliest;
}

function dosTime(when) {
  return (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
}

function dosDate(when) {
  return ((when.getFullYear() - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
}

// seconds: since 1970, UTC; null for none.
function extendedTimestamp(seconds) {
  if (seconds === null) return new Uint8Array(0);
  const extra = new DataView(new ArrayBuffer(9));
  extra.setUint16(0, 0x5455, true);
  extra.setUint16(2, 5, true);
  extra.setUint8(4, 1); // the modification time only
  // Unsigned seconds run from 1970 to 2106-02-07 06:28:15 UTC: a time outside is held at the
  // edge, not wrapped round.
  extra.setUint32(5, Math.min(Math.max(seconds, 0), 0xffffffff), true);
  return new Uint8Array(extra.buffer);
}

// An entry's {dos, seconds}: the DOS fields and the extended time it goes out with.
function timesOf(entry) {
  if (entry.dos) return { dos: entry.dos, seconds: entry.unixTime ?? null };
  const when = new Date(Math.min(Math.max(entry.modified, earliest), latest));
  return { dos: { time: dosTime(when), date: dosDate(when) }, seconds: Math.floor(entry.modified / 1000) };
}

function joined(...parts) {
  const whole = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    whole.set(part, at);
    at += part.length;
  }
  return whole;
}

// Each folder above a member gets its own entry, before the first member in it, dated as the
// newest file anywhere below it is.
function withFolders(entries) {
  const newest = new Map();
  for (const entry of entries) {
    const components = entry.name.split('/');
    for (let depth = 1; depth < components.length; ++depth) {
      const folder = `${components.slice(0, depth).join('/')}/`;
      if (!(newest.get(folder)?.modified >= entry.modified)) newest.set(folder, entry);
    }
  }
  const listed = new Set();
  const all = [];
  for (const entry of entries) {
    const components = entry.name.split('/');
    for (let depth = 1; depth < components.length; ++depth) {
      const folder = `${components.slice(0, depth).join('/')}/`;
      if (listed.has(folder)) continue;
      listed.add(folder);
      const { modified, dos, unixTime } = newest.get(folder);
      all.push({ name: folder, file: new Blob([]), crc: 0, modified, dos, unixTime, folder: true });
    }
    all.push(entry);
  }
  return all;
}

// The Zip64 extra field: each value that does not fit its 32-bit field, in the order the format
// gives (size, compressed size, offset).
function zip64Extra(values) {
  if (values.length === 0) return new Uint8Array(0);
  const extra = new DataView(new ArrayBuffer(4 + 8 * values.length));
  extra.setUint16(0, 0x0001, true);
  extra.setUint16(2, 8 * values.length, true);
  values.forEach((value, index) => extra.setBigUint64(4 + 8 * index, BigInt(value), true));
  return new Uint8Array(extra.buffer);
}

// Gathers small parts into few large writes: a write to disk costs the same for a header as
// for megabytes.
function gathering(sink) {
  const enough = 4 << 20;
  let parts = [];
  let gathered = 0;
  const flush = async () => {
    if (parts.length > 0) await sink.write(new Blob(parts));
    parts = [];
    gathered = 0;
  };
  return {
    async write(part) {
      const size = part.size ?? part.length;
      if (size >= enough) {
        await flush();
        await sink.write(part);
        return;
      }
      parts.push(part);
      gathered += size;
      if (gathered >= enough) await flush();
    },
    flush,
  };
}

/**
 * One file of a zip: a result as the list keeps it.
 * @typedef {object} ZipEntry
 * @property {string} name its path, '/' between its folders
 * @property {Blob | {bytes: Uint8Array, size: number}} file its bytes
 * @property {number} [crc] its checksum, where it was taken as the bytes were made (else the
 *   file is read for it)
 * @property {number} [modified] its time in milliseconds since 1970 (else now)
 * @property {{time: number, date: number}} [dos] an archive's member's DOS fields, kept as they came
 * @property {number | null} [unixTime] an archive's member's extended time, in seconds, or null
 */

// target: {write(Uint8Array or Blob)}, awaited for each part.
/** @param {ZipEntry[]} entries @param {{write(part: Uint8Array | Blob): Promise<unknown>}} target */
export async function writeZip(entries, target) {
  const sink = gathering(target);
  const now = Date.now();
  const utf8 = new TextEncoder();
  const directory = [];
  let count = 0;
  let offset = 0;
  const all = withFolders(entries.map((entry) => ({ ...entry, modified: entry.modified ?? now })));
  const packing = new Map(); // index → the promise of packed(), until written
  for (const [index, entry] of all.entries()) {
    for (let next = index; next < Math.min(all.length, index + deflatedAhead); ++next)
      if (!packing.has(next)) packing.set(next, packed(all[next].file));
    const small = await packing.get(index);
    packing.delete(index);
    const name = utf8.encode(entry.name);
    const size = entry.file.size;
    const packedSize = small ? small.bytes.length : size;
    const crc = entry.crc ?? await crc32Of(entry.file);
    const { dos, seconds } = timesOf(entry);
    const timestamp = extendedTimestamp(seconds);
    const large = size >= zip32Limit;
    const needed = large || offset >= zip32Limit ? 45 : 20; // 4.5 brought Zip64
    const shared = (header, at) => {
      header.setUint16(at, needed, true);
      header.setUint16(at + 2, 0x0800, true); // the name is UTF-8
      header.setUint16(at + 4, small?.method ?? stored, true);
      header.setUint16(at + 6, dos.time, true);
      header.setUint16(at + 8, dos.date, true);
      header.setUint32(at + 10, crc, true);
      header.setUint32(at + 14, large ? zip32Limit : packedSize, true); // compressed
      header.setUint32(at + 18, large ? zip32Limit : size, true);
      header.setUint16(at + 22, name.length, true);
    };
    const localExtra = joined(zip64Extra(large ? [size, size] : []), timestamp);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    shared(local, 4);
    local.setUint16(28, localExtra.length, true);
    await sink.write(new Uint8Array(local.buffer));
    await sink.write(name);
    await sink.write(localExtra);
    await sink.write(small ? small.bytes : entry.file);

    const centralZip64 = zip64Extra([...(large ? [size, size] : []), ...(offset >= zip32Limit ? [offset] : [])]);
    const centralExtra = joined(centralZip64, timestamp);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(4, (3 << 8) | 45, true); // made by: Unix, 4.5
    shared(central, 6);
    central.setUint16(30, centralExtra.length, true);
    // A regular file, rw-r--r--, or a folder, rwxr-xr-x (and MS-DOS's folder bit).
    central.setUint32(38, entry.folder ? ((0o40755 << 16) | 0x10) >>> 0 : (0o100644 << 16) >>> 0, true);
    central.setUint32(42, Math.min(offset, zip32Limit), true);
    directory.push(new Uint8Array(central.buffer), name, centralExtra);
    count += 1;
    offset += 30 + name.length + localExtra.length + packedSize;
  }
  const directorySize = directory.reduce((sum, part) => sum + part.length, 0);
  for (const part of directory) await sink.write(part);
  const directoryOffset = offset;
  if (count >= 0xffff || directorySize >= zip32Limit || directoryOffset >= zip32Limit) {
    const record = new DataView(new ArrayBuffer(56));
    record.setUint32(0, 0x06064b50, true);
    record.setBigUint64(4, 44n, true); // the size of the rest of this record
    record.setUint16(12, (3 << 8) | 45, true);
    record.setUint16(14, 45, true);
    record.setBigUint64(24, BigInt(count), true);
    record.setBigUint64(32, BigInt(count), true);
    record.setBigUint64(40, BigInt(directorySize), true);
    record.setBigUint64(48, BigInt(directoryOffset), true);
    const locator = new DataView(new ArrayBuffer(20));
    locator.setUint32(0, 0x07064b50, true);
    locator.setBigUint64(8, BigInt(directoryOffset + directorySize), true);
    locator.setUint32(16, 1, true); // one disk in all
    await sink.write(new Uint8Array(record.buffer));
    await sink.write(new Uint8Array(locator.buffer));
  }
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, Math.min(count, 0xffff), true);
  end.setUint16(10, Math.min(count, 0xffff), true);
  end.setUint32(12, Math.min(directorySize, zip32Limit), true);
  end.setUint32(16, Math.min(directoryOffset, zip32Limit), true);
  await sink.write(new Uint8Array(end.buffer));
  await sink.flush();
}
