// The results the stores hand out: written piece by piece, then finished into what keeps them
// (a File or Blob, or for a small one its bytes), or abandoned. A write of a Uint8Array gives
// back the array to fill again, where the result keeps no hold on it.

// A file on disk costs a few milliseconds to make, which a folder of small letters would feel:
// a result this small may stay in memory.
export const smallResult = 1 << 20;

// A small result held as its bytes ({bytes, size}): a Blob costs Chromium a third of a
// millisecond to make, and a zip made of ten thousand of them seconds more; blob() makes one
// when a link needs it.
export class HeldBytes {
  constructor(bytes) {
    this.bytes = bytes;
    this.size = bytes.length;
  }

  blob() {
    return new Blob([this.bytes], { type: 'application/octet-stream' });
  }
}

// A kept result as a Blob, for a link.
export function asBlob(kept) {
  return kept instanceof HeldBytes ? kept.blob() : kept;
}

// Reading the last byte fails where the browser could not keep the bytes (a blob out of memory).
export async function readableOrThrow(file) {
  if (file.size > 0) await file.slice(file.size - 1).arrayBuffer();
  return file;
}

export class MemoryResult {
  // release() gives back the room taken, once the result is abandoned.
  constructor(release) {
    this.pieces = [];
    this.release = release;
  }

  async write(bytes) {
    this.pieces.push(bytes);
  }

  async finish() {
    const [first] = this.pieces;
    if (this.pieces.length === 1 && first instanceof Uint8Array && first.length <= smallResult) return new HeldBytes(first);
    return new Blob(this.pieces, { type: 'application/octet-stream' });
  }

  async abandon() {
    this.pieces = [];
    this.release();
    this.release = () => {};
  }
}

// Typed as bytes, or a browser that sniffs text gives a name without an extension one of its own.
// The Blob refers to the file on disk; it copies nothing.
export async function keptFile(folder, name) {
  const file = await (await folder.getFileHandle(name)).getFile();
  return new Blob([file], { type: 'application/octet-stream' });
}

// Written through the page's own writable stream, into a folder's file.
export class DiskResult {
  constructor(folder, name, writable) {
    this.folder = folder;
    this.name = name;
    this.writable = writable;
  }

  static async create(folder, name) {
    const handle = await folder.getFileHandle(name, { create: true });
    try {
      return new DiskResult(folder, name, await handle.createWritable());
    } catch (error) {
      await folder.removeEntry(name).catch(() => {});
      throw error;
    }
  }

  async write(bytes) {
    await this.writable.write(bytes);
    return bytes;
  }

  async finish() {
    await this.writable.close();
    return keptFile(this.folder, this.name);
  }

  // The writable's own scratch copy (Chromium's .crswap) goes with the abort.
  async abandon() {
    await this.writable.abort().catch(() => {});
    await this.folder.removeEntry(this.name).catch(() => {});
  }
}
