// ZIP, as an archive format of the page's (archives.js): the members of a ZIP archive as its
// table of contents (the central directory, found through the end record, Zip64's where the
// archive needs it) lists them, or, where that is lost or unreadable, as their own local headers
// give them, one after another. Each member comes with its name read as the archiver wrote it,
// its DOS date as it stands, what keeps it from being read, if anything (encryption, a method
// the page has not, a record that overlaps another's as zip bombs are built, an end past the
// archive's), and its bytes, unpacked by the browser's own DecompressionStream where they were
// deflated, and checked as they come against its size and checksum.
import { knownKindOf } from '../../kinds/signatures.js';
import { ArchiveError } from '../archive_error.js';
import { ByteWindow, viewOf } from '../byte_window.js';
import { dosModified } from '../dos_time.js';
import { checked, checkedBytes, firstBytes } from '../member_check.js';
import { decodedName, safeMemberPath, withExtension } from '../member_names.js';

export const kind = 'zip';
const stored = 0;
const deflated = 8;
// A member packed this small is read in a window of the archive, and may be read ahead.
const windowedUpTo = 64 << 10;

const signature = { local: 0x04034b50, central: 0x02014b50, end: 0x06054b50, end64: 0x06064b50,
                    locator64: 0x07064b50, descriptor: 0x08074b50 };
const full32 = 0xffffffff;
const encryptedWithAes = 99;
// The methods of APPNOTE's list, by the names their users knew them by; Shrink, Reduce and
// Implode are those of the first PKZIP versions.
const methodNames = { 1: 'Shrink', 2: 'Reduce', 3: 'Reduce', 4: 'Reduce', 5: 'Reduce', 6: 'Implode', 7: 'Tokenize',
                      9: 'Deflate64', 10: 'PKWARE DCL Implode', 12: 'bzip2', 14: 'LZMA', 16: 'IBM CMPSC',
                      18: 'IBM TERSE', 19: 'IBM LZ77', 20: 'Zstandard', 93: 'Zstandard', 94: 'MP3', 95: 'XZ', 96: 'JPEG',
                      97: 'WavPack', 98: 'PPMd' };
const earlyMethods = new Set([1, 2, 3, 4, 5, 6]);
const folderAttribute = 0x10;

function extraFields(bytes) {
  const fields = new Map();
  const view = viewOf(bytes);
  for (let at = 0; at + 4 <= bytes.length;) {
    const size = view.getUint16(at + 2, true);
    fields.set(view.getUint16(at, true), bytes.subarray(at + 4, at + 4 + size));
    at += 4 + size;
  }
  return fields;
}

// The 0x5455 field's modification time as it stands, or one made from an NTFS time (0x000a);
// else null. Seconds since 1970, UTC.
function unixTimeOf(fields) {
  const extended = fields.get(0x5455);
  if (extended?.length >= 5 && extended[0] & 1) return viewOf(extended).getUint32(1, true);
  const ntfs = fields.get(0x000a);
  if (ntfs?.length >= 32 && viewOf(ntfs).getUint16(4, true) === 1) {
    const seconds = Number(viewOf(ntfs).getBigUint64(8, true) / 10000000n) - 11644473600;
    return Math.min(Math.max(seconds, 0), full32);
  }
  return null;
}

// header: the fields a local or central header shares, read by the caller.
function memberOf({ nameBytes, extra, flags, method, time, date, crc, compressedSize, size, madeBy = 0, external = 0 }) {
  const fields = extraFields(extra);
  // Zip64 gives the 64-bit value of each field that holds all ones, in this order.
  const zip64 = fields.get(0x0001);
  const values = { size, compressedSize };
  if (zip64) {
    let at = 0;
    for (const key of ['size', 'compressedSize'])
      if (values[key] === full32 && at + 8 <= zip64.length) {
        values[key] = Number(viewOf(zip64).getBigUint64(at, true));
        at += 8;
      }
    values.zip64Rest = zip64.subarray(at);
  }
  const name = decodedName(nameBytes, { flags, madeBy, unicodePath: fields.get(0x7075) ?? null });
  const { path, changed } = safeMemberPath(name);
  const dos = { time, date };
  const unixTime = unixTimeOf(fields);
  const folder = /[/\\]$/.test(name) || (Boolean(external & folderAttribute) && values.size === 0);
  let failure = null;
  if (flags & 1 || method === encryptedWithAes) failure = new ArchiveError('encrypted');
  // A method no archiver ever wrote is a header of garbage, not a method to name.
  else if (method !== stored && method !== deflated && !methodNames[method]) failure = new ArchiveError('damagedHeader');
  else if (method !== stored && method !== deflated)
    failure = new ArchiveError(earlyMethods.has(method) ? 'earlyMethod' : 'method', methodNames[method]);
  return { name, path, renamed: changed, folder, flags, method, crc, compressedSize: values.compressedSize,
           size: values.size, zip64Rest: values.zip64Rest ?? null, nameLength: nameBytes.length, dos, unixTime,
           modified: unixTime !== null ? unixTime * 1000 : dosModified(dos), failure, dataOffset: null, limit: Infinity };
}

// What the end record at at in tail (the archive's last bytes, from tailStart) says, or Zip64's
// record where a locator stands before it: its disk fields are believed only once Zip64's are
// read, as the old record holds 0xFFFF for each field Zip64 gives.
async function recordAt(archive, tail, at, tailStart) {
  const view = viewOf(tail);
  const endAt = tailStart + at;
  const old = { disk: view.getUint16(at + 4, true), directoryDisk: view.getUint16(at + 6, true),
                count: view.getUint16(at + 10, true), directorySize: view.getUint32(at + 12, true),
                directoryOffset: view.getUint32(at + 16, true), endAt };
  if (at < 20 || view.getUint32(at - 20, true) !== signature.locator64) return old;
  // Where the locator says, or, behind something else, right before the locator.
  for (const recordStart of [Number(view.getBigUint64(at - 20 + 8, true)), endAt - 20 - 56]) {
    const zip64 = viewOf(await archive.bytes(recordStart, recordStart + 56));
    if (zip64.byteLength === 56 && zip64.getUint32(0, true) === signature.end64) {
      return { disk: zip64.getUint32(16, true), directoryDisk: zip64.getUint32(20, true),
               count: Number(zip64.getBigUint64(32, true)), directorySize: Number(zip64.getBigUint64(40, true)),
               directoryOffset: Number(zip64.getBigUint64(48, true)), endAt: recordStart };
    }
  }
  return old;
}

// The archive's own end record, and the table of contents it leads to: {members, directoryStart},
// {volumes} for the last volume of a split archive whose volumes are not all there (volumes: how
// many it has), or null where none is found. diskStarts: as listedMembers has them. It is searched
// for in the last 64 KiB, past a comment of up to 65,535 bytes, and must lead to a table of
// contents that ends where it begins. A record inside the comment of one that does is that
// comment's text, planted there or cut short with it; a later record that does is the archive's
// own, the earlier one that of a ZIP stored inside it.
async function endOf(archive, diskStarts) {
  const tailStart = Math.max(0, archive.size - (22 + 0xffff + 20 + 56));
  const tail = await archive.bytes(tailStart, archive.size);
  const view = viewOf(tail);
  let chosen = null;
  for (let at = 0; at + 22 <= tail.length; ++at) {
    if (view.getUint32(at, true) !== signature.end || (chosen && tailStart + at < chosen.commentEnd)) continue;
    const record = await recordAt(archive, tail, at, tailStart);
    const commentEnd = tailStart + at + 22 + view.getUint16(at + 20, true);
    if (record.disk + 1 > diskStarts.length) {
      chosen = { volumes: record.disk + 1, commentEnd };
      continue;
    }
    if (record.disk !== diskStarts.length - 1 || record.directoryDisk > record.disk) continue;
    const listed = await listedMembers(archive, record, diskStarts);
    if (listed) chosen = { ...listed, commentEnd };
  }
  return chosen;
}

// diskStarts: where each volume of a split archive begins in their bytes one after another.
async function listedMembers(archive, { count, directorySize, directoryOffset, directoryDisk, endAt }, diskStarts) {
  // An archive behind something else, a self-extracting program, has every offset that much
  // short; a split one's count from the start of their own volume.
  const split = diskStarts.length > 1;
  const shift = split ? 0 : endAt - directorySize - directoryOffset;
  const start = split ? diskStarts[directoryDisk] + directoryOffset : directoryOffset + shift;
  if (shift < 0 || start + directorySize !== endAt) return null;
  const bytes = await archive.bytes(start, start + directorySize);
  if (bytes.length !== directorySize) return null;
  const view = viewOf(bytes);
  const members = [];
  for (let at = 0; at + 46 <= bytes.length;) {
    if (view.getUint32(at, true) !== signature.central) return null;
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const member = memberOf({
      nameBytes: bytes.subarray(at + 46, at + 46 + nameLength),
      extra: bytes.subarray(at + 46 + nameLength, at + 46 + nameLength + extraLength),
      madeBy: view.getUint16(at + 4, true) >> 8, flags: view.getUint16(at + 8, true), method: view.getUint16(at + 10, true),
      time: view.getUint16(at + 12, true), date: view.getUint16(at + 14, true), crc: view.getUint32(at + 16, true),
      compressedSize: view.getUint32(at + 20, true), size: view.getUint32(at + 24, true), external: view.getUint32(at + 38, true),
    });
    let localOffset = view.getUint32(at + 42, true);
    let disk = view.getUint16(at + 34, true);
    // Zip64 gives the offset, then the volume, where the old fields hold all ones.
    let zip64At = 0;
    if (localOffset === full32 && member.zip64Rest?.length >= 8) {
      localOffset = Number(viewOf(member.zip64Rest).getBigUint64(0, true));
      zip64At = 8;
    }
    if (disk === 0xffff && member.zip64Rest?.length >= zip64At + 4) disk = viewOf(member.zip64Rest).getUint32(zip64At, true);
    if (disk >= diskStarts.length) return null;
    member.localOffset = localOffset + (split ? diskStarts[disk] : shift);
    members.push(member);
    at += 46 + nameLength + extraLength + view.getUint16(at + 32, true);
  }
  // The old record counts to 65,535 and some writers let it wrap.
  if (members.length % 0x10000 !== count % 0x10000) return null;
  return { members, directoryStart: start };
}

// Each member's record must end before the next begins and before the table of contents: one
// whose declared size reaches into the next member, or into the table, fails alone when it is
// read, and the next, whole by its own header and checksum, is read. Members that share their
// data are refused, as zip bombs are built. One whose header would lie past the archive's end
// was cut off with it.
function withoutOverlaps(members, directoryStart, archiveSize) {
  const files = members.filter((member) => !member.folder).sort((a, b) => a.localOffset - b.localOffset);
  // Where each must end: where the next one starts (members that share a start share it).
  let following = directoryStart;
  for (let index = files.length - 1; index >= 0; --index) {
    const next = files[index + 1];
    if (next && next.localOffset > files[index].localOffset) following = next.localOffset;
    files[index].limit = Math.min(following, directoryStart);
  }
  files.forEach((member, index) => {
    if (member.localOffset + 30 > archiveSize) member.failure ??= new ArchiveError('cut');
    const sharing = index > 0 && files[index - 1].localOffset === member.localOffset;
    const end = member.localOffset + 30 + member.nameLength + member.compressedSize;
    if ((sharing || end > directoryStart) && !member.failure) member.failure = new ArchiveError('overlap');
  });
  return members;
}

// Where a member whose sizes follow its data ends: at a data descriptor whose compressed size is
// the distance from the data's start, with its signature or without (then right before the next
// header), whose size and checksum the unpacked bytes confirm.
async function descriptorAfter(archive, member, zip64) {
  const start = member.dataOffset;
  const step = 1 << 20;
  for (let from = start; from < archive.size; from += step) {
    // A record without its signature lies before the header that follows it: the window starts
    // that much earlier.
    const base = Math.max(start, from - 12);
    const bytes = await archive.bytes(base, from + step + 24);
    const view = viewOf(bytes);
    for (let index = from - base; index < Math.min(from - base + step, bytes.length - 3); ++index) {
      if (bytes[index] !== 0x50 || bytes[index + 1] !== 0x4b) continue;
      const at = base + index;
      const found = view.getUint32(index, true);
      const candidates = [];
      if (found === signature.descriptor && index + (zip64 ? 24 : 16) <= bytes.length) {
        const size = zip64 ? Number(view.getBigUint64(index + 8, true)) : view.getUint32(index + 8, true);
        if (size === at - start) candidates.push({ crc: view.getUint32(index + 4, true), compressedSize: size,
          size: zip64 ? Number(view.getBigUint64(index + 16, true)) : view.getUint32(index + 12, true),
          next: at + (zip64 ? 24 : 16) });
      }
      if ([signature.local, signature.central, signature.end].includes(found) && at - 12 >= start) {
        const size = view.getUint32(index - 8, true);
        if (size === at - 12 - start) candidates.push({ crc: view.getUint32(index - 12, true), compressedSize: size,
          size: view.getUint32(index - 4, true), next: at });
      }
      for (const candidate of candidates) {
        const tried = { ...member, ...candidate, limit: Infinity };
        if (tried.failure || await confirmed(archive, tried)) return candidate;
      }
    }
  }
  return null;
}

async function confirmed(archive, member) {
  try {
    const reader = (await unpacked(archive, member)).getReader();
    while (!(await reader.read()).done);
    return true;
  } catch {
    return false;
  }
}

// The members one local header after another, from start, until something else begins; a
// member cut short by the archive's end is the last, and fails. Gives {members, cut}.
async function recoveredMembers(archive, start) {
  const members = [];
  let cut = false;
  for (let at = start; at + 30 <= archive.size;) {
    const header = await archive.bytes(at, at + 30);
    const view = viewOf(header);
    if (view.getUint32(0, true) !== signature.local) break;
    const nameLength = view.getUint16(26, true);
    const extraLength = view.getUint16(28, true);
    const names = await archive.bytes(at + 30, at + 30 + nameLength + extraLength);
    if (names.length < nameLength) break;
    const member = memberOf({
      nameBytes: names.subarray(0, nameLength), extra: names.subarray(nameLength),
      flags: view.getUint16(6, true), method: view.getUint16(8, true), time: view.getUint16(10, true),
      date: view.getUint16(12, true), crc: view.getUint32(14, true), compressedSize: view.getUint32(18, true),
      size: view.getUint32(22, true),
    });
    member.localOffset = at;
    member.dataOffset = at + 30 + nameLength + extraLength;
    members.push(member);
    let next;
    if (member.flags & 8) {
      const found = names.length < nameLength + extraLength ? null
        : await descriptorAfter(archive, member, member.zip64Rest !== null);
      if (!found) {
        member.failure ??= new ArchiveError('cut');
        cut = true;
        break;
      }
      Object.assign(member, { crc: found.crc, compressedSize: found.compressedSize, size: found.size });
      next = found.next;
    } else next = member.dataOffset + member.compressedSize;
    if (next > archive.size) {
      member.failure ??= new ArchiveError('cut');
      cut = true;
      break;
    }
    member.limit = next;
    at = next;
  }
  return { members, cut };
}

// archive: a ByteWindow of the archive's volumes one after another, each beginning at its
// diskStarts. Gives {members, recovered, cut}, recovered telling that the table of contents was
// lost and the members found by their headers, cut that the archive ends inside its last
// member, whose header says more than is left of it; throws an ArchiveError 'moreVolumes' for
// a split archive whose last volumes are not all there, and for an archive of which nothing
// can be read.
async function readArchive(archive, diskStarts) {
  const listed = await endOf(archive, diskStarts);
  if (listed && 'members' in listed) {
    return { members: withoutOverlaps(listed.members, listed.directoryStart, archive.size), recovered: false, cut: false };
  }
  if (listed) {
    throw new ArchiveError('moreVolumes', { count: listed.volumes, part: diskStarts.length === 1 ? listed.volumes - 1 : null });
  }
  // A split archive begins with a mark of its own; one that fitted on one floppy, with another.
  const head = viewOf(await archive.bytes(0, 4));
  const marked = head.byteLength === 4 && [0x30304b50, signature.descriptor].includes(head.getUint32(0, true));
  const start = marked ? 4 : 0;
  const { members, cut } = await recoveredMembers(archive, start);
  if (members.length === 0) throw new ArchiveError('damagedArchive', kind);
  return { members, recovered: true, cut };
}

// Where a member's data starts, after its local header's name and extra field, which need not be
// those of its entry in the table of contents.
async function dataOffsetOf(archive, member, windowed) {
  const { localOffset } = member;
  const header = await (windowed ? archive.bytes(localOffset, localOffset + 30) : archive.apart(localOffset, localOffset + 30));
  if (header.length < 30 || viewOf(header).getUint32(0, true) !== signature.local) throw new ArchiveError('damagedData');
  return member.localOffset + 30 + viewOf(header).getUint16(26, true) + viewOf(header).getUint16(28, true);
}

// Where the member's packed bytes lie, [start, end), once they are known to lie within it.
async function rangeOf(archive, member, windowed) {
  const start = member.dataOffset ?? await dataOffsetOf(archive, member, windowed);
  const end = start + member.compressedSize;
  if (end > archive.size) throw new ArchiveError('cut');
  if (end > member.limit) throw new ArchiveError('overlap');
  if (member.method === stored && member.compressedSize !== member.size) throw new ArchiveError('damagedData');
  return [start, end];
}

// A stored member's first bytes, as they lie: a large member's are read on their own, not in a
// window of the archive.
async function storedHead(archive, member, length, windowed) {
  const [start, end] = await rangeOf(archive, member, windowed);
  const stop = Math.min(end, start + length);
  return windowed ? (await archive.bytes(start, stop)).slice() : archive.apart(start, stop);
}

// A small member's bytes at once, checked as the stream checks them: ten thousand letters need
// no streams of their own, which cost Firefox more than the letters do.
async function unpackedBytes(archive, member) {
  const [start, end] = await rangeOf(archive, member, true);
  const raw = (await archive.bytes(start, end)).slice();
  return checkedBytes(member.method === deflated ? await inflated(raw, member.size) : raw, member);
}

// The member's bytes as a stream, unpacked and checked: it fails with an ArchiveError where they
// are not what the archive says, and with the browser's own error where the archive cannot be
// read.
async function unpacked(archive, member) {
  const windowed = member.compressedSize <= windowedUpTo;
  const [start, end] = await rangeOf(archive, member, windowed);
  const { stream, readFailure } = await archive.range(start, end, windowed);
  const unpacking = member.method === deflated ? stream.pipeThrough(new DecompressionStream('deflate-raw')) : stream;
  return checked(unpacking.getReader(), member, readFailure);
}

// Deflated bytes unpacked, no more than size of them: past it, the member is a zip bomb.
async function inflated(raw, size) {
  const unpacker = new DecompressionStream('deflate-raw');
  const writer = unpacker.writable.getWriter();
  writer.write(raw).catch(() => {}); // heard through the readable side
  writer.close().catch(() => {});
  const reader = unpacker.readable.getReader();
  const bytes = new Uint8Array(size);
  let filled = 0;
  for (;;) {
    let read;
    try {
      read = await reader.read();
    } catch {
      throw new ArchiveError('damagedData');
    }
    if (read.done) return bytes.subarray(0, filled);
    if (filled + read.value.length > size) {
      reader.cancel().catch(() => {});
      throw new ArchiveError('inflated');
    }
    bytes.set(read.value, filled);
    filled += read.value.length;
  }
}

// Formats built on ZIP that are documents (office files, EPUB, Java's), not archives of the
// user's files: such a file is not opened. Gives its kind, or null.
function documentFormat(members) {
  const names = members.map(({ name }) => name);
  if (!names.some((name) => name === '[Content_Types].xml' || name === 'mimetype' || name.startsWith('META-INF/'))) return null;
  const folders = { 'word/': 'word', 'xl/': 'excel', 'ppt/': 'powerpoint' };
  return Object.entries(folders).find(([folder]) => names.some((name) => name.startsWith(folder)))?.[1] ?? 'zip-format';
}

// A member as archives.js gives it: what its record says, and its bytes.
/** @returns {import('../archives.js').ArchiveMember} */
function readable(archive, member) {
  const windowed = member.compressedSize <= windowedUpTo;
  return Object.assign(member, {
    windowed,
    stream: () => unpacked(archive, member),
    bytes: () => unpackedBytes(archive, member),
    head: async (length) => (member.method === stored ? storedHead(archive, member, length, windowed)
      : firstBytes(await unpacked(archive, member), length)),
    // The first byte of its header, which is there as long as the archive is.
    probe: () => archive.blob.slice(member.localOffset, member.localOffset + 1),
  });
}

// head: a file's first bytes. A ZIP archive, or the first part of one split across floppies,
// which open() names as such.
export function recognise(head) {
  return ['zip', 'split-zip'].includes(knownKindOf(head));
}

// file: a file that does not begin as an archive. Whether a ZIP archive follows what it begins
// with: a self-extracting program's, or anything else a ZIP was put after. Such an archive's
// offsets count from the file's start, as zip -A and PKSFX leave them, or from its own, as a
// plain concatenation leaves them; open() reads both. The last volume of a split archive, which
// begins inside a member, is one too: open() names the volumes it needs.
export async function within(file, bytes = null) {
  return Boolean(await endOf(new ByteWindow(file, bytes), [0]));
}

// A split archive's volumes are ТОМА.Z01, ТОМА.Z02... and last ТОМА.ZIP, which holds its table
// of contents.
export function volumeIndex(path) {
  const found = /\.(?:zip|z(\d\d))$/i.exec(path);
  if (!found) return null;
  return found[1] ? Number(found[1]) - 1 : Infinity;
}

export function volumeName(path, index, count) {
  return withExtension(path, index === count - 1 ? 'ZIP' : `Z${String(index + 1).padStart(2, '0')}`);
}

// files: the archive's volumes in order; a ZIP archive is one. Gives {format} for an office file
// or the like ('word', 'excel', 'powerpoint' or 'zip-format'), else {members, recovered, cut}
// as archives.js describes them. Throws an ArchiveError, or the browser's error where the
// archive cannot be read.
export async function open(files) {
  const head = new Uint8Array(await files[0].slice(0, 4).arrayBuffer());
  // The first of a split archive's volumes, without its last: at least one more is needed.
  if (files.length === 1 && knownKindOf(head) === 'split-zip') throw new ArchiveError('moreVolumes', { count: 2, part: 0 });
  const archive = new ByteWindow(files.length === 1 ? files[0] : new Blob(files));
  const diskStarts = [0];
  for (const file of files.slice(0, -1)) diskStarts.push(diskStarts.at(-1) + file.size);
  const { members, recovered, cut } = await readArchive(archive, diskStarts);
  const format = documentFormat(members);
  if (format) return { format };
  return { members: members.map((member) => readable(archive, member)), recovered, cut };
}
