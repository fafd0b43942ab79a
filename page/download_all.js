// "Download all": a zip of every converted file of the list, under its folders and dates. It
// holds every file chosen before the click that was converted: it is made once the last of them
// has finished, and then offered at once. One click makes one zip; a file converted since makes
// the next click make a new one. An archive's row asks for its own zip the same way: its
// members converted, under the archive's own folders and dates.
import { failureOf } from './failures.js';
import { readableOrThrow } from './kept_results.js';
import { writeZip } from './zip.js';

export class DownloadAll {
  // elements: {line, link, message, contents}; store: the promise of the ResultStore;
  // currentList(): the list on the page now.
  constructor({ elements, texts, store, currentList }) {
    Object.assign(this, { elements, texts, store, currentList });
    this.making = false;
    this.zip = null; // {address, list, count}: the zip offered, of the list's first count results
    this.archiveZips = new Map(); // an archive's row → the address of its own zip
    elements.link.addEventListener('click', (event) => this.clicked(event));
  }

  // Says how many files are ready while others still wait or convert, and that it is working
  // once clicked, until the zip is offered or has failed.
  draw() {
    const { line, link } = this.elements;
    const list = this.currentList();
    const ready = list.results.length;
    const { total, waiting: left, more } = list.counts();
    const waiting = left > 0 || more;
    line.hidden = total < 2;
    if (this.making && waiting) this.texts.show(link, (words) => words.zipWhenReady(ready, total, more));
    else if (this.making) this.texts.show(link, (words) => words.makingZip);
    else if (waiting) this.texts.show(link, (words) => words.downloadAllReady(ready, total, more));
    else this.texts.show(link, (words) => words.downloadAll);
    link.setAttribute('aria-busy', String(this.making));
  }

  // The zip offered is let go: the list was cleared, or it has more files now.
  forget() {
    if (this.zip) URL.revokeObjectURL(this.zip.address);
    this.zip = null;
    this.elements.link.removeAttribute('download');
    this.elements.link.href = '#';
  }

  // A new list: nothing of the last one's zips is left.
  reset() {
    this.forget();
    for (const address of this.archiveZips.values()) URL.revokeObjectURL(address);
    this.archiveZips.clear();
    this.elements.message.hidden = true;
    this.elements.contents.hidden = true;
  }

  async clicked(event) {
    const list = this.currentList();
    // The link already points at the zip of every result there is.
    if (this.zip?.list === list && this.zip.count === list.results.length) return;
    event.preventDefault();
    if (this.making) return;
    this.forget();
    this.making = true;
    this.draw();
    const { message, contents } = this.elements;
    message.hidden = true;
    contents.hidden = true;
    await list.whenSettled();
    if (list.cleared) {
      this.making = false;
      this.draw();
      return;
    }
    const entries = list.results;
    const { total: chosen, kept } = list.counts();
    try {
      if (entries.length > 0) await this.make(entries, list);
      else {
        this.texts.show(message, (words) => words.zipNothing);
        message.hidden = false;
      }
    } finally {
      this.making = false;
      this.draw();
    }
    if (entries.length > 0 && (entries.length < chosen || kept > 0)) {
      this.texts.show(contents, (words) => words.zipHolds(entries.length, chosen, kept));
      contents.hidden = false;
    }
  }

  // row: an archive's, offering its members' results; its zip is made once and offered again.
  async archive(row) {
    const list = this.currentList();
    if (this.making || !list.rows.includes(row)) return;
    // A link of its own, in the document while it is followed, as Firefox wants.
    const link = document.createElement('a');
    link.hidden = true;
    document.body.append(link);
    setTimeout(() => link.remove(), 1000);
    if (this.archiveZips.has(row)) {
      link.href = this.archiveZips.get(row);
      link.download = row.archiveZipName;
      link.click();
      return;
    }
    // Inside its zip, a member's path starts below the archive's own folder.
    const depth = row.archiveFolder.split('/').length;
    const entries = row.archiveResults.map((result) => ({ ...result, name: result.name.split('/').slice(depth).join('/') }));
    this.making = true;
    this.elements.message.hidden = true;
    try {
      const made = await this.make(entries, list, { path: row.path, link });
      if (made) {
        this.archiveZips.set(row, made.address);
        row.archiveZipName = made.name;
      }
    } finally {
      this.making = false;
      this.draw();
    }
  }

  // Gives {address, name} of the zip offered through link, or null where it was saved into a
  // folder or failed, as the message says. path: an archive's, whose zip it is.
  async make(entries, list, { path = null, link = this.elements.link } = {}) {
    const store = (await this.store).current;
    const { message } = this.elements;
    let name = 'converted-1251.zip';
    try {
      name = await store.zipName(list.names, path);
      const result = await store.create(name, entries.reduce((sum, entry) => sum + entry.file.size, 0));
      let offer;
      try {
        await writeZip(entries, result);
        offer = store.zipOffer(await readableOrThrow(await result.finish()), name);
      } catch (error) {
        await result.abandon();
        throw error;
      }
      if (offer.message) {
        this.texts.show(message, offer.message);
        message.hidden = false;
        return null;
      }
      link.href = URL.createObjectURL(offer.blob);
      link.download = name;
      // Known before the click, which the link's own handler then lets through.
      if (!path) this.zip = { address: link.href, list, count: entries.length };
      link.click();
      return { address: link.href, name };
    } catch (error) {
      this.texts.show(message, store.zipFailure(failureOf('keep', error, name) === 'full'));
      message.hidden = false;
      return null;
    }
  }
}
