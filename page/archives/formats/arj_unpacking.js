// ARJ's methods of packing, unpacked: 1 to 3 are one Lempel-Ziv coder with Huffman codes, the
// methods telling only how hard the packer looked for matches; 4, "fastest", codes lengths and
// distances in plain widening fields. Both read their bits from the most significant down. An
// unpacker is a generator: it yields `needBytes` when it wants more packed bytes, which the
// caller gives to its BitReader, and each piece of unpacked bytes as it is made.
import { ArchiveError } from '../archive_error.js';

export const needBytes = Symbol('needBytes');

// A member's packed bytes may end a few bytes before its decoder stops looking ahead; more
// than that read past its end is a member damaged.
const slackPastEnd = 4;
// Enough for the longest step a decoder takes between its looks at what is left: a symbol, or
// a block's codes (510 lengths of up to 25 bits, and the two small codes).
const lookAhead = 16;
const blockCodesAhead = 2048;

export class BitReader {
  constructor() {
    this.bytes = new Uint8Array(0);
    this.at = 0;
    this.ended = false;
    this.pastEnd = 0;
    this.buffer = 0; // the low `count` bits are those next to be read
    this.count = 0;
  }

  // chunk: the next packed bytes, or null once they have all been given.
  feed(chunk) {
    if (chunk === null) {
      this.ended = true;
      return;
    }
    const left = this.bytes.subarray(this.at);
    const bytes = new Uint8Array(left.length + chunk.length);
    bytes.set(left);
    bytes.set(chunk, left.length);
    this.bytes = bytes;
    this.at = 0;
  }

  // Whether the decoder must ask for more bytes before a step that reads up to count of them.
  wants(count = lookAhead) {
    return !this.ended && this.bytes.length - this.at < count;
  }

  // The next n bits (n up to 16), left where they are.
  peek(n) {
    while (this.count <= 24) {
      let byte = 0;
      if (this.at < this.bytes.length) byte = this.bytes[this.at++];
      else if (++this.pastEnd > slackPastEnd) throw new ArchiveError('damagedData');
      this.buffer = ((this.buffer << 8) | byte) >>> 0;
      this.count += 8;
    }
    return (this.buffer >>> (this.count - n)) & ((1 << n) - 1);
  }

  skip(n) {
    this.count -= n;
  }

  bits(n) {
    const value = this.peek(n);
    this.count -= n;
    return value;
  }
}

// Unpacked bytes go to a buffer that keeps the last 64 KiB before them, as far back as a
// distance can reach, and are given on 64 KiB at a time.
const history = 1 << 16;
const piece = 1 << 16;
const longestMatch = 256;

class Output {
  constructor(size) {
    this.buffer = new Uint8Array(history + piece + longestMatch);
    this.at = 0;
    this.from = 0;
    this.left = size;
  }

  get full() {
    return this.at >= history + piece;
  }

  // The bytes made since the last piece, and room for the next.
  take() {
    const made = this.buffer.slice(this.from, this.at);
    this.buffer.copyWithin(0, this.at - history, this.at);
    this.at = history;
    this.from = history;
    return made;
  }

  literal(byte) {
    this.buffer[this.at++] = byte;
    this.left -= 1;
  }

  // length bytes from distance back (1 is the byte just made): never past what was made, nor
  // past the member's size.
  match(distance, length) {
    const { buffer } = this;
    if (distance > this.at || length > this.left) throw new ArchiveError('damagedData');
    for (let from = this.at - distance, to = this.at, end = this.at + length; to < end;) buffer[to++] = buffer[from++];
    this.at += length;
    this.left -= length;
  }
}

// A Huffman code by its lengths, as LHA and ARJ send them (shorter codes first, and among codes
// of one length the symbols in order): a table of every `bits`-bit prefix and the symbol it
// begins, 0xFFFF where none does, which is damage when it is read. Codes past the table's end,
// as damage would send them, are never read: the member's checksum tells.
function codeTable(lengths) {
  let bits = 0;
  for (const length of lengths) bits = Math.max(bits, length);
  // ARJ's codes are at most 16 bits; a longer one is damage, whose table would be too large.
  if (bits > 16) throw new ArchiveError('damagedData');
  const table = new Uint16Array(1 << bits).fill(0xffff);
  let code = 0;
  for (let length = 1; length <= bits; ++length) {
    for (let symbol = 0; symbol < lengths.length; ++symbol) {
      if (lengths[symbol] !== length) continue;
      const span = 1 << (bits - length);
      table.fill(symbol, code, code + span);
      code += span;
    }
  }
  return { bits, table, lengths };
}

// A code of one symbol, which takes no bits.
function onlySymbol(symbol, count) {
  const lengths = new Uint8Array(count);
  if (symbol >= count) throw new ArchiveError('damagedData');
  return { bits: 0, table: Uint16Array.of(symbol), lengths };
}

function decoded(reader, code) {
  const symbol = code.table[reader.peek(code.bits)];
  if (symbol === 0xffff) throw new ArchiveError('damagedData');
  reader.skip(code.lengths[symbol]);
  return symbol;
}

const literals = 256;
const shortestMatch = 3;
const symbolCount = literals + longestMatch + 2 - shortestMatch; // 510
const distanceCount = 17;
const lengthCodeCount = 19;

// The lengths of a code of the distances, or of the code that sends the symbols' lengths:
// 3 bits each, 7 and up told by as many ones after it. After the third of the latter, 2 bits
// tell how many lengths are 0.
function smallCode(reader, count, countBits, zerosAfterThird) {
  const sent = reader.bits(countBits);
  if (sent === 0) return onlySymbol(reader.bits(countBits), count);
  if (sent > count) throw new ArchiveError('damagedData');
  const lengths = new Uint8Array(count);
  for (let index = 0; index < sent;) {
    let length = reader.peek(3);
    if (length === 7) {
      const ahead = reader.peek(16);
      for (let mask = 1 << 12; mask & ahead; mask >>>= 1) ++length;
      reader.skip(length - 3);
    } else reader.skip(3);
    lengths[index++] = length;
    if (index === 3 && zerosAfterThird) index += reader.bits(2);
  }
  return codeTable(lengths);
}

// The lengths of the code of literals and match lengths, sent through the code of lengths, in
// which 0 to 2 stand for runs of zeros.
function symbolCode(reader, lengthCode) {
  const sent = reader.bits(9);
  if (sent === 0) return onlySymbol(reader.bits(9), symbolCount);
  if (sent > symbolCount) throw new ArchiveError('damagedData');
  const lengths = new Uint8Array(symbolCount);
  for (let index = 0; index < sent;) {
    const symbol = decoded(reader, lengthCode);
    if (symbol > 2) lengths[index++] = symbol - 2;
    else {
      const zeros = symbol === 0 ? 1 : symbol === 1 ? reader.bits(4) + 3 : reader.bits(9) + 20;
      if (index + zeros > symbolCount) throw new ArchiveError('damagedData');
      index += zeros;
    }
  }
  return codeTable(lengths);
}

// Methods 1 to 3: blocks of symbols, each block's codes sent before it.
function* huffmanUnpacked(reader, size) {
  const output = new Output(size);
  let blockLeft = 0;
  let symbols = null;
  let distances = null;
  while (output.left > 0) {
    if (output.full) yield output.take();
    if (blockLeft === 0) {
      while (reader.wants(blockCodesAhead)) yield needBytes;
      blockLeft = reader.bits(16) || 0x10000;
      symbols = symbolCode(reader, smallCode(reader, lengthCodeCount, 5, true));
      distances = smallCode(reader, distanceCount, 5, false);
    }
    while (reader.wants()) yield needBytes;
    blockLeft -= 1;
    const symbol = decoded(reader, symbols);
    if (symbol < literals) {
      output.literal(symbol);
      continue;
    }
    let distance = decoded(reader, distances);
    if (distance > 1) distance = (1 << (distance - 1)) + reader.bits(distance - 1);
    output.match(distance + 1, symbol - literals + shortestMatch);
  }
  yield output.take();
}

// A number in widening fields: each 1 bit before a 0 (at most stop - start of them) adds a
// field's worth and widens the field by a bit.
function widening(reader, start, stop) {
  let base = 0;
  let width = start;
  for (; width < stop && reader.bits(1) === 1; ++width) base += 1 << width;
  return base + (width > 0 ? reader.bits(width) : 0);
}

// Method 4: a length of 0 is a literal's 8 bits; else a match of length + 2 at a distance of
// its own fields.
function* fastUnpacked(reader, size) {
  const output = new Output(size);
  while (output.left > 0) {
    if (output.full) yield output.take();
    while (reader.wants()) yield needBytes;
    const length = widening(reader, 0, 7);
    if (length === 0) output.literal(reader.bits(8));
    else output.match(widening(reader, 9, 13) + 1, length + shortestMatch - 1);
  }
  yield output.take();
}

// method: 1 to 4; size: what the piece unpacks to. Gives the generator described above.
export function unpacking(method, reader, size) {
  return method === 4 ? fastUnpacked(reader, size) : huffmanUnpacked(reader, size);
}
