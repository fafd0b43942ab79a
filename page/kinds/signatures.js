// What a file is by its first bytes, whatever its name says: the one table of the kinds the page
// knows by their marks. The archives' reader asks it whether a file is one of its formats, the
// file's kind and the text check whether it is any of them.

function bytesAt(head, at, bytes) {
  for (let index = 0; index < bytes.length; ++index)
    if (head[at + index] !== (typeof bytes === 'string' ? bytes.charCodeAt(index) : bytes[index])) return false;
  return true;
}

// Archives. ZIP's: a local header, an empty archive's end record, or the mark PKZIP leaves where
// a split archive turned out to fit on one floppy; a data descriptor's signature begins the first
// part of one split across floppies. HA's is only two letters, so its file count and its first
// header's method are asked for too: text beginning with "HA" does not pass for an archive.
export const archiveKinds = [
  ['zip', (head) => bytesAt(head, 0, 'PK\x03\x04') || bytesAt(head, 0, 'PK\x05\x06') || bytesAt(head, 0, 'PK00PK\x03\x04')],
  ['split-zip', (head) => bytesAt(head, 0, 'PK\x07\x08')],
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

// Formats of their own, which no DOS text starts as.
export const formatKinds = [
  ['office-old', (head) => bytesAt(head, 0, [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1])],
  ['pdf', (head) => bytesAt(head, 0, '%PDF-')],
  ['image', (head) => bytesAt(head, 0, [0x89, 0x50, 0x4e, 0x47]) || bytesAt(head, 0, [0xff, 0xd8, 0xff]) ||
    bytesAt(head, 0, 'GIF8') || bytesAt(head, 0, 'II*\0') || bytesAt(head, 0, 'MM\0*') ||
    (bytesAt(head, 0, 'BM') && bytesAt(head, 6, [0, 0, 0, 0]))],
  ['program', (head) => (bytesAt(head, 0, 'MZ') && head.includes(0)) || bytesAt(head, 0, '\x7fELF')],
];

// head: a file's first bytes (tar's mark, at 257, is the furthest). Gives the kind of the first
// entry of table whose mark they carry, or null.
export function kindIn(table, head) {
  return table.find(([, matches]) => matches(head))?.[0] ?? null;
}

// Any kind the page knows by its mark, an archive's or a format's, or null.
export function knownKindOf(head) {
  return kindIn(archiveKinds, head) ?? kindIn(formatKinds, head);
}
