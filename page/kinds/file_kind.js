// What a file is by its first bytes, whatever its name says: an archive, of a kind the page
// reads or not, or a format of its own (an office file, a picture, a program). A file of none of
// these is taken for text.
import { archiveKinds, formatKinds, kindIn } from './signatures.js';

// Enough for every mark of signatures.js, tar's at 257 the furthest, and for the start of a text
// that textKind judges.
export const headLength = 16 << 10;

// A file's first bytes, for fileKindOf; none where they cannot be read, for the conversion's own
// read to say why. read: the promise of its bytes where they are read ahead. An archive's member
// gives its own head: a slice of it is no slice of its bytes.
export async function fileHead(file, size, read) {
  if (size === 0) return new Uint8Array(0);
  try {
    if (read) return new Uint8Array(await read, 0, Math.min(size, headLength));
    if (file.head) return await file.head(headLength);
    return new Uint8Array(await file.slice(0, headLength).arrayBuffer());
  } catch {
    return new Uint8Array(0);
  }
}

// head: the file's first bytes. Gives one of the formats' kinds ('office-old', 'pdf', 'image',
// 'program'), or null.
export function formatOf(head) {
  return kindIn(formatKinds, head);
}

// head: the file's first bytes, up to headLength. Gives an archive's kind ('zip', 'split-zip':
// the first part of a split archive, 'arj', 'rar'...), or null.
export function fileKindOf(head) {
  return kindIn(archiveKinds, head);
}
