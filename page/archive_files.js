// A ZIP archive chosen or dropped, opened as a folder would be: its members as the list takes
// files, each under a folder named after the archive, and those that cannot be read with why.
import { readArchive } from './archive_directory.js';
import { ArchiveBytes, MemberFile } from './archive_member.js';

// Formats built on ZIP that are documents (office files, EPUB, Java's), not archives of the
// user's files: such a file is not opened. Gives its kind, or null.
function zipFormat(members) {
  const names = members.map(({ name }) => name);
  if (!names.some((name) => name === '[Content_Types].xml' || name === 'mimetype' || name.startsWith('META-INF/'))) return null;
  const folders = { 'word/': 'word', 'xl/': 'excel', 'ppt/': 'powerpoint' };
  return Object.entries(folders).find(([folder]) => names.some((name) => name.startsWith(folder)))?.[1] ?? 'zip-format';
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

// file: the archive, at path in the list. Gives {format} for an office file or the like
// ('word', 'excel', 'powerpoint' or 'zip-format'); else {found, recovered, cut}: found as a
// choice's files are, [{path, file, inArchive, renamedFrom}] or, for a member that cannot be read,
// [{path, size, error, inArchive, renamedFrom}] (renamedFrom: the name as the archive holds it,
// where that was changed, else null); recovered and cut as readArchive gives them. Throws an ArchiveError, or the browser's error where the
// archive cannot be read.
export async function openArchive(file, path) {
  const archive = new ArchiveBytes(file);
  const { members, recovered, cut } = await readArchive(archive);
  const format = zipFormat(members);
  if (format) return { format };
  const folder = archiveFolder(path);
  const found = members.filter((member) => !member.folder).map((member) => {
    const entry = { path: `${folder}/${member.path}`, inArchive: true, renamedFrom: member.renamed ? member.name : null };
    if (member.failure) return { ...entry, size: member.size, error: member.failure };
    return { ...entry, file: new MemberFile(archive, member) };
  });
  return { found, recovered, cut };
}
