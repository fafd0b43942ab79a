// An archive chosen or dropped, of any format the page reads, opened as a folder would be: its
// members as the list takes files, each under a folder named after the archive, and those that
// cannot be read with why.
//
// A format is a module of formats/, which gives:
// - kind: its name among the kinds of signatures.js ('zip');
// - recognise(head): whether a file's first bytes begin an archive of it;
// - open(files): the archive's members, from its parts (one file, or a set of volumes opened
//   together), as {members, recovered, cut}, or {format} for an office file built on it, which is no
//   archive of the user's files. Each member: {name, path, renamed, folder, size, modified, dos,
//   unixTime, failure, windowed, stream(), bytes(), head(length), probe()}: its name as the
//   archiver wrote it and as a safe path, whether that was changed, whether it is a folder, its
//   size and times, why it cannot be read (an ArchiveError) or null, whether it is small enough to
//   be read ahead, its bytes unpacked and checked against its size and checksum, as a stream or
//   at once, its first bytes, and a byte of the archive that a failed read probes.
import { MemberFile } from './member_file.js';
import * as zip from './formats/zip.js';

const formats = [zip];

// head: a file's first bytes. Gives the format whose archive they begin, or null.
export function archiveFormatOf(head) {
  return formats.find((format) => format.recognise(head)) ?? null;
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
