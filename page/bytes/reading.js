// Reading a Blob or File through its byte stream, into memory that is filled again and again:
// Chromium frees the memory of each Blob.arrayBuffer() long after it is dropped, so reading a
// large file that way made the memory grow with the file. Shared by the page and its worker.

const pieceBuffer = 4 << 20;

// Reads blob a piece at a time into one buffer; use(piece) is awaited before the next piece is
// read into the same memory.
export async function forEachPiece(blob, use) {
  // One piece or less: read at once, a stream costs more to set up than it saves.
  if (blob.size <= pieceBuffer) return void (await use(new Uint8Array(await blob.arrayBuffer())));
  const stream = blob.stream();
  let read;
  try {
    const reader = stream.getReader({ mode: 'byob' });
    read = (buffer) => reader.read(new Uint8Array(buffer));
  } catch {
    // A stream that is not a byte stream gives pieces of its own.
    const reader = stream.getReader();
    read = () => reader.read();
  }
  let buffer = new ArrayBuffer(pieceBuffer);
  for (;;) {
    const { done, value } = await read(buffer);
    if (done) return;
    await use(value);
    buffer = value.buffer;
  }
}

// Reads a file slice by slice, each into a buffer it is given, for the page to translate and
// write, and to give again once written. file: a File, or anything with slice and a stream, as
// an archive's member is.
export class SliceReader {
  constructor(file, size) {
    this.stream = file.slice(0, size).stream();
    try {
      this.reader = this.stream.getReader({ mode: 'byob' });
      this.copying = false;
    } catch {
      // A stream that is not a byte stream (a browser's file stream, an unpacked member) gives
      // pieces of its own, copied into the slice; what is left over starts the next.
      this.reader = this.stream.getReader();
      this.copying = true;
      this.left = null;
    }
  }

  // into: a Uint8Array as long as the slice. Gives the slice, in the same memory where it can.
  async read(into) {
    return this.copying ? this.readCopying(into) : this.readInPlace(into);
  }

  async readInPlace(into) {
    // Each read takes the memory away from the array it was given, and hands it back in another.
    const length = into.length;
    let buffer = into.buffer;
    let filled = 0;
    while (filled < length) {
      // A byte stream gives what it has at each read, often less than asked.
      const { done, value } = await this.reader.read(new Uint8Array(buffer, filled, length - filled));
      if (done) throw new DOMException('The file changed while it was read', 'NotReadableError');
      buffer = value.buffer;
      filled += value.length;
    }
    return new Uint8Array(buffer, 0, filled);
  }

  async readCopying(into) {
    let filled = 0;
    while (filled < into.length) {
      if (!this.left || this.left.length === 0) {
        const { done, value } = await this.reader.read();
        if (done) throw new DOMException('The file changed while it was read', 'NotReadableError');
        this.left = value;
      }
      const count = Math.min(this.left.length, into.length - filled);
      into.set(this.left.subarray(0, count), filled);
      this.left = this.left.subarray(count);
      filled += count;
    }
    return into;
  }

  stop() {
    this.reader.cancel().catch(() => {});
  }
}
