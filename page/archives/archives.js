// An archive chosen or dropped, of any format the page reads, opened as a folder would be: its
// members as the list takes files, each under a folder named after the archive, and those that
// cannot be read with why. Each format is a module of formats/, as ArchiveFormat says.
import { knownKindOf } from '../kinds/signatures.js';
import { textKind } from '../kinds/text_kind.js';
import { MemberFile } from './member_file.js';
import { ArchiveError } from './archive_error.js';
import * as arj from './formats/arj.js';
import * as cab from './formats/cab.js';
import * as lzh from './formats/lzh.js';
import * as rar from './formats/rar.js';
import * as sevenZ from './formats/seven_z.js';
import * as zip from './formats/zip.js';

/**
 * A member of an archive, as a format's open() gives it.
 * @typedef {object} ArchiveMember
 * @property {string} name its name as the archiver wrote it
 * @property {string} path its name kept inside the archive's folder, '/' between its folders
 * @property {boolean} renamed whether path had to change name
 * @property {boolean} folder whether it is a folder
 * @property {number} size its size unpacked
 * @property {number} modified its time, in milliseconds since 1970
 * @property {{time: number, date: number} | null} dos its DOS fields as they stand, where it has them
 * @property {number | null} unixTime its Unix time in seconds, where it has one
 * @property {import('./archive_error.js').ArchiveError | null} failure why it cannot be read, or null
 * @property {boolean} windowed whether it is small enough to be read at once, and ahead of its turn
 * @property {() => Promise<ReadableStream<Uint8Array>>} stream its bytes unpacked, checked against
 *   its size and checksum as they come
 * @property {() => Promise<Uint8Array>} bytes the same at once, for a windowed one
 * @property {(length: number) => Promise<Uint8Array>} head its first bytes, unpacked, read no further
 * @property {() => Blob} probe a byte of the archive, which a failed read asks whether it is still there
 */

/**
 * An archive format of the page's: a module of formats/.
 * @typedef {object} ArchiveFormat
 * @property {string} kind its name among the kinds of signatures.js ('zip')
 * @property {(head: Uint8Array) => boolean} recognise whether a file's first bytes begin an archive of it
 * @property {(file: Blob, bytes: Uint8Array | null) => Promise<boolean>} within whether an archive of
 *   it follows other bytes in the file, a self-extracting program's or any others; open() then
 *   finds it. bytes: all of the file's, where they are in memory already
 * @property {(files: Blob[]) => Promise<OpenedMembers | {format: string}>} open its members, from
 *   its parts (one file, or a set of volumes opened together); or {format} for an office file
 *   built on it, which is no archive of the user's files. Throws an ArchiveError 'moreVolumes'
 *   where some volumes are not among files, its detail {count, part, goesOn}: how many the set
 *   has at least, the place in it of the first file, where the format can tell (else null), and
 *   whether a volume follows the last one given.
 * @property {(path: string) => number | null} volumeIndex where a volume of this name stands in its
 *   set (Infinity for one that is always the last), or null for no volume's name
 * @property {(path: string, index: number, count: number) => string} volumeName the name of the
 *   volume at index in a set of count beside the one at path
 * @property {(path: string) => string} [volumeSet] the name the volumes of a set share, where it is
 *   not the path without its extension
 */

/**
 * An archive's members as a format's open() gives them.
 * @typedef {object} OpenedMembers
 * @property {ArchiveMember[]} members
 * @property {boolean} recovered whether its table of contents was lost and its members were found
 *   by their own headers
 * @property {boolean} cut whether the archive ends inside its last member
 * @property {number | null} [passed] how many members were found past damaged headers, where
 *   some were passed
 */

// ZIP and ARJ by the page's own readers; the rest by 7-Zip, whose reader is loaded when one of
// them is opened.
/** @type {ArchiveFormat[]} */
const formats = [zip, arj, rar, lzh, cab, sevenZ];

// head: a file's first bytes. Gives the format whose archive they begin, or null.
export function archiveFormatOf(head) {
  return formats.find((format) => format.recognise(head)) ?? null;
}

// file: one whose first bytes, head, begin no archive. Gives the format of an archive that
// follows a program, as in a self-extracting one, or other bytes that are not text, or null.
// Text is never searched: a letter is no archive, and ten thousand letters cost no more reads.
export async function archiveFormatWithin(file, head) {
  const kind = knownKindOf(head);
  if (kind ? kind !== 'program' : textKind(head) !== 'binary') return null;
  // A small file is all in its head, which is searched where it lies, with no read of the file:
  // each read costs Chromium more than the search.
  const bytes = head.length >= file.size ? head : null;
  for (const format of formats) {
    // One that cannot be read is left for the conversion's own read to say why.
    if (await format.within(file, bytes).catch(() => false)) return format;
  }
  return null;
}

// АРХИВ.ZIP gives АРХИВ, an archive without an extension its own name; a volume the name its
// set shares (ТОМ.PART1.RAR gives ТОМ).
export function archiveFolder(path) {
  const volumes = formats.find((format) => format.volumeSet && format.volumeIndex(path) !== null);
  if (volumes) return volumes.volumeSet(path);
  const dot = path.lastIndexOf('.');
  return dot > path.lastIndexOf('/') + 1 ? path.slice(0, dot) : path;
}

// The name of an archive's own zip, before the store adds -1251: a zip whatever the archive's
// extension (КАССА92.DAT gives КАССА92.ZIP), in small letters where its extension, or else its
// name, has them.
export function ownZipPath(path) {
  const folder = archiveFolder(path);
  const extension = path.slice(folder.length + 1);
  const cased = /\p{L}/u.test(extension) ? extension : folder.slice(folder.lastIndexOf('/') + 1);
  return `${folder}.${/\p{Ll}/u.test(cased) ? 'zip' : 'ZIP'}`;
}

// The volumes of an archive on several floppies, chosen together, by the names their archiver
// gives them (ТОМА.ARJ, ТОМА.A01...; ТОМА.Z01..., ТОМА.ZIP): entries as the list takes them,
// where those of one set in one folder are one entry, the first volume's, with {kind, entries,
// indices} of its volumes in order. A volume alone, unless
// it is a set's first, carries its own. Whether they are that format's volumes, their first
// bytes say, when the list reads them.
export function gatheredVolumes(entries) {
  const sets = new Map();
  const gathered = [];
  for (const entry of entries) {
    const format = formats.find((candidate) => candidate.volumeIndex(entry.path) !== null);
    if (!format || !entry.file || entry.inArchive) {
      gathered.push(entry);
      continue;
    }
    const key = `${format.kind}:${(format.volumeSet?.(entry.path) ?? archiveFolder(entry.path)).toLowerCase()}`;
    if (!sets.has(key)) {
      sets.set(key, { format, members: [] });
      gathered.push(key);
    }
    sets.get(key).members.push({ entry, index: format.volumeIndex(entry.path) });
  }
  return gathered.map((item) => {
    if (typeof item !== 'string') return item;
    const { format, members } = sets.get(item);
    members.sort((a, b) => a.index - b.index);
    const volumes = { kind: format.kind, entries: members.map(({ entry }) => entry), indices: members.map(({ index }) => index) };
    if (members.length === 1 && [0, Infinity].includes(members[0].index)) return members[0].entry;
    // Its row is the first volume's, which begins the archive; if it begins none, the row is
    // that file's own.
    return { ...members[0].entry, volumes };
  });
}

// The names of the volumes of a set that are not among those given at indices, where the set
// has count at least, and one more after the last given where it goes on past them.
function missingVolumes(format, path, indices, { count, goesOn = false }) {
  const given = new Set(indices.map((index) => (index === Infinity ? count - 1 : index)));
  const total = Math.max(count, ...indices.filter(Number.isFinite).map((index) => index + 1 + Number(goesOn)));
  const names = [];
  for (let index = 0; index < total; ++index) {
    if (!given.has(index)) names.push(format.volumeName(path, index, total).split('/').pop());
  }
  return names;
}

// format: as archiveFormatOf gave it; files: the archive's parts, at path in the list, indices:
// where each stands in its set of volumes, as gatheredVolumes gave them (for one file, as its
// name says).
// Gives {format} for an office file built on it ('word', 'excel', 'powerpoint' or 'zip-format');
// else {found, recovered, cut, passed}: found as a choice's files are, [{path, file, inArchive,
// renamedFrom}] or, for a member that cannot be read, [{path, size, error, inArchive,
// renamedFrom}] (renamedFrom: the name as the archive holds it, where that was changed, else
// null); recovered, cut and passed as OpenedMembers has them. Throws an ArchiveError (one of
// 'missingVolumes' naming those not given), or the browser's error where the archive cannot be
// read.
export async function openArchive(format, files, path, indices = [format.volumeIndex(path) ?? 0]) {
  let opened;
  const named = format.volumeIndex(path) !== null;
  try {
    opened = await format.open(files);
  } catch (error) {
    if (error.reason !== 'moreVolumes') throw error;
    // A volume alone may be named otherwise than its place in the set, as PKZIP named every
    // floppy's alike: then it is told by its number, not by names it does not have.
    const { count, part } = error.detail;
    const namedAt = files.length === 1 ? Math.min(indices[0], count - 1) : null;
    if (!named || (part !== null && namedAt !== null && part !== namedAt)) throw new ArchiveError('splitPart', (part ?? 0) + 1);
    throw new ArchiveError('missingVolumes', missingVolumes(format, path, indices, error.detail));
  }
  const missing = named ? missingVolumes(format, path, indices, { count: files.length }) : [];
  if (missing.length > 0) throw new ArchiveError('missingVolumes', missing);
  if ('format' in opened) return { format: opened.format };
  const folder = archiveFolder(path);
  const found = opened.members.filter((member) => !member.folder).map((member) => {
    const entry = { path: `${folder}/${member.path}`, inArchive: true, renamedFrom: member.renamed ? member.name : null };
    if (member.failure) return { ...entry, size: member.size, error: member.failure };
    return { ...entry, file: new MemberFile(member) };
  });
  return { found, recovered: opened.recovered, cut: opened.cut, passed: opened.passed ?? null };
}
