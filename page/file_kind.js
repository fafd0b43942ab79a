// What a file is by its first bytes, whatever its name says: a ZIP archive, the first part of
// one split across floppies, an archive of a kind the page cannot read, or a format of its own
// (an office file, a picture, a program). A file of none of these is taken for text.

// Enough for every signature below, tar's at 257 the furthest, and for the start of a text that
// textKind judges.
export const headLength = 16 << 10;

function bytesAt(head, at, bytes) {
  for (let index = 0; index < bytes.length; ++index)
    if (head[at + index] !== (typeof bytes === 'string' ? bytes.charCodeAt(index) : bytes[index])) return false;
  return true;
}

// Each kind's own mark. HA's is only two letters, so its file count and its first header's
// method are asked for too: text beginning with "HA" does not pass for an archive.
const otherArchives = [
  ['arj', (head) => bytesAt(head, 0, [0x60, 0xea])],
  ['rar', (head) => bytesAt(head, 0, 'Rar!\x1a\x07')],
  ['lzh', (head) => bytesAt(head, 2, '-l') && /^(h[0-7d]|z[s45])-$/.test(String.fromCharCode(...head.subarray(4, 7)))],
  ['7z', (head) => bytesAt(head, 0, [0x37, 0x7a, 0xbc, 0xaf, 0x27, 0x1c])],
  ['cab', (head) => bytesAt(head, 0, 'MSCF\0\0\0\0')],
  ['zoo', (head) => bytesAt(head, 20, [0xdc, 0xa7, 0xc4, 0xfd])],
  ['ha', (head) => bytesAt(head, 0, 'HA') && head[3] < 0x20 && head[4] >> 4 === 2 && [0, 1, 2, 14, 15].includes(head[4] & 15)],
  ['gzip', (head) => bytesAt(head, 0, [0x1f, 0x8b, 0x08])],
  ['tar', (head) => bytesAt(head, 257, 'ustar')],
];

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

// Formats of their own, which no DOS text starts as.
const formats = [
  ['office-old', (head) => bytesAt(head, 0, [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1])],
  ['pdf', (head) => bytesAt(head, 0, '%PDF-')],
  ['image', (head) => bytesAt(head, 0, [0x89, 0x50, 0x4e, 0x47]) || bytesAt(head, 0, [0xff, 0xd8, 0xff]) ||
    bytesAt(head, 0, 'GIF8') || bytesAt(head, 0, 'II*\0') || bytesAt(head, 0, 'MM\0*') ||
    (bytesAt(head, 0, 'BM') && bytesAt(head, 6, [0, 0, 0, 0]))],
  ['program', (head) => (bytesAt(head, 0, 'MZ') && head.includes(0)) || bytesAt(head, 0, '\x7fELF')],
];

// head: the file's first bytes. Gives one of formats' kinds, or null.
export function formatOf(head) {
  return formats.find(([, matches]) => matches(head))?.[0] ?? null;
}

// head: the file's first bytes, up to headLength. Gives 'zip', 'split-zip' (the first part of a
// split archive, which PKZIP marks with a data descriptor's signature), one of otherArchives'
// kinds, or null.
export function fileKindOf(head) {
  // A local header, an empty archive's end record, or the mark PKZIP leaves where a split
  // archive turned out to fit on one floppy.
  if (bytesAt(head, 0, 'PK\x03\x04') || bytesAt(head, 0, 'PK\x05\x06') || bytesAt(head, 0, 'PK00PK\x03\x04')) return 'zip';
  if (bytesAt(head, 0, 'PK\x07\x08')) return 'split-zip';
  return otherArchives.find(([, matches]) => matches(head))?.[0] ?? null;
}
