// Where converted files wait to be saved. On disk wherever the browser allows it, so that memory
// does not grow with the files: in a folder the user chose, or else in the origin-private file
// system. In memory only where neither is open (Chromium, opened from a folder). A result counts
// as kept only once it can be read back.

const scratchFolderName = 'cp866to1251-results';
// A file on disk costs a few milliseconds to make, which a folder of small letters would feel:
// small results stay in memory, up to a bound that a folder of any size cannot pass.
export const smallResult = 1 << 20;
const smallResultsBound = 64 << 20;
// Where results can only be held in memory, the most the page takes on: Chromium opened from a
// folder kept 380 MiB there, and failed to keep 512 MiB.
export const memoryBound = 384 << 20;

// The scratch writer stopped (an uncaught error, or the browser ended it): what it held is lost.
export class WriterStopped extends Error {
  constructor() {
    super('the scratch writer stopped');
    this.name = 'WriterStoppedError';
  }
}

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

// A result written piece by piece; finish() gives the File or Blob that holds it, or for a small
// one its bytes. A write of a Uint8Array gives back the array to fill again, where the result
// keeps no hold on it.
class MemoryResult {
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
async function keptFile(folder, name) {
  const file = await (await folder.getFileHandle(name)).getFile();
  return new Blob([file], { type: 'application/octet-stream' });
}

class DiskResult {
  constructor(folder, name, writable) {
    this.folder = folder;
    this.name = name;
    this.writable = writable;
  }

  async write(bytes) {
    await this.writable.write(bytes);
    return bytes;
  }

  async finish() {
    await this.writable.close();
    return keptFile(this.folder, this.name);
  }

  async abandon() {
    await this.writable.abort().catch(() => {});
    await this.folder.removeEntry(this.name).catch(() => {});
  }
}

// The same, written by the scratch writer worker (scratch_writer.js) through a synchronous access
// handle. A Uint8Array written goes over to the worker, which gives it back once written. The
// worker knows each result by its name, unique in the folder.
class WorkerResult {
  constructor(writer, folder, name) {
    Object.assign(this, { writer, folder, name });
  }

  static async create(writer, folder, name) {
    await writer.ask({ command: 'create', name });
    return new WorkerResult(writer, folder, name);
  }

  async write(bytes) {
    if (bytes instanceof Blob) return void (await this.writer.ask({ command: 'write', name: this.name, bytes }));
    return this.writer.ask({ command: 'write', name: this.name, bytes }, [bytes.buffer]);
  }

  async finish() {
    await this.writer.ask({ command: 'close', name: this.name });
    return keptFile(this.folder, this.name);
  }

  async abandon() {
    if (!this.writer.stopped) await this.writer.ask({ command: 'abandon', name: this.name }).catch(() => {});
    // A writer that stopped has let go of the file, or soon will.
    if (this.writer.stopped) await removeSoon(this.folder, this.name);
  }
}

// Removes name from folder, waiting a little for a handle still open on it to close.
async function removeSoon(folder, name) {
  for (let attempt = 0; attempt < 20; ++attempt) {
    try {
      await folder.removeEntry(name);
      return;
    } catch (error) {
      if (error?.name === 'NotFoundError') return;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

// The page's side of the worker: each request a promise of its answer.
class ScratchWriter {
  constructor(worker) {
    this.worker = worker;
    this.requests = 0;
    this.waiting = new Map();
    worker.onmessage = ({ data }) => {
      const { resolve, reject } = this.waiting.get(data.request);
      this.waiting.delete(data.request);
      if (data.error) reject(new DOMException(data.error.message, data.error.name));
      else resolve(data.bytes);
    };
    // A worker that cannot start (no such script, or none from file://), or that meets an error
    // it does not answer, is ended.
    worker.onerror = (event) => {
      event.preventDefault();
      this.stop();
    };
  }

  // Fails every request waiting and to come; the page's own writes take over.
  stop() {
    this.stopped = true;
    this.worker.terminate();
    for (const { reject } of this.waiting.values()) reject(new WriterStopped());
    this.waiting.clear();
  }

  ask(message, transfer = []) {
    if (this.stopped) return Promise.reject(new WriterStopped());
    const request = ++this.requests;
    return new Promise((resolve, reject) => {
      this.waiting.set(request, { resolve, reject });
      this.worker.postMessage({ ...message, request }, transfer);
    });
  }

  // A writer for folder that has written and removed a file there, or null.
  static async start(folder) {
    try {
      const writer = new ScratchWriter(new Worker('scratch_writer.js'));
      // The worker holds this lock while it lives: a worker the browser ends answers nothing
      // more, and its lock coming free is how the page learns of it.
      const lock = `${scratchFolderName}/writer-${Date.now()}-${Math.random().toString(36).slice(2)}`;
      await writer.ask({ command: 'init', folder, lock });
      navigator.locks?.request(lock, () => writer.stop());
      const probe = await WorkerResult.create(writer, folder, 'probe');
      await probe.write(new Uint8Array(1));
      await probe.finish();
      await folder.removeEntry(probe.name);
      return writer;
    } catch {
      return null;
    }
  }
}

// Reading the last byte fails where the browser could not keep the bytes (a blob out of memory).
export async function readableOrThrow(file) {
  if (file.size > 0) await file.slice(file.size - 1).arrayBuffer();
  return file;
}

export class ResultStore {
  constructor() {
    this.scratch = null; // the origin-private folder, where the browser gives one
    this.writer = null; // its worker, where one starts
    this.chosen = null; // the user's folder, once chosen
    this.listings = new Map(); // a folder's path in it → the names there, lowercased
    this.counter = 0;
    this.inMemory = 0; // bytes of small results kept in memory
  }

  // Takes a folder of its own in the origin-private file system, held by a lock for as long as
  // the page is open, and removes the folders of pages that are gone (their locks are free).
  async open() {
    try {
      const root = await navigator.storage.getDirectory();
      const results = await root.getDirectoryHandle(scratchFolderName, { create: true });
      const own = `${Date.now()}-${Math.random().toString(36).slice(2)}`;
      if (navigator.locks) {
        await new Promise((held) => navigator.locks.request(`${scratchFolderName}/${own}`, () => {
          held();
          return new Promise(() => {}); // released with the page
        }));
        for await (const name of results.keys()) {
          if (name === own) continue;
          await navigator.locks.request(`${scratchFolderName}/${name}`, { ifAvailable: true }, async (lock) => {
            if (lock) await results.removeEntry(name, { recursive: true }).catch(() => {});
          });
        }
      }
      const scratch = await results.getDirectoryHandle(own, { create: true });
      const probe = await scratch.getFileHandle('probe', { create: true });
      const writable = await probe.createWritable();
      await writable.close();
      await scratch.removeEntry('probe');
      this.scratch = scratch;
      this.writer = await ScratchWriter.start(scratch);
      addEventListener('pagehide', () => results.removeEntry(own, { recursive: true }).catch(() => {}));
    } catch {
      this.scratch = null; // Chromium from file://, or a browser without it
    }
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
    this.listings.clear();
    return this.chosen.name;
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

  // Whether path, '/' between its folders, names a file or folder already in the chosen folder,
  // whatever its case: nothing there is ever written over.
  async inChosenFolder(path) {
    const components = path.split('/');
    const name = components.pop();
    let folder = this.chosen;
    for (const component of components) {
      try {
        folder = await folder.getDirectoryHandle(component);
      } catch {
        return false; // not there yet (or a file in its place, which the write then fails on)
      }
    }
    return (await this.namesIn(components.join('/'), folder)).has(name.toLowerCase());
  }

  // path: the result's name, with '/' between its folders; size: the input's.
  async create(path, size) {
    if (this.chosen) {
      const components = path.split('/');
      const name = components.pop();
      let folder = this.chosen;
      for (const component of components) folder = await folder.getDirectoryHandle(component, { create: true });
      const names = await this.namesIn(components.join('/'), folder);
      // Asked before the name was given (inChosenFolder); asked again of the folder itself, in
      // case another program made the file meanwhile.
      const there = await folder.getFileHandle(name).then(() => true, () => false);
      if (there || names.has(name.toLowerCase())) throw new DOMException(`${path} is already there`, 'NoModificationAllowedError');
      names.add(name.toLowerCase());
      const handle = await folder.getFileHandle(name, { create: true });
      return new DiskResult(folder, name, await handle.createWritable());
    }
    if (!this.keptInMemory(size)) {
      const name = `${++this.counter}`;
      if (this.writer && !this.writer.stopped) return WorkerResult.create(this.writer, this.scratch, name);
      const handle = await this.scratch.getFileHandle(name, { create: true });
      return new DiskResult(this.scratch, name, await handle.createWritable());
    }
    this.inMemory += size;
    return new MemoryResult(() => {
      this.inMemory -= size;
    });
  }

  // The room left where a result of size would be kept, in bytes, where the browser says how
  // much there is; Infinity in a folder of the user's, where a full disk shows at the write that
  // fails.
  async roomFor(size) {
    if (this.chosen) return Infinity;
    if (this.scratch && !this.keptInMemory(size)) {
      const { quota, usage } = await navigator.storage.estimate();
      return quota - usage;
    }
    return (this.scratch ? smallResultsBound : memoryBound) - this.inMemory;
  }

  keptInMemory(size) {
    return !this.scratch || (size <= smallResult && this.inMemory + size <= smallResultsBound);
  }

  // Removes every result kept in the scratch folder and forgets those in memory; for when none
  // is being written.
  async forgetResults() {
    this.inMemory = 0;
    if (!this.scratch) return;
    const found = [];
    for await (const name of this.scratch.keys()) found.push(name);
    for (const name of found) await this.scratch.removeEntry(name).catch(() => {});
  }

  get savesIntoFolder() {
    return this.chosen !== null;
  }
}
