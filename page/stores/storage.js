// Where converted files wait to be saved. On disk wherever the browser allows it, so that memory
// does not grow with the files: in a folder the user chose (store_folder.js), or else in the
// origin-private file system (store_private.js). In memory only where neither is open
// (store_memory.js). A result counts as kept only once it can be read back.
//
// Each store answers the same questions: create(path, size) gives a result to write;
// roomFor(size) the bytes left for it; advice(outOfRoom) the kinds of advice for a result that
// could not be kept; noteFor(size) a sentence for a file before it converts, or null;
// isTaken(path) whether a name is in use there; resultStatus(name, size) where a result went;
// linkFor(kept) what a link offers, or null; zipName(names, path), zipOffer(kept, name) and
// zipFailure(full) the same for the zip, or for an archive's own at path; forgetResults() drops
// what Clear leaves behind.
import { FolderStore } from './store_folder.js';
import { MemoryStore } from './store_memory.js';
import { PrivateStore } from './store_private.js';

export class ResultStore {
  constructor() {
    this.own = new MemoryStore(); // the page's own, until open() finds a better one
    this.chosen = null; // the user's folder, once chosen
  }

  async open() {
    this.own = (await PrivateStore.open()) ?? new MemoryStore();
    return this;
  }

  // Where the next result goes.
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
