// CRC-32, as zip members carry it, taken in steps as bytes go by: the page takes it of each
// result as it is written, and of each archive member as it is unpacked.
import { forEachPiece } from './reading.js';

// The checksum eight bytes at a step ("slicing by 8"): table k gives a byte's effect k bytes
// further on. Four times as fast as a byte at a time, which a zip of gigabytes feels.
const crcTables = (() => {
  const tables = new Uint32Array(8 * 256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    tables[n] = c >>> 0;
  }
  for (let k = 1; k < 8; ++k)
    for (let n = 0; n < 256; ++n) {
      const previous = tables[(k - 1) * 256 + n];
      tables[k * 256 + n] = (previous >>> 8) ^ tables[previous & 0xff];
    }
  return tables;
})();

// A checksum taken in steps: crc32Update(crc32Start, bytes) and so on, then crc32Finish.
export const crc32Start = 0xffffffff;

export function crc32Finish(crc) {
  return (crc ^ 0xffffffff) >>> 0;
}

// The checksum of bytes in memory, all at once.
export function crc32OfBytes(bytes) {
  return crc32Finish(crc32Update(crc32Start, bytes));
}

export function crc32Update(crc, bytes) {
  const t = crcTables;
  const whole = bytes.length - (bytes.length % 8);
  let i = 0;
  for (; i < whole; i += 8) {
    const low = crc ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
    crc = t[1792 + (low & 0xff)] ^ t[1536 + ((low >>> 8) & 0xff)] ^ t[1280 + ((low >>> 16) & 0xff)] ^
          t[1024 + (low >>> 24)] ^ t[768 + bytes[i + 4]] ^ t[512 + bytes[i + 5]] ^ t[256 + bytes[i + 6]] ^ t[bytes[i + 7]];
  }
  for (; i < bytes.length; ++i) crc = t[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return crc;
}

// Read a piece at a time (reading.js), so that a file on disk stays there.
export async function crc32Of(file) {
  let crc = crc32Start;
  await forEachPiece(file, (piece) => {
    crc = crc32Update(crc, piece);
  });
  return crc32Finish(crc);
}
