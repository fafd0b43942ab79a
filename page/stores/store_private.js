// Results kept in the origin-private file system, each written by the scratch writer worker
// (scratch_writer.js), or by the page itself where no worker starts; small ones in memory, up to
// a bound that a folder of any size cannot pass. Memory then does not grow with the files.
import { DiskResult, keptFile, smallResult } from './kept_results.js';
import { MemoryStore } from './store_memory.js';

const scratchFolderName = 'cp866to1251-results';
const smallResultsBound = 64 << 20;

// The scratch writer stopped (an uncaught error, or the browser ended it): what it held is lost.
export class WriterStopped extends Error {
  constructor() {
    super('the scratch writer stopped');
    this.name = 'WriterStoppedError';
  }
}

// The same, written by the scratch writer worker (scratch_writer.js) through a synchronous access
// handle. A Uint8Array written goes over to the worker, which gives it back once written. The
// worker knows each result by its name, unique in the folder.
class WorkerResult {
  constructor(writer, folder, name) {
    this.writer = writer;
    this.folder = folder;
    this.name = name;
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

/** @typedef {import('./storage.js').Store} Store */

/** @implements {Store} */
export class PrivateStore extends MemoryStore {
  constructor(scratch, writer) {
    super();
    this.scratch = scratch;
    this.writer = writer; // null where none starts
    this.counter = 0;
  }

  // Takes a folder of its own in the origin-private file system, held by a lock for as long as
  // the page is open, and removes the folders of pages that are gone (their locks are free).
  // Gives null where the browser has no such file system for the page (Chromium from file://).
  static async open() {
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
      const store = new PrivateStore(scratch, await ScratchWriter.start(scratch));
      addEventListener('pagehide', () => results.removeEntry(own, { recursive: true }).catch(() => {}));
      return store;
    } catch {
      return null;
    }
  }

  keptInMemory(size) {
    return size <= smallResult && this.inMemory + size <= smallResultsBound;
  }

  async create(path, size) {
    if (this.keptInMemory(size)) return super.create(path, size);
    const name = `${++this.counter}`;
    if (this.writer && !this.writer.stopped) return WorkerResult.create(this.writer, this.scratch, name);
    return DiskResult.create(this.scratch, name);
  }

  // Where the browser says how much room is left.
  async roomFor(size) {
    if (this.keptInMemory(size)) return smallResultsBound - this.inMemory;
    const { quota, usage } = await navigator.storage.estimate();
    return quota - usage;
  }

  // A private window keeps the origin's files in memory, with far less room than a normal one
  // (and says it has as much: Chromium's estimate() is the same in both).
  advice(outOfRoom) {
    const advice = [];
    if (typeof showDirectoryPicker === 'function') advice.push('folder');
    if (outOfRoom) advice.push('normalWindow');
    return [...advice, 'smaller'];
  }

  noteFor() {
    return null;
  }

  // Removes every result kept in the scratch folder and forgets those in memory; for when none
  // is being written.
  async forgetResults() {
    await super.forgetResults();
    const found = [];
    for await (const name of this.scratch.keys()) found.push(name);
    for (const name of found) await this.scratch.removeEntry(name).catch(() => {});
  }
}
