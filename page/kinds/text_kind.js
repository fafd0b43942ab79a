// Tells, from a file's bytes, when they do not look like DOS Cyrillic text, so that the page can
// say so and keep the file as it was. A text's code page is judged by how its high bytes read in
// each code page a Russian text may be in: as Russian words (each letter after the one before,
// as likely as Russian prose has it, letterPairCosts), as box drawing, or as signs. Capitals read
// as well as small letters, and a frame costs little only in the code page it was drawn in.
import { letterPairCosts } from './letter_pairs.js';
import { knownKindOf } from './signatures.js';

// A file's start is judged on this much: two thousand letters tell a code page (bench/
// text_kind_bench.mjs), and the look costs the time of converting some 10 times as much.
export const startLength = 16 << 10;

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
  const whole = bytes.subarray(0, wholeCharacters(bytes));
  if (!whole.some((byte) => byte >= 0x80)) return false;
  try {
    strictUtf8.decode(whole);
    return true;
  } catch {
    return false;
  }
}

// What a high byte is in a code page: a letter (1-32, а-я with ё as е), or one of these.
const box = 33; // box drawing and blocks
const horizontal = 34; // ─ and ═, which meet every other line of a frame
const sign = 35; // a sign Russian text uses: quotes, dashes, №, the no-break space
const rare = 36; // a letter of another language, or a sign Russian text hardly uses
const control = 37; // no character, or a control

const russianLetters = 'абвгдежзийклмнопрстуфхцчшщъыьэюя';
const russianSigns = '«»„“”‘’‚—–…№\u00a0';
// DOS price lists and forms dot their lines with these; elsewhere they are rare.
const dosSigns = '°∙·■√';

function byteKind(character, signs) {
  const letter = russianLetters.indexOf(character.toLowerCase().replace('ё', 'е'));
  if (letter >= 0) return letter + 1;
  if (character === '─' || character === '═') return horizontal;
  const code = character.codePointAt(0);
  if (code >= 0x2500 && code <= 0x259f) return box;
  if (signs.includes(character)) return sign;
  return code < 0xa0 || code === 0xfffd ? control : rare;
}

// Each code page's kinds of bytes 0x80-0xFF, as the browser decodes them; code page 866 first,
// which a text is taken to be in unless another reads far better. Mac Cyrillic is not among
// them: its small letters are Windows-1251's, and a Windows-1251 text then passed for it.
const codePages = ['ibm866', 'windows-1251', 'koi8-r', 'iso-8859-5'].map((label) => {
  const decoded = new TextDecoder(label).decode(Uint8Array.from({ length: 128 }, (_, index) => 0x80 + index));
  const signs = label === 'ibm866' ? russianSigns + dosSigns : russianSigns;
  return { label, kinds: Uint8Array.from([...decoded], (character) => byteKind(character, signs)) };
});

// In quarter bits, as letterPairCosts: a byte of box drawing costs little beside a horizontal line
// (┌──┬──┐) or beside a blank or a digit (│ 12 │ at a column), and much beside another of its
// kind or between signs, which frames hardly have and words and abbreviations read as box
// drawing always do. A letter of another language or a sign Russian text hardly uses costs as
// much: abbreviations and initials (МВД, Ф.И.О., ШТ. КГ) pair letters as no prose does, and must
// still read best as letters.
const besideHorizontalCost = 6;
const atColumnCost = 12;
const besideBoxCost = 48;

// A blank, a line's end or a digit, which a table's columns stand beside; or no byte at all.
function loose(byte) {
  return byte === undefined || byte === 0x20 || byte === 0x09 || byte === 0x0d || byte === 0x0a || (byte >= 0x30 && byte <= 0x39);
}
const signCost = 24;
const rareCost = 48;
const controlCost = 64;

// What a byte costs in a code page where it is not a letter; last: the kind of the byte before.
function otherCost(bytes, index, kind, last) {
  const byte = bytes[index];
  if (kind === box || kind === horizontal) {
    // A horizontal line that goes on (──: the rest of the run is not counted), or what ends one
    // (┬ after ──).
    const inRun = kind === horizontal ? byte === bytes[index + 1] : last === horizontal && bytes[index - 1] === bytes[index - 2];
    if (inRun) return besideHorizontalCost;
    if (last === box || last === horizontal) return besideBoxCost;
    return loose(bytes[index - 1]) || loose(bytes[index + 1]) ? atColumnCost : besideBoxCost;
  }
  return kind === sign ? signCost : kind === control ? controlCost : rareCost;
}

// The cost of bytes in one code page, or some cost past bound once it is reached.
function costIn(bytes, page, bound) {
  const kinds = codePages[page].kinds;
  let total = 0;
  let last = 0; // the kind of the byte before; 0 a gap
  for (let index = 0; index < bytes.length; ++index) {
    const byte = bytes[index];
    if (byte < 0x80) {
      if (last >= 1 && last <= 32) total += letterPairCosts[last * 33]; // a word's end
      last = 0;
      continue;
    }
    // A run of one byte tells no code page from another, however long: аааа in one is a row of
    // no-break spaces in another. Its first byte counts alone.
    if (byte === bytes[index - 1]) continue;
    const kind = kinds[byte - 0x80];
    if (kind <= 32) total += letterPairCosts[(last <= 32 ? last : 0) * 33 + kind];
    else total += (last >= 1 && last <= 32 ? letterPairCosts[last * 33] : 0) + otherCost(bytes, index, kind, last);
    last = kind;
    if (total >= bound) break;
  }
  return total;
}

// How much better, in quarter bits, another code page must read than code page 866 to be named:
// a few bytes of signs or a short word must not make DOS text anything else, and a letter or two
// tell nothing.
function margin(highBytes) {
  return highBytes < 3 ? Infinity : 16 + highBytes / 2;
}

// The code page bytes read best in, or null where that may well be code page 866. Another code
// page is named where it reads better by the margin: its cost is counted only until it is past
// what that allows, which for DOS text comes about halfway.
function codePageOf(bytes) {
  let highBytes = 0;
  for (let index = 0; index < bytes.length; ++index) if (bytes[index] >= 0x80 && bytes[index] !== bytes[index - 1]) ++highBytes;
  let best = null;
  let bestCost = costIn(bytes, 0, Infinity) - margin(highBytes);
  for (let page = 1; page < codePages.length; ++page) {
    const cost = costIn(bytes, page, bestCost);
    if (cost < bestCost) [best, bestCost] = [page, cost];
  }
  return best === null ? null : codePages[best].label;
}

// bytes: the start of a file. Gives null for what may well be DOS text, else the kind of file it
// looks like: 'binary', 'utf-8', 'windows-1251', 'koi8-r' or 'iso-8859-5'.
export function textKind(bytes) {
  const start = bytes.subarray(0, startLength);
  // A kind of file known by its mark is not text at all.
  if (knownKindOf(start) !== null || start.includes(0)) return 'binary';
  if (startsWith(start, [0xef, 0xbb, 0xbf]) || isMultiByteUtf8(start)) return 'utf-8';
  return codePageOf(start);
}

// A window of a file's later part: it may begin inside a UTF-8 character.
function windowKind(bytes) {
  let start = 0;
  while (start < 3 && (bytes[start] & 0xc0) === 0x80) ++start;
  return isMultiByteUtf8(bytes.subarray(start)) ? 'utf-8' : codePageOf(bytes);
}

const windowLength = 1 << 10;

// The rest of a file, past its start, judged as it converts: a window of 1 KiB at a time, some 16
// of them in a small file and 256 in a large one, which costs a large file a few per cent of its
// conversion. A part in another code page is told by two windows in a row that read as it; where
// it begins is then found to within a window, between the last window of DOS text and the first
// of the part.
export class LaterPartWatch {
  constructor(size) {
    const step = Math.floor(size / (size > (16 << 20) ? 256 : 16) / windowLength) * windowLength;
    this.stride = Math.max(4 * windowLength, step);
    this.next = startLength; // where the next window starts
    this.dosUntil = startLength; // where the last window read as DOS text ends
    this.candidate = null; // {kind, from}: a window that did not, the one before did
    this.found = null;
  }

  // slice: the file's bytes from offset on, as they were read.
  look(slice, offset) {
    if (this.next < offset) this.next += Math.ceil((offset - this.next) / this.stride) * this.stride;
    while (!this.found && this.next + windowLength <= offset + slice.length) {
      const at = this.next - offset;
      const kind = windowKind(slice.subarray(at, at + windowLength));
      if (kind === null) {
        this.candidate = null;
        this.dosUntil = this.next + windowLength;
      } else if (this.candidate?.kind === kind) {
        this.found = this.candidate;
      } else {
        this.candidate = { kind, from: this.beginning(slice, offset, kind) };
      }
      this.next += this.stride;
    }
  }

  // The first window, from the last of DOS text on, that reads as kind.
  beginning(slice, offset, kind) {
    for (let from = Math.max(this.dosUntil, offset); from < this.next; from += windowLength) {
      if (windowKind(slice.subarray(from - offset, from - offset + windowLength)) === kind) return from;
    }
    return this.next;
  }

  // {kind, from} of a later part in another code page, or null.
  get laterPart() {
    return this.found;
  }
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
