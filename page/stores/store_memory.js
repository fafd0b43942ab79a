// Results kept in the page's memory: where the browser gives the page no file system of its own
// (Chromium opened from a folder).
import { MemoryResult, asBlob } from './kept_results.js';

// The most the page takes on: Chromium opened from a folder kept 380 MiB, and failed to keep
// 512 MiB.
export const memoryBound = 384 << 20;
// Past this, a result may be more than the browser keeps for a page.
const largeInMemory = 256 << 20;

/** @typedef {import('./storage.js').Store} Store */

/** @implements {Store} */
export class MemoryStore {
  constructor() {
    this.inMemory = 0;
  }

  // path: the result's name, with '/' between its folders; size: the input's.
  /** @returns {Promise<import('./storage.js').StoreResult>} */
  async create(path, size) {
    this.inMemory += size;
    return new MemoryResult(() => {
      this.inMemory -= size;
    });
  }

  async roomFor() {
    return memoryBound - this.inMemory;
  }

  // A folder of the user's where the browser can write one; a web server to a page opened from a
  // folder, which is why its results are here.
  advice() {
    const advice = [];
    if (typeof showDirectoryPicker === 'function') advice.push('folder');
    if (globalThis.location?.protocol === 'file:') advice.push('webServer');
    return [...advice, 'smaller'];
  }

  noteFor(size) {
    return size >= largeInMemory ? (words) => words.largeInMemory : null;
  }

  async isTaken() {
    return false;
  }

  // keptAs: the kind of file kept as it was, or null.
  resultStatus(name, size, keptAs = null) {
    if (keptAs) return (words) => words.keptAsItWas(words.whatItIs[keptAs], words.size(size));
    return size === 0 ? (words) => words.convertedEmpty : (words) => words.converted(words.size(size));
  }

  linkFor(kept) {
    return () => asBlob(kept);
  }

  // path: an archive's, whose own zip this is (АРХИВ.ZIP gives АРХИВ-1251.ZIP); else the zip of
  // all.
  async zipName(names, path = null) {
    return path === null ? 'converted-1251.zip' : (await names.namesFor(path)).downloadName;
  }

  // What a finished zip gives the user: a link to follow at once.
  zipOffer(kept) {
    return { blob: asBlob(kept) };
  }

  zipFailure(full) {
    return full ? (words) => words.zipFull : (words) => words.zipFailed;
  }

  async forgetResults() {
    this.inMemory = 0;
  }
}
