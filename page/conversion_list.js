// One list of files, from the first chosen to Clear: its rows, the queue in which they are
// converted one at a time, the small files read ahead of their turn, the names taken, and the
// files chosen and not yet listed. It touches no element of the page: it tells its view which
// rows changed, what to announce, and when every file has finished. Clear cancels the list and
// makes a new one.
import { ConversionError, convertFile, readAhead, smallFile } from './convert_file.js';
import { failureText, withAdvice } from './failures.js';
import { FileRow } from './file_row.js';
import { ResultNames } from './names.js';
import { blankedFound } from './text_kind.js';

// The small files next in the queue are read ahead, this many at a time.
const readAheadCount = 32;
// Chromium takes a file's size from the disk when first asked, a third of a millisecond each:
// ten thousand files chosen at once are put in the list a hundred at a time, the page answering
// and the first files converting in between.
const listedAtOnce = 100;

// A cleared list's rows finish unseen and unsaid.
const unseen = { changed() {}, announce() {}, settled() {} };

export class ConversionList {
  // translation, store: promises of the translation module and of the ResultStore. view:
  // {changed(row), announce(text), settled()}, where a text is a function of the language's
  // words. after: what the first file waits for (the list cleared before this one).
  constructor({ translation, store, view, after = Promise.resolve() }) {
    Object.assign(this, { translation, store, view });
    this.rows = [];
    this.finished = 0; // of the rows, those converted or failed
    this.names = new ResultNames();
    // One file at a time: of the inputs, only the slices of one are in memory. What the list
    // before left to do, done or failed, never holds this one's files back.
    this.queue = after.catch(() => {});
    // Files are put in the list a part at a time, one choice after another; those chosen and not
    // yet in the list are counted, so that the list is not finished before they are in it.
    this.listing = Promise.resolve();
    this.unlisted = 0;
    this.unread = []; // [{file, row}] of small files not read ahead yet, in the queue's order
    this.readAhead = new Map(); // row → the reading of its bytes
    this.clearing = new AbortController();
  }

  get cleared() {
    return this.clearing.signal.aborted;
  }

  // found: [{path, file}] or [{path, error}] of a choice or a drop, in their order.
  add(found) {
    this.unlisted += found.length;
    this.listing = this.listing.then(async () => {
      for (let start = 0; start < found.length; start += listedAtOnce) {
        if (start > 0) await new Promise((resolve) => setTimeout(resolve));
        if (this.cleared) return;
        const part = found.slice(start, start + listedAtOnce);
        this.unlisted -= part.length;
        for (const { path, file, error } of part) {
          if (file) this.addFile(file, path);
          else this.addUnreadable(path, error);
        }
      }
    });
  }

  // Every file chosen so far has finished, converted or failed.
  async whenSettled() {
    await this.listing;
    await this.queue; // it never fails: each file's turn ends in its row
  }

  // What the zip holds: each converted file's {name, file, crc, modified}, in the order they
  // finished.
  get results() {
    return this.rows.filter((row) => row.result).map((row) => row.result);
  }

  // How many rows the summary counts as each kind, and in all.
  counts() {
    const counts = { total: this.rows.length, converted: 0, marked: 0, failed: 0, waiting: 0 };
    for (const row of this.rows) counts[row.count] += 1;
    return counts;
  }

  // Cancels what waits or converts; gives the promise of the queue's end, once the last of its
  // files has stopped.
  cancel() {
    this.clearing.abort();
    this.view = unseen;
    this.unread.length = 0;
    this.readAhead.clear();
    return this.queue;
  }

  update(row) {
    this.view.changed(row);
  }

  addRow(path, size) {
    const row = new FileRow(path, size);
    this.rows.push(row);
    this.update(row);
    return row;
  }

  fail(row, text) {
    row.fail(text);
    this.update(row);
    this.view.announce((words) => words.announceFailed(row.path, text(words)));
  }

  // Once every file has finished, the summary is announced: one sentence, not one per file.
  settle(row) {
    this.finished += 1;
    if (this.finished === this.rows.length && this.unlisted === 0) this.view.settled();
    this.update(row);
  }

  // path: where the file sits in what was chosen, '/' between its folders.
  addFile(file, path) {
    // Taken now, the size is the file's as chosen; a read finds out if it changes meanwhile.
    const size = file.size;
    const row = this.addRow(path, size);
    row.say((words) => words.waiting(words.size(size)));
    if (size > 0 && size <= smallFile) this.unread.push({ file, row });
    // A failure of any kind ends this file's row, never the queue: the next file starts.
    this.queue = this.queue.then(() => this.convert(file, size, row).catch((error) => {
      console.error(error); // a fault of the page's own, which the tests count as a script error
      this.fail(row, failureText('unexpected', null, row.path));
    }).finally(() => this.settle(row)));
  }

  addUnreadable(path, error) {
    const row = this.addRow(path, 0);
    this.fail(row, failureText('read', error, path));
    this.settle(row);
  }

  // The row's bytes read ahead, reading the next ones ahead once the last of those is taken.
  takeRead(row) {
    if (row.size > smallFile || row.size === 0) return null;
    if (!this.readAhead.has(row)) {
      for (const next of this.unread.splice(0, readAheadCount)) this.readAhead.set(next.row, readAhead(next.file));
    }
    const read = this.readAhead.get(row) ?? null;
    this.readAhead.delete(row);
    return read;
  }

  async convert(file, size, row) {
    const signal = AbortSignal.any([this.clearing.signal, row.signal]);
    // Cancelled while it waited, or cleared away: nothing to read.
    if (signal.aborted) {
      this.fail(row, (words) => words.cancelled);
      return;
    }
    let translation;
    try {
      translation = await this.translation;
    } catch {
      this.fail(row, failureText('translation', null, row.path)); // the page's message has said why
      return;
    }
    const store = (await this.store).current;
    // Told before the file starts, where the browser says how much room is left.
    const room = await store.roomFor(size).catch(() => Infinity);
    if (size > room) {
      const sentence = (words) => words.noRoom(words.size(size), words.size(Math.max(room, 0)));
      this.fail(row, withAdvice(sentence, store.advice(true)));
      return;
    }
    const note = store.noteFor(size);
    if (note) row.setNote(note);
    const { name, downloadName } = await this.names.namesFor(row.path, (named) => store.isTaken(named));
    row.say((words) => words.converting);
    row.start();
    this.update(row);
    let outcome;
    try {
      outcome = await convertFile(file, {
        translation, store, name, size, signal,
        onProgress: (done) => {
          row.advance(done);
          if (row.showsProgress) this.update(row);
        },
        read: this.takeRead(row),
      });
    } catch (error) {
      if (!(error instanceof ConversionError)) throw error;
      if (error.step === 'cancelled') this.fail(row, (words) => words.cancelled);
      else this.fail(row, failureText(error.step, error.cause, row.path, store));
      return;
    }
    const { kept, preview, kind, crc, blanked } = outcome;
    const found = blankedFound(blanked);
    row.finish({
      status: store.resultStatus(name, kept.size),
      warning: kind ? (words) => words.warnings[kind] : null,
      notice: found ? (words) => words.blanked(found, words.noBreakSpace) : null,
      fileName: downloadName,
      link: store.linkFor(kept),
      preview,
      // name: the result's path in the zip; modified: the source file's time, which its member
      // carries.
      result: { name, file: kept, crc, modified: file.lastModified },
    });
    this.update(row);
  }
}
