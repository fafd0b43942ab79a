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

// One decoder for every file: making one costs more than decoding a letter of 2 KiB.
const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

// Where bytes end but for a character cut off at their end: the look may end inside one.
function wholeCharacters(bytes) {
  for (let back = 1; back <= Math.min(3, bytes.length); ++back) {
    const byte = bytes[bytes.length - back];
    if ((byte & 0xc0) === 0x80) continue; // a continuation byte
    const length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
    return length > back ? bytes.length - back : bytes.length;
  }
  return bytes.length;
}

// Valid UTF-8 holding at least one letter of more than one byte. DOS text is almost never valid
// UTF-8: its letters 0x80-0xAF and 0xE0-0xEF stand alone, where UTF-8 needs a lead byte.
function isMultiByteUtf8(bytes) {
  if (!bytes.some((byte) => byte >= 0x80)) return false;
  try {
    strictUtf8.decode(bytes.subarray(0, wholeCharacters(bytes)));
    return true;
  } catch {
    return false;
  }
}

// What the Cyrillic bytes of a text are. DOS letters are 0x80-0xAF and 0xE0-0xEF; KOI8-R and
// Windows-1251 put every letter in 0xC0-0xFF, where code page 866 has its box drawing (0xC0-0xDF)
// and р-я. So a text whose words are made of bytes 0xC0-0xFF is one of those two, told apart by
// case: KOI8-R has its small letters in 0xC0-0xDF, Windows-1251 its capitals. Box drawing fills
// 0xC0-0xDF too, but in runs of one byte (──── ════), which no word has: a run of three bytes or
// more from 0xC0 up counts as a word only when no byte in it repeats the one before.
function cyrillicBytes(bytes) {
  const counts = { dosLetters: 0, late: 0, lateKinds: new Set(), wordLower: 0, wordUpper: 0 };
  let run = 0;
  let lower = 0;
  let repeated = false;
  const endRun = () => {
    if (run >= 3 && !repeated) {
      counts.wordLower += lower;
      counts.wordUpper += run - lower;
    }
    run = 0;
    lower = 0;
    repeated = false;
  };
  for (let index = 0; index < bytes.length; ++index) {
    const byte = bytes[index];
    if (byte >= 0x80 && byte <= 0xaf) ++counts.dosLetters;
    if (byte >= 0xf0) {
      ++counts.late;
      counts.lateKinds.add(byte);
    }
    if (byte >= 0xc0) {
      if (run > 0 && byte === bytes[index - 1]) repeated = true;
      ++run;
      if (byte < 0xe0) ++lower;
    } else {
      endRun();
    }
  }
  endRun();
  return counts;
}

function looksLikeKoi8r({ dosLetters, wordLower, wordUpper }) {
  const words = wordLower + wordUpper;
  return words >= 12 && words > 4 * dosLetters && wordLower > 2 * wordUpper;
}

// In Windows-1251, р-я are 0xF0-0xFF, where code page 866 has Ё, ё and rare symbols, and there
// are no letters in 0x80-0xAF, where code page 866 has А-Я and а-п. So text already in
// Windows-1251, even a note of a line, has several bytes 0xF0-0xFF, of several values, and few
// from 0x80-0xAF (quotes, dashes); DOS text has the reverse, and its few bytes from 0xF0 are one
// symbol again and again (№ №, ■ ■).
function looksLikeWindows1251({ dosLetters, late, lateKinds }) {
  return late >= 4 && lateKinds.size >= 3 && 4 * dosLetters < late;
}

// bytes: the start of a file. Gives null for what may well be DOS text, else the kind of file it
// looks like: 'binary', 'utf-8', 'koi8-r' or 'windows-1251'.
export function textKind(bytes) {
  const start = bytes.subarray(0, lookedAtLength);
  if (fileSignatures.some((signature) => startsWith(start, signature)) || start.includes(0)) return 'binary';
  if (startsWith(start, [0xef, 0xbb, 0xbf]) || isMultiByteUtf8(start)) return 'utf-8';
  const counts = cyrillicBytes(start);
  if (looksLikeKoi8r(counts)) return 'koi8-r';
  if (looksLikeWindows1251(counts)) return 'windows-1251';
  return null;
}

// What the bytes 0xF2-0xFF were in code page 866, which the table makes blanks: Є є Ї ї Ў ў ° ∙ ·
// √ № ¤ ■ and the no-break space (null, which the words name).
export const blankedCharacters = ['Є', 'є', 'Ї', 'ї', 'Ў', 'ў', '°', '∙', '·', '√', '№', '¤', '■', null];

// counts: of each byte from 0xF2. Gives [[character, count]] of those found, the most often found
// first, or null where there are none.
export function blankedFound(counts) {
  const found = counts.map((count, index) => [blankedCharacters[index], count]).filter(([, count]) => count > 0);
  return found.length > 0 ? found.sort((a, b) => b[1] - a[1]) : null;
}
