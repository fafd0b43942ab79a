// An archive chosen or dropped, of any format the page reads, opened as a folder would be: its
// members as the list takes files, each under a folder named after the archive, and those that
// cannot be read with why. Each format is a module of formats/, as ArchiveFormat says.
import { knownKindOf } from '../kinds/signatures.js';
import { textKind } from '../kinds/text_kind.js';
import { MemberFile } from './member_file.js';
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
 * @property {(file: Blob) => Promise<boolean>} within whether an archive of it follows other bytes in
 *   the file, a self-extracting program's or any others; open() then finds it
 * @property {(files: Blob[]) => Promise<{members: ArchiveMember[], recovered: boolean, cut: boolean} | {format: string}>} open
 *   its members, from its parts (one file, or a set of volumes opened together), whether they were
 *   recovered from their own headers and the archive is cut short; or {format} for an office file
 *   built on it, which is no archive of the user's files
 */

/** @type {ArchiveFormat[]} */
const formats = [zip];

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
  for (const format of formats) {
    // One that cannot be read is left for the conversion's own read to say why.
    if (await format.within(file).catch(() => false)) return format;
  }
  return null;
}

// АРХИВ.ZIP gives АРХИВ, an archive without an extension its own name.
export function archiveFolder(path) {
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

// format: as archiveFormatOf gave it; files: the archive's parts, at path in the list. Gives
// {format} for an office file built on it ('word', 'excel', 'powerpoint' or 'zip-format'); else
// {found, recovered, cut}: found as a choice's files are, [{path, file, inArchive, renamedFrom}]
// or, for a member that cannot be read, [{path, size, error, inArchive, renamedFrom}]
// (renamedFrom: the name as the archive holds it, where that was changed, else null); recovered
// and cut as the format's open() gives them. Throws an ArchiveError, or the browser's error
// where the archive cannot be read.
export async function openArchive(format, files, path) {
  const opened = await format.open(files);
  if (opened.format) return { format: opened.format };
  const folder = archiveFolder(path);
  const found = opened.members.filter((member) => !member.folder).map((member) => {
    const entry = { path: `${folder}/${member.path}`, inArchive: true, renamedFrom: member.renamed ? member.name : null };
    if (member.failure) return { ...entry, size: member.size, error: member.failure };
    return { ...entry, file: new MemberFile(member) };
  });
  return { found, recovered: opened.recovered, cut: opened.cut };
}
