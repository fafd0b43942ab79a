// The page's side of the archive reader (reader_worker.js): its script loaded on first use, a
// worker started from its text for each archive, and what the worker posts gathered into each
// member's bytes. Where no worker starts, the reader runs in the page, which it holds still while
// it unpacks: only a small archive is read so.
import { ArchiveError } from '../archive_error.js';

// What the page unpacks from one archive, in all: its members are kept as they come, until
// the list has converted them.
export const largestUnpacked = 1 << 30;
// In the page, 7-Zip holds it still while it unpacks: some 16 MiB take a second.
export const largestUnpackedInPage = 16 << 20;
// A member up to this size is kept as its bytes: a Blob each would cost Chromium a round trip to
// its browser process for every letter of ten thousand. A larger one becomes a Blob as it comes,
// a piece at a time, so that the page never holds it twice.
const keptAsBytesUpTo = 1 << 20;
const blobPiece = 8 << 20;

// A member's bytes as they come: whole, where they are few, else as pieces of a Blob.
class UnpackedMember {
  constructor() {
    this.chunks = [];
    this.pending = 0;
    this.pieces = [];
  }

  add(bytes) {
    this.chunks.push(bytes);
    this.pending += bytes.length;
    if (this.pending >= blobPiece) {
      this.pieces.push(new Blob(this.chunks));
      this.chunks = [];
      this.pending = 0;
    }
  }

  // Its bytes, or a Blob of them.
  whole() {
    if (this.pieces.length > 0 || this.pending > keptAsBytesUpTo) return new Blob([...this.pieces, ...this.chunks]);
    if (this.chunks.length === 1) return this.chunks[0];
    const bytes = new Uint8Array(this.pending);
    let filled = 0;
    for (const chunk of this.chunks) {
      bytes.set(chunk, filled);
      filled += chunk.length;
    }
    return bytes;
  }
}

/** @type {() => Promise<Function>} */
let loadReader = () => Promise.reject(new Error('no reader script'));
let loadedReader = null;

// load(): the reader's function, archiveReaderMain, from its script beside the page's, which the
// page loads (main.js): it is asked for once, when the first archive of its formats is opened.
export function useReaderScript(load) {
  loadReader = load;
  loadedReader = null;
}

function readerMain() {
  loadedReader ??= loadReader().catch((error) => {
    loadedReader = null;
    console.warn(`archive_reader.js: ${error?.message ?? error}`);
    throw new ArchiveError('readerMissing');
  });
  return loadedReader;
}

// The reader run in the page, behind the same messages as a worker's.
class InPageReader {
  constructor(main) {
    /** @type {((event: {data: any}) => void) | null} */
    this.onmessage = null;
    this.scope = { onmessage: null, postMessage: (data) => queueMicrotask(() => this.onmessage?.({ data })) };
    main(this.scope);
  }

  postMessage(data) {
    this.scope.onmessage({ data });
  }

  terminate() {}
}

// A worker of the reader's, or where none starts, the reader in the page: {reader, inPage}.
// A worker that fails as it starts (a browser's policy may refuse one from a Blob) says so
// before anything else, and the page takes its place.
async function startedReader(main) {
  if (typeof Worker !== 'undefined') {
    const url = URL.createObjectURL(new Blob([`(${main})(self);`], { type: 'text/javascript' }));
    try {
      const worker = new Worker(url);
      const started = await new Promise((resolve) => {
        worker.onmessage = ({ data }) => resolve(data.ready === true);
        worker.onerror = () => resolve(false);
        worker.postMessage({ ping: true });
      });
      if (started) return { reader: worker, inPage: false };
      worker.terminate();
    } catch {
      // the page reads it itself
    } finally {
      URL.revokeObjectURL(url);
    }
  }
  return { reader: new InPageReader(main), inPage: true };
}

/**
 * The reader's listing, as its session posts it.
 * @typedef {object} ReaderListing
 * @property {Record<string, any>} archive the archive's properties as 7-Zip lists them, and errors
 * @property {{path: Uint8Array, folder: boolean, size: number, crc: number | null,
 *   time: number[] | null, host: string | null, encrypted: boolean, method: string | null}[]} members
 */

// files: [{name, file}], the archive's parts, the first the one opened. main: the reader's
// function, for a test to give. Gives {listing, unpacked(index)}: the listing, and a member's
// bytes as a Promise of them or of a Blob of them, which fails with an ArchiveError where it
// cannot be read; or
// throws an ArchiveError where the archive is too large for the page.
export async function readThroughReader(files, main = null) {
  const total = files.reduce((sum, { file }) => sum + file.size, 0);
  if (total > largestUnpacked) throw new ArchiveError('tooLargeForReader', largestUnpacked);
  const { reader, inPage } = await startedReader(main ?? await readerMain());
  const limit = inPage ? largestUnpackedInPage : largestUnpacked;
  if (inPage && total > limit) throw new ArchiveError('tooLargeInPage', limit);
  const chunks = new Map();
  const results = new Map();
  const result = (index) => {
    if (!results.has(index)) {
      let settle;
      const promise = new Promise((resolve) => {
        settle = resolve;
      });
      results.set(index, { promise, settle });
    }
    return results.get(index);
  };
  let listed;
  const listing = new Promise((resolve, reject) => {
    listed = { resolve, reject };
  });
  let members = [];
  let ended = false;
  const end = (failure) => {
    ended = true;
    reader.terminate();
    for (const [index, member] of members.entries()) if (!member.folder) result(index).settle({ failure });
  };
  reader.onmessage = ({ data }) => {
    if (ended) return;
    if (data.listed) {
      members = data.listed.members;
      const unpacked = members.reduce((sum, member) => sum + member.size, 0);
      if (unpacked > limit) {
        listed.reject(new ArchiveError(inPage ? 'tooLargeInPage' : 'tooLargeForReader', limit));
        end(new ArchiveError('tooLargeForReader', limit));
        return;
      }
      listed.resolve(data.listed);
    } else if (data.chunk) {
      const { index, bytes } = data.chunk;
      if (!chunks.has(index)) chunks.set(index, new UnpackedMember());
      chunks.get(index).add(bytes);
    } else if (data.member) {
      const { index, failure } = data.member;
      const unpacked = chunks.get(index) ?? new UnpackedMember();
      chunks.delete(index);
      result(index).settle(failure ? { failure: new ArchiveError(failure, failure === 'method' ? members[index].method : null) }
        : { unpacked: unpacked.whole() });
    } else if (data.ended) {
      end(new ArchiveError('damagedData'));
    } else if (data.failed) {
      listed.reject(new ArchiveError('readerFailed', data.failed));
      end(new ArchiveError('readerFailed', data.failed));
    }
  };
  reader.postMessage({ files });
  /** @type {(index: number) => Promise<Uint8Array | Blob>} */
  const unpacked = async (index) => {
    const { unpacked: bytes, failure } = await result(index).promise;
    if (failure) throw failure;
    return bytes;
  };
  return { listing: /** @type {ReaderListing} */ (await listing), unpacked };
}
