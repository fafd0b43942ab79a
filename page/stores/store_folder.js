// Results saved into a folder the user chose, under their folders: nothing there is ever written
// over, whatever the case of its name.
import { DiskResult } from './kept_results.js';

/** @typedef {import('./storage.js').Store} Store */

// A name found taken in the folder as its result was to be made there.
export class NameTakenError extends Error {
  constructor(path) {
    super(`${path} is already there`);
    this.name = 'NameTakenError';
  }
}

/** @implements {Store} */
export class FolderStore {
  constructor(folder) {
    this.folder = folder;
    this.listings = new Map(); // a folder's path in it → the names there, lowercased
  }

  // The names in a folder of the chosen one, whatever their case: read once, then kept up to
  // date with what the page makes there.
  async namesIn(folderPath, folder) {
    if (!this.listings.has(folderPath)) {
      const names = new Set();
      for await (const name of folder.keys()) names.add(name.toLowerCase());
      this.listings.set(folderPath, names);
    }
    return this.listings.get(folderPath);
  }

  // Whether path, '/' between its folders, names a file or folder already there.
  async isTaken(path) {
    const components = path.split('/');
    const name = components.pop();
    let folder = this.folder;
    for (const component of components) {
      try {
        folder = await folder.getDirectoryHandle(component);
      } catch {
        return false; // not there yet (or a file in its place, which the write then fails on)
      }
    }
    return (await this.namesIn(components.join('/'), folder)).has(name.toLowerCase());
  }

  async create(path) {
    const components = path.split('/');
    const name = components.pop();
    let folder = this.folder;
    for (const component of components) folder = await folder.getDirectoryHandle(component, { create: true });
    const names = await this.namesIn(components.join('/'), folder);
    // Asked before the name was given (isTaken); asked again of the folder itself, in case
    // another program made the file meanwhile. Such a name is taken from now on, and the list
    // asks for the next.
    const there = await folder.getFileHandle(name).then(() => true, () => false);
    const taken = there || names.has(name.toLowerCase());
    names.add(name.toLowerCase());
    if (taken) throw new NameTakenError(path);
    return DiskResult.create(folder, name);
  }

  // A full disk shows at the write that fails.
  async roomFor() {
    return Infinity;
  }

  advice() {
    return ['smaller'];
  }

  noteFor() {
    return null;
  }

  // keptAs: the kind of file kept as it was, or null.
  resultStatus(name, size, keptAs = null) {
    if (keptAs) return (words) => words.savedAsItWas(words.whatItIs[keptAs], name, words.size(size));
    return (words) => words.saved(name, words.size(size));
  }

  linkFor() {
    return null;
  }

  async zipName(names, path = null) {
    return (await names.namesFor(path ?? 'converted.zip', (named) => this.isTaken(named))).name;
  }

  zipOffer(kept, name) {
    return { message: (words) => words.savedAll(name) };
  }

  // The files themselves are saved already.
  zipFailure(full) {
    return full ? (words) => words.zipFullInFolder : (words) => words.zipFailedInFolder;
  }

  // What was saved stays the user's.
  async forgetResults() {}
}
