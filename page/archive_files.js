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

// An archive opened in a list: its row, its members' rows as they are listed, and how many of
// them have yet to finish; once the last has, its row offers the archive's own zip of them.
export class OpenedArchive {
  constructor(row, count) {
    Object.assign(this, { row, rows: [], left: count });
  }

  // Gives whether that was the last.
  memberFinished() {
    if (--this.left > 0) return false;
    const results = this.rows.map((member) => member.result).filter(Boolean);
    if (results.length > 0) this.row.offerArchive(results);
    return true;
  }
}

// АРХИВ.ZIP gives АРХИВ, an archive without an extension its own name.
export function archiveFolder(path) {
  const dot = path.lastIndexOf('.');
  return dot > path.lastIndexOf('/') + 1 ? path.slice(0, dot) : path;
}

// file: the archive, at path in the list. Gives {format} for an office file or the like
// ('word', 'excel', 'powerpoint' or 'zip-format'); else {found, recovered}: found as a choice's
// files are, [{path, file, inArchive, renamedFrom}] or,
// for a member that cannot be read, [{path, size, error, inArchive, renamedFrom}] (renamedFrom:
// the name as the archive holds it, where that was changed, else null); recovered: the table of contents was lost and the
// members found by their own headers. Throws an ArchiveError, or the browser's error where the
// archive cannot be read.
export async function openArchive(file, path) {
  const archive = new ArchiveBytes(file);
  const { members, recovered } = await readArchive(archive);
  const format = zipFormat(members);
  if (format) return { format };
  const folder = archiveFolder(path);
  const found = members.filter((member) => !member.folder).map((member) => {
    const entry = { path: `${folder}/${member.path}`, inArchive: true, renamedFrom: member.renamed ? member.name : null };
    if (member.failure) return { ...entry, size: member.size, error: member.failure };
    return { ...entry, file: new MemberFile(archive, member) };
  });
  return { found, recovered };
}
