// Converts one file with no page around it: read a slice at a time, translated by the module and
// kept where the store keeps results. What failed is said by the step of a ConversionError.
import { SliceReader } from '../bytes/reading.js';
import { readableOrThrow, smallResult } from '../stores/kept_results.js';
import { LaterPartWatch } from '../kinds/text_kind.js';
import { crc32Finish, crc32Start, crc32Update } from '../bytes/checksum.js';

export const previewLength = 4096;
// Each read from the disk is a round trip through the browser; larger ones cost less each.
const sliceSize = 8 << 20;
// A file this small is read in one piece, and may be read ahead of its turn (ReadAheadQueue).
export const smallFile = 1 << 20;
// The small files next in a queue are read ahead, this many at a time.
const readAheadCount = 32;

// The small files of a queue, read ahead of their turn for convertFile to take as their bytes:
// a thousand letters then wait on the disk together, not one after another. Each is known by
// the key it was pushed with.
export class ReadAheadQueue {
  constructor() {
    this.unread = []; // [{file, key}] not read ahead yet, in the queue's order
    this.reading = new Map(); // key → the reading of its bytes
  }

  push(key, file, size) {
    if (size > 0 && size <= smallFile) this.unread.push({ file, key });
  }

  // The bytes read ahead, or null for a file read in its turn; the next ones are read ahead
  // once the last of those is taken.
  take(key, size) {
    if (size > smallFile || size === 0) return null;
    if (!this.reading.has(key)) {
      for (const next of this.unread.splice(0, readAheadCount)) {
        const reading = next.file.arrayBuffer();
        reading.catch(() => {}); // heard when its turn comes
        this.reading.set(next.key, reading);
      }
    }
    const read = this.reading.get(key) ?? null;
    this.reading.delete(key);
    return read;
  }

  clear() {
    this.unread.length = 0;
    this.reading.clear();
  }
}

// step: 'read' (the file), 'keep' (the result, where the store keeps it) or 'cancelled';
// cause: the browser's error, if any.
export class ConversionError extends Error {
  constructor(step, cause) {
    super(cause?.message || cause?.name || step);
    this.name = 'ConversionError';
    this.step = step;
    this.cause = cause;
  }
}

// A small file's one slice, read ahead.
class ReadAhead {
  constructor(read, size) {
    this.reading = read;
    this.size = size;
  }

  // The one slice, whatever array it is offered: the bytes are read already.
  async read() {
    const buffer = await this.reading;
    if (buffer.byteLength !== this.size) throw new DOMException('The file changed while it was read', 'NotReadableError');
    return new Uint8Array(buffer);
  }

  stop() {}
}

// A stream read says only that it failed (Chromium "network error", Firefox "Error in input
// stream"); a plain read of the file's first byte says whether the file is gone.
async function whyUnreadable(file, error) {
  try {
    await file.slice(0, 1).arrayBuffer();
  } catch (probed) {
    if (probed?.name === 'NotFoundError') return probed;
  }
  return error;
}

// Gives {kept, preview, crc, blanked, laterPart}: the result as the store keeps it, its first
// bytes, its checksum for a zip, taken on the way so that the zip need not read the result
// again, how many of each byte 0xF2-0xFF became a blank, and the part past its start that reads
// as another code page ({kind, from}, or null); or throws a ConversionError. size is the file's
// as it was chosen; onProgress(done) hears how many bytes are converted; signal, an
// AbortSignal, cancels it, a read under way included; read, for a small file, its bytes as
// ReadAheadQueue gives them; keepAsItIs: the file is not DOS text, and is kept byte for byte.
export async function convertFile(file, { translation, store, name, size, onProgress, signal, read = null,
                                          keepAsItIs = false }) {
  if (signal.aborted) throw new ConversionError('cancelled');
  let result;
  try {
    result = await store.create(name, size);
  } catch (error) {
    throw new ConversionError('keep', error);
  }
  let first = null;
  let crc = crc32Start;
  const watch = new LaterPartWatch(size);
  translation.takeBlanked(); // counts left by a file that failed part-way
  // The next slice is read, and the last one written, while this one is translated: of the
  // file, only those three are held at a time, in buffers that the writes hand back.
  const reader = read && size <= smallFile ? new ReadAhead(read, size) : new SliceReader(file, size);
  const spares = [];
  const readFrom = (offset) => {
    const length = Math.min(sliceSize, size - offset);
    const spare = spares.pop();
    const reading = reader.read(spare ? new Uint8Array(spare.buffer, 0, length) : new Uint8Array(length));
    reading.catch(() => {}); // a read left behind by a cancel may fail unheard
    return reading;
  };
  // A cancel ends the wait for a read at once: the read itself is stopped with the reader.
  let onAbort;
  const cancelled = new Promise((resolve, reject) => {
    onAbort = () => reject(new ConversionError('cancelled'));
  });
  cancelled.catch(() => {});
  signal.addEventListener('abort', onAbort);
  const stop = async () => {
    signal.removeEventListener('abort', onAbort);
    reader.stop();
    await result.abandon();
  };
  let reading = size > 0 ? readFrom(0) : null;
  /** @type {Promise<Uint8Array | void>} the last write, which hands back its array */
  let writing = Promise.resolve();
  for (let offset = 0; offset < size; offset += sliceSize) {
    let slice;
    try {
      slice = await Promise.race([reading, cancelled]);
    } catch (error) {
      await stop();
      if (error instanceof ConversionError) throw error;
      throw new ConversionError('read', await whyUnreadable(file, error));
    }
    if (signal.aborted) {
      await stop();
      throw new ConversionError('cancelled');
    }
    if (offset + sliceSize < size) reading = readFrom(offset + sliceSize);
    if (!keepAsItIs) watch.look(slice, offset);
    // The slice goes through the module's block, and comes back out, a block at a time.
    for (let start = 0; start < slice.length && !keepAsItIs; start += translation.blockSize) {
      const count = Math.min(translation.blockSize, slice.length - start);
      const block = translation.block();
      block.set(slice.subarray(start, start + count));
      translation.countBlanked(count);
      translation.translate(0, count);
      slice.set(block.subarray(0, count), start);
    }
    first ??= slice.slice(0, previewLength);
    crc = crc32Update(crc, slice);
    try {
      const spare = await writing;
      if (spare) spares.push(spare);
    } catch (error) {
      await stop();
      throw new ConversionError('keep', error);
    }
    onProgress(offset + slice.length);
    writing = result.write(slice); // the slice is the result's until the write hands it back
    writing.catch(() => {}); // heard at the next await
  }
  let kept;
  try {
    await writing;
    signal.removeEventListener('abort', onAbort);
    reader.stop();
    kept = await result.finish();
    // What the store gives back is what it holds: a result counts as kept once it is whole.
    if (kept.size !== size) throw new DOMException(`${kept.size} of ${size} bytes kept`, 'NotReadableError');
    // A browser that keeps blobs in memory may fail to keep a large one.
    if (size > smallResult) await readableOrThrow(kept);
  } catch (error) {
    await stop();
    throw new ConversionError('keep', error);
  }
  return { kept, preview: first, crc: crc32Finish(crc), blanked: translation.takeBlanked(), laterPart: watch.laterPart };
}
