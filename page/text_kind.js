// Tells, from the start of a file, when it does not look like DOS Cyrillic text, so that the page
// can warn before the user relies on the result. Each rule is set so that real DOS text (the
// sample, the bench's prose, the test files) never trips it.

const lookedAtLength = 64 << 10;

// The first bytes of files that are not text at all.
const fileSignatures = [
  [0x89, 0x50, 0x4e, 0x47], // PNG
  [0x50, 0x4b, 0x03, 0x04], // ZIP, and the office formats built on it
  [0x25, 0x50, 0x44, 0x46, 0x2d], // %PDF-
  [0x47, 0x49, 0x46, 0x38], // GIF
  [0xff, 0xd8, 0xff], // JPEG
  [0x1f, 0x8b], // gzip
  [0x37, 0x7a, 0xbc, 0xaf], // 7-Zip
  [0x52, 0x61, 0x72, 0x21], // RAR
  [0xd0, 0xcf, 0x11, 0xe0], // old Word and Excel
];

function startsWith(bytes, signature) {
  return signature.every((byte, index) => bytes[index] === byte);
}

// Valid UTF-8 holding at least one letter of more than one byte. DOS text is almost never valid
// UTF-8: its letters 0x80-0xAF and 0xE0-0xEF stand alone, where UTF-8 needs a lead byte.
function isMultiByteUtf8(bytes) {
  if (!bytes.some((byte) => byte >= 0x80)) return false;
  try {
    // The look may end inside a character; stream: true lets that last one wait.
    new TextDecoder('utf-8', { fatal: true }).decode(bytes, { stream: true });
    return true;
  } catch {
    return false;
  }
}

// In code page 866, а-п are 0xA0-0xAF and р-я 0xE0-0xEF, and 0xF2-0xFF are rare symbols. In
// Windows-1251, а-п are 0xE0-0xEF and р-я 0xF0-0xFF, and 0xA0-0xAF are rare symbols. So Russian
// text already in Windows-1251 has many bytes 0xF0-0xFF and few 0xA0-0xAF, and DOS text the
// reverse.
function looksLikeWindows1251(bytes) {
  let dosSmallLetters = 0;
  let windowsLateLetters = 0;
  for (const byte of bytes) {
    if (byte >= 0xa0 && byte <= 0xaf) ++dosSmallLetters;
    else if (byte >= 0xf0) ++windowsLateLetters;
  }
  return windowsLateLetters >= 16 && windowsLateLetters > 4 * dosSmallLetters;
}

// bytes: the start of a file. Gives null for what may well be DOS text, else the kind of file it
// looks like: 'binary', 'utf-8' or 'windows-1251'.
export function textKind(bytes) {
  const start = bytes.subarray(0, lookedAtLength);
  if (fileSignatures.some((signature) => startsWith(start, signature)) || start.includes(0)) return 'binary';
  if (startsWith(start, [0xef, 0xbb, 0xbf]) || isMultiByteUtf8(start)) return 'utf-8';
  if (looksLikeWindows1251(start)) return 'windows-1251';
  return null;
}
