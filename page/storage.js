// Where converted files wait to be saved. On disk wherever the browser allows it, so that memory
// does not grow with the files: in a folder the user chose, or else in the origin-private file
// system. In memory only where neither is open (Chromium, opened from a folder). A result counts
// as kept only once it can be read back.
'use strict';

const scratchFolderName = 'cp866to1251-results';

// A result written piece by piece; finish() gives the File or Blob that holds it.
class MemoryResult {
  constructor() {
    this.pieces = [];
  }

  async write(bytes) {
    this.pieces.push(bytes);
  }

  async finish() {
    return new Blob(this.pieces, { type: 'application/octet-stream' });
  }

  async abandon() {
    this.pieces = [];
  }
}

class DiskResult {
  constructor(folder, name, writable) {
    this.folder = folder;
    this.name = name;
    this.writable = writable;
  }

  async write(bytes) {
    await this.writable.write(bytes);
  }

  async finish() {
    await this.writable.close();
    return (await this.folder.getFileHandle(this.name)).getFile();
  }

  async abandon() {
    await this.writable.abort().catch(() => {});
    await this.folder.removeEntry(this.name).catch(() => {});
  }
}

// Reading the last byte fails where the browser could not keep the bytes (a blob out of memory).
async function readableOrThrow(file) {
  if (file.size > 0) await file.slice(file.size - 1).arrayBuffer();
  return file;
}

class ResultStore {
  constructor() {
    this.scratch = null; // the origin-private folder, where the browser gives one
    this.chosen = null; // the user's folder, once chosen
    this.counter = 0;
  }

  // Finds the origin-private file system, and empties what an earlier visit left there.
  async open() {
    try {
      const root = await navigator.storage.getDirectory();
      await root.removeEntry(scratchFolderName, { recursive: true }).catch(() => {});
      const scratch = await root.getDirectoryHandle(scratchFolderName, { create: true });
      const probe = await scratch.getFileHandle('probe', { create: true });
      const writable = await probe.createWritable();
      await writable.close();
      await scratch.removeEntry('probe');
      this.scratch = scratch;
    } catch {
      this.scratch = null; // Chromium from file://, or a browser without it
    }
    addEventListener('pagehide', () => this.forget());
    return this;
  }

  get canChooseFolder() {
    return typeof showDirectoryPicker === 'function';
  }

  get onDisk() {
    return this.chosen !== null || this.scratch !== null;
  }

  async chooseFolder() {
    this.chosen = await showDirectoryPicker({ mode: 'readwrite' });
    return this.chosen.name;
  }

  // path: the result's name, with '/' between its folders.
  async create(path) {
    if (this.chosen) {
      const components = path.split('/');
      const name = components.pop();
      let folder = this.chosen;
      for (const component of components) folder = await folder.getDirectoryHandle(component, { create: true });
      const handle = await folder.getFileHandle(name, { create: true });
      return new DiskResult(folder, name, await handle.createWritable());
    }
    if (this.scratch) {
      const name = `${++this.counter}`;
      const handle = await this.scratch.getFileHandle(name, { create: true });
      return new DiskResult(this.scratch, name, await handle.createWritable());
    }
    return new MemoryResult();
  }

  get savesIntoFolder() {
    return this.chosen !== null;
  }

  // The scratch files go with the page; nothing in them is the user's only copy.
  forget() {
    if (!this.scratch) return;
    navigator.storage
      .getDirectory()
      .then((root) => root.removeEntry(scratchFolderName, { recursive: true }))
      .catch(() => {});
  }
}
