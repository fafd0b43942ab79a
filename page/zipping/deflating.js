// A zip member's bytes as the zip holds them: deflated by the browser's own CompressionStream,
// or as they are where that would not make them smaller. A member up to 4 MiB is read and
// deflated in memory; a larger one is stored, streamed from where it is kept, as letters are
// small and a large file is most often not a letter.
const deflatedUpTo = 4 << 20;
const stored = 0;
const deflated = 8;

// A stream's bytes, read by hand: in Chromium five times as fast for ten thousand small ones as
// a Response made of them, or a Blob's stream piped into the compressor.
async function bytesOf(readable) {
  const reader = readable.getReader();
  const parts = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    length += value.length;
  }
  if (parts.length === 1) return parts[0];
  const whole = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    whole.set(part, at);
    at += part.length;
  }
  return whole;
}

function deflatedBytes(bytes) {
  const compressor = new CompressionStream('deflate-raw');
  const writer = compressor.writable.getWriter();
  writer.write(bytes).catch(() => {}); // heard through the readable side
  writer.close().catch(() => {});
  return bytesOf(compressor.readable);
}

// Bytes that deflate cannot shrink (packed or random already) show nearly every byte value in
// their first kilobyte, where text shows a hundred at most: they are stored without trying.
function looksPacked(bytes) {
  const seen = new Uint8Array(256);
  let distinct = 0;
  for (let index = 0; index < Math.min(bytes.length, 1024); ++index) {
    if (seen[bytes[index]] === 0) ++distinct;
    seen[bytes[index]] = 1;
  }
  return distinct > 192;
}

// file: a Blob, or a result held as its bytes ({bytes, size}). Gives {bytes, method} of a
// small member: deflated, or its own bytes where those are no longer; null for a large one.
export async function packed(file) {
  if (file.size > deflatedUpTo) return null;
  const bytes = file.bytes instanceof Uint8Array ? file.bytes : await bytesOf(file.stream());
  if (bytes.length === 0 || looksPacked(bytes)) return { bytes, method: stored };
  const squeezed = await deflatedBytes(bytes);
  return squeezed.length < bytes.length ? { bytes: squeezed, method: deflated } : { bytes, method: stored };
}
