// One member of a ZIP archive read back: its bytes taken from the archive a window at a time,
// unpacked by the browser's own DecompressionStream where they were deflated, and checked as
// they come against what the archive says of them, its size and its checksum.
import { crc32Finish, crc32Start, crc32Update } from './checksum.js';

// What is wrong with an archive or one of its members. reason: a key of the words' failures;
// detail: what that sentence needs, a method's number or a part's.
export class ArchiveError extends Error {
  constructor(reason, detail = null) {
    super(reason);
    this.name = 'ArchiveError';
    this.reason = reason;
    this.detail = detail;
  }
}

export const stored = 0;
export const deflated = 8;
const localSignature = 0x04034b50;

// Ten thousand letters of 2 KiB are a few windows of the archive, not ten thousand reads. A
// larger member is streamed, its header read on its own: Chromium frees the memory of a read
// into an ArrayBuffer long after it is dropped, and windows over 4 GiB of archive would pile up.
const windowSize = 1 << 20;
const windowedUpTo = 64 << 10;

function streamOf(bytes) {
  return new ReadableStream({
    start(controller) {
      if (bytes.length > 0) controller.enqueue(bytes);
      controller.close();
    },
  });
}

// The archive's bytes, read where they are asked for. Members are read in the order they lie,
// so one window of the archive serves the next many.
export class ArchiveBytes {
  constructor(blob) {
    this.blob = blob;
    this.size = blob.size;
    this.window = null; // {start, end, bytes: the promise of them}
  }

  // Gives the bytes from start to end, fewer where the archive ends first.
  async bytes(start, end) {
    end = Math.min(end, this.size);
    if (end - start > windowSize) return new Uint8Array(await this.blob.slice(start, end).arrayBuffer());
    if (!this.window || start < this.window.start || end > this.window.end) {
      const windowEnd = Math.min(this.size, start + windowSize);
      const bytes = this.blob.slice(start, windowEnd).arrayBuffer().then((buffer) => new Uint8Array(buffer));
      this.window = { start, end: windowEnd, bytes };
    }
    const { start: from, bytes } = this.window;
    return (await bytes).subarray(start - from, end - from);
  }

  // Where a member's data starts, after its local header's name and extra field, which need
  // not be those of its entry in the table of contents.
  async dataOffsetOf(member, windowed) {
    const { localOffset } = member;
    const header = windowed ? await this.bytes(localOffset, localOffset + 30)
      : new Uint8Array(await this.blob.slice(localOffset, localOffset + 30).arrayBuffer());
    const view = new DataView(header.buffer, header.byteOffset, header.length);
    if (header.length < 30 || view.getUint32(0, true) !== localSignature) throw new ArchiveError('damagedData');
    return member.localOffset + 30 + view.getUint16(26, true) + view.getUint16(28, true);
  }

  // Where the member's packed bytes lie, [start, end), once they are known to lie within it.
  async rangeOf(member, windowed) {
    const start = member.dataOffset ?? await this.dataOffsetOf(member, windowed);
    const end = start + member.compressedSize;
    if (end > this.size) throw new ArchiveError('cut');
    if (end > member.limit) throw new ArchiveError('overlap');
    if (member.method === stored && member.compressedSize !== member.size) throw new ArchiveError('damagedData');
    return [start, end];
  }

  // A stored member's first bytes, as they lie: a large member's are read on their own, not in
  // a window of the archive.
  async storedHead(member, length, windowed) {
    const [start, end] = await this.rangeOf(member, windowed);
    const stop = Math.min(end, start + length);
    return windowed ? (await this.bytes(start, stop)).slice() : new Uint8Array(await this.blob.slice(start, stop).arrayBuffer());
  }

  // A small member's bytes at once, checked as the stream checks them: ten thousand letters need
  // no streams of their own, which cost Firefox more than the letters do.
  async unpackedBytes(member) {
    const [start, end] = await this.rangeOf(member, true);
    const raw = (await this.bytes(start, end)).slice();
    const bytes = member.method === deflated ? await inflated(raw, member.size) : raw;
    if (bytes.length !== member.size) throw new ArchiveError('damagedData');
    if (crc32Finish(crc32Update(crc32Start, bytes)) !== member.crc) throw new ArchiveError('checksum');
    return bytes;
  }

  // The member's bytes as a stream, unpacked and checked: it fails with an ArchiveError where
  // they are not what the archive says, and with the browser's own error where the archive
  // cannot be read.
  async unpacked(member) {
    const windowed = member.compressedSize <= windowedUpTo;
    const [start, end] = await this.rangeOf(member, windowed);
    let readFailure = null;
    let raw;
    if (windowed) raw = streamOf((await this.bytes(start, end)).slice());
    else {
      const reader = this.blob.slice(start, end).stream().getReader();
      raw = new ReadableStream({
        async pull(controller) {
          try {
            const { done, value } = await reader.read();
            if (done) controller.close();
            else controller.enqueue(value);
          } catch (error) {
            readFailure = error;
            controller.error(error);
          }
        },
        cancel: (reason) => reader.cancel(reason),
      });
    }
    const unpacking = member.method === deflated ? raw.pipeThrough(new DecompressionStream('deflate-raw')) : raw;
    return checked(unpacking.getReader(), member, () => readFailure);
  }
}

// Deflated bytes unpacked, no more than size of them: past it, the member is a zip bomb.
async function inflated(raw, size) {
  const unpacker = new DecompressionStream('deflate-raw');
  const writer = unpacker.writable.getWriter();
  writer.write(raw).catch(() => {}); // heard through the readable side
  writer.close().catch(() => {});
  const reader = unpacker.readable.getReader();
  const bytes = new Uint8Array(size);
  let filled = 0;
  for (;;) {
    let read;
    try {
      read = await reader.read();
    } catch {
      throw new ArchiveError('damagedData');
    }
    if (read.done) return bytes.subarray(0, filled);
    if (filled + read.value.length > size) {
      reader.cancel().catch(() => {});
      throw new ArchiveError('inflated');
    }
    bytes.set(read.value, filled);
    filled += read.value.length;
  }
}

// Passes the bytes on, failing as soon as they pass the member's size (a zip bomb is stopped
// there) and, once the size is reached, unless the stream ends there and the checksum is right:
// a reader that takes the size and stops still meets the checksum.
function checked(reader, { size, crc }, readFailure) {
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

// A member as the list takes a file: its size, its time, and its bytes as a stream. zipTimes:
// what its entry in a zip of the results carries, the archive's own DOS fields unchanged.
export class MemberFile {
  constructor(archive, member) {
    Object.assign(this, { archive, member, size: member.size, lastModified: member.modified });
    this.zipTimes = { modified: member.modified, dos: member.dos, unixTime: member.unixTime };
    // Read ahead of its turn only where that costs no more than a window of the archive.
    this.readAhead = member.compressedSize <= windowedUpTo;
  }

  stream() {
    let reader = null;
    return new ReadableStream({
      start: async () => {
        reader = (await this.archive.unpacked(this.member)).getReader();
      },
      async pull(controller) {
        try {
          const { done, value } = await reader.read();
          if (done) controller.close();
          else controller.enqueue(value);
        } catch (error) {
          controller.error(error);
        }
      },
      cancel: (reason) => reader?.cancel(reason),
    });
  }

  // A small member is read at once; a larger one by hand from its stream (a Response made of
  // the stream would fail with an error of its own, not the stream's, and the reason be lost).
  async arrayBuffer() {
    if (this.member.compressedSize <= windowedUpTo) {
      const bytes = await this.archive.unpackedBytes(this.member);
      return bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? bytes.buffer : bytes.slice().buffer;
    }
    const bytes = new Uint8Array(this.size);
    let filled = 0;
    const reader = this.stream().getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      bytes.set(value, filled);
      filled += value.length;
    }
    return bytes.buffer;
  }

  // The member's own first bytes, unpacked, for what it is to be judged by: they are read no
  // further than length, however large the member. A failure is the stream's, as its read gives.
  async head(length) {
    if (this.member.method === stored) return this.archive.storedHead(this.member, length, this.readAhead);
    const head = new Uint8Array(Math.min(length, this.size));
    const reader = this.stream().getReader();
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

  // The whole member, as a reader takes it; or its first byte in the archive, which is how a
  // failed read learns whether the archive itself is still there. Never the member's first
  // bytes: those are head's.
  slice(start, end) {
    if (start === 0 && end >= this.size) return this;
    return this.archive.blob.slice(this.member.localOffset, this.member.localOffset + 1);
  }
}
