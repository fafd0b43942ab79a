// An archive's bytes, read where a format's reader asks for them: a window of the archive at a
// time, or a range as a stream. Shared by every archive format.

// Ten thousand letters of 2 KiB are a few windows of the archive, not ten thousand reads. A
// larger member is streamed, its header read on its own: Chromium frees the memory of a read
// into an ArrayBuffer long after it is dropped, and windows over 4 GiB of archive would pile up.
const windowSize = 1 << 20;

// A DataView of exactly bytes, for reading an archive's fields.
export function viewOf(bytes) {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
}

// Members are read in the order they lie, so one window of the archive serves the next many.
export class ByteWindow {
  // bytes: all of the blob's, where they are in memory already, as a small file's are once read:
  // then nothing is read again.
  constructor(blob, bytes = null) {
    this.blob = blob;
    this.size = blob.size;
    // {start, end, bytes: the promise of them}
    this.window = bytes ? { start: 0, end: bytes.length, bytes: Promise.resolve(bytes) } : null;
  }

  // Gives the bytes from start to end, fewer where the archive ends first.
  async bytes(start, end) {
    end = Math.min(end, this.size);
    if (end - start > windowSize) return this.apart(start, end);
    if (!this.window || start < this.window.start || end > this.window.end) {
      const windowEnd = Math.min(this.size, start + windowSize);
      const bytes = this.blob.slice(start, windowEnd).arrayBuffer().then((buffer) => new Uint8Array(buffer));
      this.window = { start, end: windowEnd, bytes };
    }
    const { start: from, bytes } = this.window;
    return (await bytes).subarray(start - from, end - from);
  }

  // The bytes from start to end read on their own, the window left as it is.
  async apart(start, end) {
    return new Uint8Array(await this.blob.slice(start, end).arrayBuffer());
  }

  // The bytes from start to end as a stream: in one piece from the window where windowed, else
  // as the browser reads them. Gives {stream, readFailure()}, the latter the browser's own error
  // where the archive could not be read, which a stream piped on through an unpacker loses.
  async range(start, end, windowed) {
    let failure = null;
    if (windowed) return { stream: streamOf((await this.bytes(start, end)).slice()), readFailure: () => failure };
    const reader = this.blob.slice(start, end).stream().getReader();
    const stream = new ReadableStream({
      async pull(controller) {
        try {
          const { done, value } = await reader.read();
          if (done) controller.close();
          else controller.enqueue(value);
        } catch (error) {
          failure = error;
          controller.error(error);
        }
      },
      cancel: (reason) => reader.cancel(reason),
    });
    return { stream, readFailure: () => failure };
  }
}

function streamOf(bytes) {
  return new ReadableStream({
    start(controller) {
      if (bytes.length > 0) controller.enqueue(bytes);
      controller.close();
    },
  });
}
