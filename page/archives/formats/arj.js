// ARJ, as an archive format of the page's (archives.js): the members of an ARJ archive header
// after header, as arj itself reads them. Each header is known by its mark and its CRC-32; where
// one is damaged, the next is found by the same, and the members after it are read on. A set of
// floppy volumes (ТОМА.ARJ, ТОМА.A01...) is read as one archive, a member split across them
// joined from its pieces, each piece packed and checked on its own. An archive after a program,
// as a self-extracting one is, is found as arj finds it.
import { crc32OfBytes } from '../../bytes/checksum.js';
import { knownKindOf } from '../../kinds/signatures.js';
import { ArchiveError } from '../archive_error.js';
import { ByteWindow, viewOf } from '../byte_window.js';
import { dosModified } from '../dos_time.js';
import { checked, checkedBytes, firstBytes } from '../member_check.js';
import { safeMemberPath, unmarkedName, withExtension } from '../member_names.js';
import { BitReader, needBytes, unpacking } from './arj_unpacking.js';

export const kind = 'arj';
const mark = [0x60, 0xea];
// No basic header is larger: arj itself takes a larger size for damage.
const largestHeader = 2600;
const stored = 0;
const fastest = 4;
// The flags of a main header and of a member's.
const garbled = 0x01;
const moreVolumes = 0x04; // the main header's: a volume follows this one
const continues = 0x04; // a member's: its bytes go on in the next volume
const continued = 0x08; // a member's: a piece of one begun in the volume before
const fileTypes = { main: 2, folder: 3, label: 4, chapter: 5 };
const unixHost = 2;
// A member packed this small is read in a window of the archive, and may be read ahead.
const windowedUpTo = 64 << 10;
// How far into a program its archive is looked for: further than any self-extracting stub.
const searchedUpTo = 1 << 20;
const windowSize = 1 << 20;

// The header at `at`: {end, next} for the archive's end mark, {cut} where the archive ends
// inside it, {basic, at, next} for a sound one (basic: its fields, name and comment; next:
// where what follows it, past its extended headers, begins), or null for no sound header.
async function headerAt(archive, at) {
  const bytes = await archive.bytes(at, at + 4 + largestHeader + 4);
  if (bytes.length < 4) return { cut: true };
  if (bytes[0] !== mark[0] || bytes[1] !== mark[1]) return null;
  const size = viewOf(bytes).getUint16(2, true);
  if (size === 0) return { end: true, next: at + 4 };
  if (size > largestHeader) return null;
  if (bytes.length < 4 + size + 4) return at + bytes.length === archive.size ? { cut: true } : null;
  const basic = bytes.subarray(4, 4 + size);
  if (crc32OfBytes(basic) !== viewOf(bytes).getUint32(4 + size, true) || basic[0] < 30 || basic[0] > size) return null;
  // Extended headers follow, each with its size and checksum, until a size of 0.
  let next = at + 4 + size + 4;
  for (;;) {
    const sizeBytes = await archive.bytes(next, next + 2);
    if (sizeBytes.length < 2) return { cut: true };
    next += 2;
    const extendedSize = viewOf(sizeBytes).getUint16(0, true);
    if (extendedSize === 0) break;
    next += extendedSize + 4;
  }
  return { basic: basic.slice(), at, next };
}

// The first sound header from `from` on, before `until`, not an end mark: where arj finds the
// archive after a program, and the header after a damaged one.
async function soundHeaderFrom(archive, from, until) {
  for (let at = from; at < until; at += windowSize - 1) {
    const bytes = (await archive.bytes(at, Math.min(until, at + windowSize))).slice();
    for (let index = bytes.indexOf(mark[0]); index >= 0; index = bytes.indexOf(mark[0], index + 1)) {
      if (bytes[index + 1] !== mark[1] && index + 1 < bytes.length) continue;
      const header = await headerAt(archive, at + index);
      if (header?.basic) return header;
    }
    if (bytes.length < windowSize) break;
  }
  return null;
}

const isMain = (header) => header.basic[6] === fileTypes.main;

// A member, or a piece of one, as its header gives it.
function memberOf(archive, header) {
  const { basic } = header;
  const view = viewOf(basic);
  const [first, , , host, flags, method, type] = basic;
  const stamp = view.getUint32(8, true);
  const nameEnd = basic.indexOf(0, first);
  const name = unmarkedName(basic.subarray(first, nameEnd < 0 ? basic.length : nameEnd), host === unixHost);
  const { path, changed } = safeMemberPath(name);
  // arj on Unix keeps Unix times; on DOS and its successors, the DOS fields.
  const dos = host === unixHost ? null : { time: stamp & 0xffff, date: stamp >>> 16 };
  const unixTime = host === unixHost ? stamp : null;
  const piece = { archive, dataStart: header.next, packed: view.getUint32(12, true), size: view.getUint32(16, true),
                  crc: view.getUint32(20, true), method };
  let failure = null;
  if (flags & garbled) failure = new ArchiveError('encrypted');
  else if (method > fastest) failure = new ArchiveError('method', `ARJ -m${method}`);
  return {
    name, path, renamed: changed, folder: type === fileTypes.folder, type, size: piece.size,
    modified: unixTime !== null ? unixTime * 1000 : dosModified(dos), dos, unixTime, failure, pieces: [piece],
    headerStart: header.at, continues: Boolean(flags & continues), continued: Boolean(flags & continued),
    position: first >= 34 && flags & continued ? view.getUint32(30, true) : 0,
  };
}

// One archive or volume from its main header at start: {members, moreVolumes, passed, cut},
// passed counting the files found past damaged headers (null where none was damaged), cut
// telling that it ends before its end mark.
async function readVolume(archive, start) {
  const members = [];
  let passed = 0;
  let damaged = false;
  let header = await headerAt(archive, start);
  if (!header?.basic) {
    header = await soundHeaderFrom(archive, start + 1, archive.size);
    damaged = true;
  }
  if (!header) throw new ArchiveError('damagedArchive', kind);
  const volumeFlags = isMain(header) ? header.basic[4] : 0;
  const ended = (more, cut) => ({ members, moreVolumes: more, passed: damaged ? passed : null, cut });
  let at = isMain(header) ? header.next : header.at;
  for (;;) {
    header = await headerAt(archive, at);
    if (header?.end) return ended(Boolean(volumeFlags & moreVolumes), false);
    if (header?.cut) return ended(false, true);
    if (!header) {
      header = await soundHeaderFrom(archive, at + 1, archive.size);
      // Nothing sound after the damage: the archive's end is lost with it.
      if (!header) return ended(false, true);
      damaged = true;
    }
    const member = memberOf(archive, header);
    const [{ packed }] = member.pieces;
    at = header.next + (isMain(header) ? 0 : packed);
    // Volume labels and chapters hold no file; a main header inside is another archive after it.
    if (isMain(header) || member.type === fileTypes.label || member.type === fileTypes.chapter) continue;
    members.push(member);
    if (damaged && !member.folder) passed += 1;
    if (at > archive.size) {
      member.failure ??= new ArchiveError('cut');
      return ended(false, true);
    }
  }
}

// A piece's packed bytes as a stream, unpacked, for the checking of member_check.js.
function unpackedStream(reader, piece) {
  const bits = new BitReader();
  const steps = unpacking(piece.method, bits, piece.size);
  return new ReadableStream({
    async pull(controller) {
      for (;;) {
        const step = steps.next();
        if (step.done) {
          controller.close();
          return;
        }
        if (step.value !== needBytes) {
          controller.enqueue(step.value);
          return;
        }
        const { done, value } = await reader.read();
        bits.feed(done ? null : value);
      }
    },
    cancel: (reason) => reader.cancel(reason),
  });
}

async function pieceStream(piece) {
  const { archive, dataStart, packed } = piece;
  const { stream, readFailure } = await archive.range(dataStart, dataStart + packed, packed <= windowedUpTo);
  const unpacked = piece.method === stored ? stream : unpackedStream(stream.getReader(), piece);
  return checked(unpacked.getReader(), piece, readFailure);
}

// A member's bytes, its pieces one after another, each checked as it comes.
async function memberStream(member) {
  if (member.failure) throw member.failure;
  if (member.pieces.length === 1) return pieceStream(member.pieces[0]);
  let index = 0;
  let reader = null;
  return new ReadableStream({
    async pull(controller) {
      for (;;) {
        reader ??= (await pieceStream(member.pieces[index])).getReader();
        const { done, value } = await reader.read();
        if (!done) {
          controller.enqueue(value);
          return;
        }
        reader = null;
        if (++index === member.pieces.length) {
          controller.close();
          return;
        }
      }
    },
    cancel: (reason) => reader?.cancel(reason),
  });
}

// A small member's bytes at once, unpacked and checked as the stream does.
async function memberBytes(member) {
  if (member.failure) throw member.failure;
  const [piece] = member.pieces;
  const raw = (await piece.archive.bytes(piece.dataStart, piece.dataStart + piece.packed)).slice();
  if (piece.method === stored) return checkedBytes(raw, piece);
  const bits = new BitReader();
  bits.feed(raw);
  bits.feed(null);
  const bytes = new Uint8Array(piece.size);
  let filled = 0;
  for (const made of unpacking(piece.method, bits, piece.size)) {
    // Given all its bytes at once, the unpacker never asks for more.
    if (made === needBytes) continue;
    bytes.set(made, filled);
    filled += made.length;
  }
  return checkedBytes(bytes, piece);
}

/** @returns {import('../archives.js').ArchiveMember} */
function readable(member) {
  const [first] = member.pieces;
  return Object.assign(member, {
    windowed: member.pieces.length === 1 && first.packed <= windowedUpTo,
    stream: () => memberStream(member),
    bytes: () => memberBytes(member),
    head: async (length) => firstBytes(await memberStream(member), length),
    // The first byte of its header, which is there as long as the archive is.
    probe: () => first.archive.blob.slice(member.headerStart, member.headerStart + 1),
  });
}

// Where the archive in a file begins: at its start where it begins with a header's mark, sound
// or not, or after a program, at the first sound main header; -1 where none is found.
async function archiveStart(archive) {
  const head = await archive.bytes(0, 2);
  if (head[0] === mark[0] && head[1] === mark[1]) return 0;
  const found = await soundHeaderFrom(archive, 1, Math.min(archive.size, searchedUpTo));
  return found && isMain(found) ? found.at : -1;
}

// head: a file's first bytes.
export function recognise(head) {
  return knownKindOf(head) === 'arj';
}

// file: a file that does not begin as an archive. Whether an ARJ archive follows what it begins
// with, as in a self-extracting one.
export async function within(file, bytes = null) {
  return (await archiveStart(new ByteWindow(file, bytes))) > 0;
}

// ТОМА.ARJ is a set's first volume, ТОМА.A01 its second, and so on.
export function volumeIndex(path) {
  const found = /\.(?:arj|a(\d\d))$/i.exec(path);
  return found ? Number(found[1] ?? 0) : null;
}

export function volumeName(path, index) {
  return withExtension(path, index === 0 ? 'ARJ' : `A${String(index).padStart(2, '0')}`);
}

// files: the archive's volumes in order, one for most. Gives {members, recovered, cut,
// passed} as archives.js describes them. Throws an ArchiveError: 'moreVolumes' where the last
// volume given says another follows.
export async function open(files) {
  const members = [];
  let passed = null;
  let cut = false;
  let carried = null; // a member whose bytes go on in the next volume
  let more = false;
  for (const [index, file] of files.entries()) {
    const archive = new ByteWindow(file);
    const start = index === 0 ? await archiveStart(archive) : 0;
    if (start < 0) throw new ArchiveError('damagedArchive', kind);
    const volume = await readVolume(archive, start);
    for (const member of volume.members) {
      if (member.continued && carried?.name === member.name) {
        // A piece that does not begin where the last ended follows a volume not given.
        if (carried.size !== member.position) carried.failure ??= new ArchiveError('cut');
        carried.pieces.push(...member.pieces);
        carried.size += member.size;
        carried.failure ??= member.failure;
        carried = member.continues ? carried : null;
        continue;
      }
      // Its start, or its end, is in a volume that is not here.
      if (carried) carried.failure ??= new ArchiveError('cut');
      if (member.continued) member.failure ??= new ArchiveError('cut');
      members.push(member);
      carried = member.continues ? member : null;
    }
    if (volume.passed !== null) passed = (passed ?? 0) + volume.passed;
    cut ||= volume.cut;
    more = volume.moreVolumes;
  }
  if (more || carried) throw new ArchiveError('moreVolumes', { count: files.length + 1, part: null, goesOn: true });
  return { members: members.map(readable), recovered: false, cut, passed };
}
