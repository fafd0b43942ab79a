// One list of files, from the first chosen to Clear: its rows, the queue in which they are
// converted one at a time, the small files read ahead of their turn, the names taken, the
// files chosen and not yet listed, and the archives opened. It touches no element of the page:
// it tells its view which rows changed, what to announce, and when every file has finished; the
// view's buttons ask it to cancel a file, to convert one anyway, or for an archive's own zip.
// Clear cancels the list and makes a new one.
import {
  archiveFolder, archiveFormatOf, archiveFormatWithin, gatheredVolumes, openArchive, ownZipPath,
} from '../archives/archives.js';
import { ConversionError, ReadAheadQueue, convertFile } from '../conversion/convert_file.js';
import { failureText, withAdvice } from '../words/failures.js';
import { fileHead } from '../kinds/file_kind.js';
import { FileRow } from './file_row.js';
import { ResultNames } from './names.js';
import { countRows } from './row_counts.js';
import { marksOf, notDosText } from '../kinds/not_dos_text.js';
import { beforeDosDates } from '../zipping/zip.js';
import { zipOfResults } from '../zipping/zip_results.js';

// Chromium takes a file's size from the disk when first asked, a third of a millisecond each:
// ten thousand files are listed a hundred at a time, the page answering in between.
const listedAtOnce = 100;

// A folder whose names another program keeps taking as fast as the page passes them over is
// given up on at last.
const maximumTries = 100;

// What tells a file chosen again from another; a set of volumes, each of its files.
const keyOf = ({ path, file }) => `${path}\n${file.size}\n${file.lastModified}`;
const keysOf = (entry) => (entry.volumes?.entries ?? [entry]).map(keyOf);

/** @typedef {import('../stores/storage.js').Text} Text */

/**
 * What the list tells the page of itself: a row that changed, what to announce, a line over the
 * list (one for each key), and that every file has finished.
 * @typedef {object} ListViewer
 * @property {(row: FileRow) => void} changed
 * @property {(text: Text) => void} announce
 * @property {(key: string, text: Text) => void} note
 * @property {() => void} settled
 */

// A cleared list's rows finish unseen and unsaid.
/** @type {ListViewer} */
const unseen = { changed() {}, announce() {}, note() {}, settled() {} };

// An archive opened in a list: its row, its members' rows as they are listed, how many of them
// have yet to finish, and its own zip once asked for, until one of its members changes.
class OpenedArchive {
  constructor(row, count) {
    this.row = row;
    this.rows = [];
    this.left = count;
    this.zip = null;
  }
}

export class ConversionList {
  // translation, store: promises of the translation module and of the ResultStore. view:
  // {changed(row), announce(text), note(key, text), settled()}, where a text is a function of
  // the language's words and a note a line over the list, one for each key. after: what the
  // first file waits for (the list cleared before this one).
  /**
   * @param {object} parts
   * @param {Promise<Awaited<ReturnType<import('../conversion/translation.js').loadTranslationModule>>>} parts.translation
   * @param {Promise<{current: import('../stores/storage.js').Store}>} parts.store
   * @param {ListViewer} parts.view
   * @param {Promise<unknown>} [parts.after]
   */
  constructor({ translation, store, view, after = Promise.resolve() }) {
    this.translation = translation;
    this.store = store;
    this.view = view;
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
    this.readAhead = new ReadAheadQueue();
    this.listed = new Set(); // each file's path, size and time, so that none is listed twice
    this.sources = new Map(); // a row → {file, size, inArchive, archive, volumes}: what it converts
    this.archives = new Map(); // an archive's row → its OpenedArchive
    this.clearing = new AbortController();
  }

  get cleared() {
    return this.clearing.signal.aborted;
  }

  // found: [{path, file}] or [{path, error}] of a choice or a drop, in their order, or an
  // archive's members. A file of an earlier choice (path, size, time) is not listed again; one
  // choice's own files all differ, whatever their paths say (a files input gives no folders).
  // choice: {again, parts}, shared by the parts of one choice (a drop's items, each added once it
  // is walked), so that the files not listed again are counted and said once, for all of them.
  // The volumes of an archive on several floppies are one entry, unless they are found not to be.
  add(entries, choice = { again: 0, parts: 1 }, { asVolumes = true } = {}) {
    const found = asVolumes ? gatheredVolumes(entries) : entries;
    this.unlisted += found.length;
    this.listing = this.listing.then(async () => {
      let again = 0;
      const keys = [];
      for (let start = 0; start < found.length; start += listedAtOnce) {
        if (start > 0) await new Promise((resolve) => setTimeout(resolve));
        if (this.cleared) return;
        const part = found.slice(start, start + listedAtOnce);
        this.unlisted -= part.length;
        for (const entry of part) {
          if (!entry.file) this.addUnreadable(entry);
          else if (!entry.inArchive && keysOf(entry).every((key) => this.listed.has(key))) again += 1;
          else {
            if (!entry.inArchive) keys.push(...keysOf(entry));
            this.addFile(entry);
          }
        }
      }
      for (const key of keys) this.listed.add(key);
      choice.again += again;
      const count = choice.again;
      if (--choice.parts > 0 || count === 0) return;
      this.view.note('again', (words) => words.alreadyListed(count));
    });
  }

  // Every file chosen so far has finished, the members of archives among them, which join the
  // list as their archive's turn comes.
  async whenSettled() {
    for (;;) {
      const { listing, queue } = this;
      await listing;
      await queue; // it never fails: each file's turn ends in its row
      if (listing === this.listing && queue === this.queue) return;
    }
  }

  // What the zip holds: each converted file's {name, file, crc, modified}, in the order they
  // finished.
  get results() {
    return this.rows.filter((row) => row.result).map((row) => row.result);
  }

  // What the summary counts, as countRows gives it.
  counts() {
    return countRows(this.rows, this.unlisted > 0);
  }

  // Cancels what waits or converts; gives the promise of the queue's end, once the last of its
  // files has stopped.
  cancel() {
    this.clearing.abort();
    this.view = unseen;
    this.readAhead.clear();
    return this.queue;
  }

  update(row) {
    this.view.changed(row);
  }

  // The row's Cancel: the file stops, or never starts.
  cancelRow(row) {
    row.cancel();
    this.update(row);
  }

  // "Convert anyway": a file kept as it was waits again, to be converted as DOS text whatever it
  // looks like, in its row's place. Its archive's zip waits for it, and is made anew.
  convertAgain(row) {
    const source = this.sources.get(row);
    if (!source || !row.kept || this.cleared) return;
    row.waitAsDosText();
    this.finished -= 1;
    const { archive } = source;
    if (archive) {
      archive.left += 1;
      archive.zip = null;
      archive.row.offersZip = false;
      this.update(archive.row);
    }
    this.enqueue(row);
  }

  // An archive's own zip, once its last member has finished: its members' results as they are
  // now, under the archive's own folders, made once and given again until one of them changes.
  // Gives the promise of what zipOfResults gives, or of null where there is none to make.
  archiveZip(row) {
    const archive = this.archives.get(row);
    if (!archive || archive.left > 0 || this.cleared) return Promise.resolve(null);
    if (!archive.zip) {
      // Inside its zip, a member's path starts below the archive's own folder.
      const depth = row.archiveFolder.split('/').length;
      const entries = archive.rows.filter((member) => member.result)
        .map(({ result }) => ({ ...result, name: result.name.split('/').slice(depth).join('/') }));
      const zip = this.store.then(({ current }) => zipOfResults(current, this.names, entries, ownZipPath(row.path)));
      archive.zip = zip;
      zip.then((made) => {
        if (made.failed && archive.zip === zip) archive.zip = null; // tried again at the next click
      });
    }
    return archive.zip;
  }

  // from: an archive's member's {archive (an OpenedArchive), renamedFrom}.
  addRow(path, size, { archive = null, renamedFrom = null } = {}) {
    const row = new FileRow(path, size);
    this.rows.push(row);
    archive?.rows.push(row);
    if (renamedFrom) row.remark((words) => words.renamed(renamedFrom));
    this.update(row);
    return row;
  }

  fail(row, text) {
    row.fail(text);
    this.update(row);
    this.view.announce((words) => words.announceFailed(row.path, text(words)));
  }

  // Once every file has finished, the summary is announced: one sentence, not one per file.
  // Once an archive's last member has, the archive offers its own zip of those converted.
  settle(row, archive = null) {
    if (archive && --archive.left === 0) {
      archive.row.offersZip = archive.rows.some((member) => member.result);
      this.update(archive.row);
    }
    this.finished += 1;
    if (this.finished === this.rows.length && this.unlisted === 0) this.view.settled();
    this.update(row);
  }

  // path: where the file sits in what was chosen, '/' between its folders; an archive's member
  // comes inArchive, with the name it had there where it was renamedFrom that.
  addFile(entry) {
    const { file, path, inArchive = false, archive = null, volumes = null } = entry;
    // Taken now, the size is the file's as chosen; a read finds out if it changes meanwhile.
    const size = file.size;
    const row = this.addRow(path, size, entry);
    if (!inArchive || file.readAhead) this.readAhead.push(row, file, size);
    this.sources.set(row, { file, size, inArchive, archive, volumes });
    this.enqueue(row);
  }

  enqueue(row) {
    const { file, size, inArchive, archive } = this.sources.get(row);
    row.say((words) => words.waiting(words.size(size)));
    this.update(row);
    // A failure of any kind ends this file's row, never the queue: the next file starts.
    this.queue = this.queue.then(() => this.convert(file, size, row, inArchive).catch((error) => {
      console.error(error); // a fault of the page's own, which the tests count as a script error
      this.fail(row, failureText('unexpected', null, row.path));
    }).finally(() => this.settle(row, archive)));
  }

  // A file the browser would not give, or an archive's member that cannot be read (encrypted,
  // packed by a method the page has not, overlapping another).
  addUnreadable(entry) {
    const { path, size = 0, error, archive = null } = entry;
    const row = this.addRow(path, size, entry);
    this.fail(row, failureText('read', error, path));
    this.settle(row, archive);
  }

  // An archive of format is opened: gives null where it was, else {format} of an office file or
  // the like, which is no archive of the user's files.
  // volumes: as gatheredVolumes gave them, for a set of them.
  async openedAsArchive(format, file, row, volumes) {
    const files = volumes ? volumes.entries.map((entry) => entry.file) : [file];
    const opened = await openArchive(format, files, row.path, volumes?.indices).catch((error) => {
      this.fail(row, failureText('read', error, row.path));
    });
    if (!opened || 'format' in opened) return opened ?? null;
    const { found, recovered, cut, passed } = opened;
    const folder = archiveFolder(row.path);
    row.openAsArchive((words) => words.archiveOpened(format.kind, found.length, folder, files.length), folder);
    this.update(row);
    // Recovered: those whose headers were read whole, not the one the archive's end cut short.
    const whole = found.filter((entry) => entry.file).length;
    if (recovered) this.view.note(`recovered ${row.path}`, (words) => words.recovered(row.path, whole, cut));
    if (passed !== null) this.view.note(`passed ${row.path}`, (words) => words.passedDamage(row.path, passed));
    const archive = new OpenedArchive(row, found.length);
    this.archives.set(row, archive);
    this.add(found.map((entry) => ({ ...entry, archive })));
    return null;
  }

  async convert(file, size, row, inArchive) {
    const signal = AbortSignal.any([this.clearing.signal, row.signal]);
    // Cancelled while it waited, or cleared away: nothing to read.
    if (signal.aborted) {
      this.fail(row, (words) => words.cancelled);
      return;
    }
    const translation = await this.translation.catch(() => null);
    if (!translation) {
      this.fail(row, failureText('translation', null, row.path)); // the page's message has said why
      return;
    }
    const read = this.readAhead.take(row, size);
    const head = await fileHead(file, size, read);
    // An archive inside an archive is kept as it is: it is chosen on its own to be opened.
    const format = inArchive || row.asDosText ? null : archiveFormatOf(head) ?? await archiveFormatWithin(file, head);
    const source = this.sources.get(row);
    // Named as volumes, they are no archive of that format: each is a file of its own.
    if (source.volumes && format?.kind !== source.volumes.kind) {
      const others = source.volumes.entries.slice(1);
      for (const key of others.map(keyOf)) this.listed.delete(key);
      this.add(others, undefined, { asVolumes: false });
      source.volumes = null;
    }
    const opened = format ? await this.openedAsArchive(format, file, row, source.volumes) : {};
    if (!opened) return;
    // What is not DOS text comes back as it was, unless the user asks again.
    const keptAs = row.asDosText ? null : opened.format ?? notDosText(head, inArchive);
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
    row.say((words) => words.converting);
    row.start();
    this.update(row);
    let outcome;
    let name;
    let downloadName;
    for (let tries = 1; ; ++tries) {
      ({ name, downloadName } = await this.names.namesFor(row.path, (named) => store.isTaken(named), !keptAs));
      try {
        outcome = await convertFile(file, {
          translation, store, name, size, signal,
          onProgress: (done) => {
            row.advance(done);
            if (row.showsProgress) this.update(row);
          },
          read, keepAsItIs: Boolean(keptAs),
        });
        break;
      } catch (error) {
        if (!(error instanceof ConversionError)) throw error;
        // Made there by another program since the store looked: the next free name, as the
        // store now knows it is taken. Nothing of the file was read yet.
        if (error.cause?.name === 'NameTakenError' && tries < maximumTries) continue;
        if (error.step === 'cancelled') this.fail(row, (words) => words.cancelled);
        else this.fail(row, failureText(error.step, error.cause, row.path, store));
        return;
      }
    }
    const { kept, preview, crc, blanked, laterPart } = outcome;
    // The zip's DOS fields cannot hold a time before 1980; its extended time keeps it.
    if (!inArchive && beforeDosDates(file.lastModified) && !row.asDosText) {
      row.remark((words) => words.before1980(file.lastModified));
    }
    row.finish({
      status: store.resultStatus(name, kept.size, keptAs),
      kept: Boolean(keptAs),
      ...marksOf(keptAs, laterPart, blanked),
      fileName: downloadName,
      link: store.linkFor(kept),
      preview: keptAs ? null : preview, // the start of a file that is not DOS text, read as one
      // name: its path in the zip; its times: the source's, an archive's member's as it came.
      result: { name, file: kept, crc, ...(file.zipTimes ?? { modified: file.lastModified }) },
    });
    this.update(row);
  }
}
