// A worker that writes results into the page's folder of the origin-private file system. Only a
// worker may hold a file's synchronous access handle, which writes in place: several times faster
// than a writable stream from the page, which goes through a copy of the file that closing
// renames.
import { forEachPiece } from '../bytes/reading.js';

// Chromium writes a large piece far slower than the same bytes in pieces of a megabyte.
const writePiece = 1 << 20;

let folder = null;
const open = new Map(); // a result's name → {access, at}

function writeAll(result, bytes) {
  for (let start = 0; start < bytes.length; start += writePiece) {
    const piece = bytes.subarray(start, start + writePiece);
    const written = result.access.write(piece, { at: result.at });
    result.at += written;
    // A short write is a full disk or a spent quota; the handle says nothing more.
    if (written !== piece.length) throw new DOMException('The disk or the quota is full', 'QuotaExceededError');
  }
}

const commands = {
  async init(message) {
    folder = message.folder;
    // Held for as long as this worker lives (see ScratchWriter.start).
    await new Promise((held) => navigator.locks?.request(message.lock, () => {
      held();
      return new Promise(() => {});
    }) ?? held());
  },
  async create({ name }) {
    const handle = await folder.getFileHandle(name, { create: true });
    open.set(name, { access: await handle.createSyncAccessHandle(), at: 0 });
  },
  async write({ name, bytes }) {
    const result = open.get(name);
    if (bytes instanceof Blob) return void (await forEachPiece(bytes, (piece) => writeAll(result, piece)));
    writeAll(result, bytes);
    return bytes;
  },
  close({ name }) {
    const result = open.get(name);
    result.access.flush();
    result.access.close();
    open.delete(name);
  },
  async abandon({ name }) {
    // Still open after a failed write or close; closed when what failed came later.
    open.get(name)?.access.close();
    open.delete(name);
    await folder.removeEntry(name).catch(() => {});
  },
};

// Requests are answered in the order they came, each once its predecessors are done, so that a
// result's writes land in order.
let done = Promise.resolve();
onmessage = ({ data }) => {
  done = done.then(async () => {
    try {
      // The bytes written go back, for the page to read the next slice into.
      const bytes = await commands[data.command](data);
      postMessage({ request: data.request, bytes }, bytes ? [bytes.buffer] : []);
    } catch (error) {
      postMessage({ request: data.request, error: { name: error.name, message: error.message } });
    }
  });
};
