// Where converted files wait to be saved. On disk wherever the browser allows it, so that memory
// does not grow with the files: in a folder the user chose (store_folder.js), or else in the
// origin-private file system (store_private.js). In memory only where neither is open
// (store_memory.js). A result counts as kept only once it can be read back.
//
// Each store answers the same questions, those of Store below.
import { FolderStore } from './store_folder.js';
import { MemoryStore } from './store_memory.js';
import { PrivateStore } from './store_private.js';

/** @typedef {(words: import('../words/words_en.js').Words) => string} Text a sentence in the page's language */

/**
 * A result being kept: written piece by piece, then finished into what keeps it, or abandoned.
 * A write of a Uint8Array may give back an array to fill again.
 * @typedef {object} StoreResult
 * @property {(bytes: Uint8Array) => Promise<Uint8Array | void>} write
 * @property {() => Promise<Blob | import('./kept_results.js').HeldBytes>} finish
 * @property {() => Promise<void>} abandon
 */

/**
 * A way of keeping results.
 * @typedef {object} Store
 * @property {(path: string, size: number) => Promise<StoreResult>} create a result to write, at
 *   path ('/' between its folders)
 * @property {(size: number) => Promise<number>} roomFor the bytes left for a result of size
 * @property {(outOfRoom: boolean) => string[]} advice the kinds of advice (words' advice) for a
 *   result that could not be kept
 * @property {(size: number) => Text | null} noteFor a sentence for a file before it converts
 * @property {(path: string) => Promise<boolean>} isTaken whether a name is in use there
 * @property {(name: string, size: number, keptAs?: string | null) => Text} resultStatus where a
 *   result went
 * @property {(kept: Blob | import('./kept_results.js').HeldBytes) => (() => Blob) | null} linkFor
 *   what a link offers, or null where the result was saved into a folder
 * @property {(names: import('../list/names.js').ResultNames, path?: string | null) => Promise<string>} zipName
 *   the zip's name, or an archive's own at path
 * @property {(kept: Blob | import('./kept_results.js').HeldBytes, name: string) => {blob?: Blob, message?: Text}} zipOffer
 *   what a finished zip gives the user: a Blob to offer, or what to say where it is saved already
 * @property {(full: boolean) => Text} zipFailure what to say of a zip that could not be made
 * @property {() => Promise<void>} forgetResults drops what Clear leaves behind
 */

export class ResultStore {
  constructor() {
    /** @type {Store} the page's own, until open() finds a better one */
    this.own = new MemoryStore();
    /** @type {Store | null} the user's folder, once chosen */
    this.chosen = null;
  }

  async open() {
    this.own = (await PrivateStore.open()) ?? new MemoryStore();
    return this;
  }

  /** Where the next result goes. @returns {Store} */
  get current() {
    return this.chosen ?? this.own;
  }

  get canChooseFolder() {
    return typeof showDirectoryPicker === 'function';
  }

  async chooseFolder() {
    const folder = await showDirectoryPicker({ mode: 'readwrite' });
    this.chosen = new FolderStore(folder);
    return folder.name;
  }

  // What was kept before a folder was chosen is still the page's own to remove.
  forgetResults() {
    return this.own.forgetResults();
  }
}
