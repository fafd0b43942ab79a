// A member's unpacked bytes checked against what its archive says of them, its size and its
// CRC-32, whatever the format: as a stream, or at once for a small one.
import { crc32Finish, crc32OfBytes, crc32Start, crc32Update } from '../bytes/checksum.js';
import { ArchiveError } from './archive_error.js';

// Passes the bytes on, failing as soon as they pass the member's size (a zip bomb is stopped
// there) and, once the size is reached, unless the stream ends there and the checksum is right:
// a reader that takes the size and stops still meets the checksum. readFailure(): the browser's
// error where the archive itself could not be read, which is told in place of the unpacker's.
export function checked(reader, { size, crc }, readFailure = () => null) {
  let count = 0;
  let sum = crc32Start;
  const failed = (error) => readFailure() ?? (error instanceof ArchiveError ? error : new ArchiveError('damagedData'));
  return new ReadableStream({
    async pull(controller) {
      try {
        const { done, value } = await reader.read();
        if (done) {
          // Only an empty member ends here whole.
          if (count !== size) throw new ArchiveError('damagedData');
          if (crc32Finish(sum) !== crc) throw new ArchiveError('checksum');
          controller.close();
          return;
        }
        count += value.length;
        if (count > size) throw new ArchiveError('inflated');
        sum = crc32Update(sum, value);
        if (count === size) {
          for (;;) {
            const after = await reader.read();
            if (after.done) break;
            if (after.value.length > 0) throw new ArchiveError('inflated');
          }
          if (crc32Finish(sum) !== crc) throw new ArchiveError('checksum');
          controller.enqueue(value);
          controller.close();
          return;
        }
        controller.enqueue(value);
      } catch (error) {
        reader.cancel().catch(() => {});
        controller.error(failed(error));
      }
    },
    cancel: (reason) => reader.cancel(reason),
  });
}

// A small member's bytes, unpacked at once, checked as the stream checks them.
export function checkedBytes(bytes, { size, crc }) {
  if (bytes.length !== size) throw new ArchiveError('damagedData');
  if (crc32OfBytes(bytes) !== crc) throw new ArchiveError('checksum');
  return bytes;
}

// The first length bytes of a member's stream, which is read no further: an unpacker hands its
// bytes on in pieces that may be smaller than the head. A failure is the stream's.
export async function firstBytes(stream, length) {
  const head = new Uint8Array(length);
  const reader = stream.getReader();
  let filled = 0;
  try {
    while (filled < head.length) {
      const { done, value } = await reader.read();
      if (done) break;
      const count = Math.min(value.length, head.length - filled);
      head.set(value.subarray(0, count), filled);
      filled += count;
    }
  } finally {
    reader.cancel().catch(() => {});
  }
  return head.subarray(0, filled);
}
