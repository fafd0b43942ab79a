// "Download all": a zip of every converted file of the list, under its folders and dates. It
// holds every file chosen before the click that was converted: it is made once the last of them
// has finished, and then offered at once. One click makes one zip; a file converted since makes
// the next click make a new one. An archive's own zip, which the list makes, is offered here too.
import { zipOfResults } from '../zipping/zip_results.js';

export class DownloadAll {
  // elements: {line, link, message, contents}; store: the promise of the ResultStore;
  // currentList(): the list on the page now.
  constructor({ elements, texts, store, currentList }) {
    this.elements = elements;
    this.texts = texts;
    this.store = store;
    this.currentList = currentList;
    this.making = false;
    this.zip = null; // {address, list, count}: the zip offered, of the list's first count results
    this.archiveZips = new Map(); // an archive's own zip, as a Blob → its address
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

  // zip: an archive's own, as the list's archiveZip gives it, offered through a link of its own,
  // which is in the document while it is followed, as Firefox wants. The same zip clicked for
  // again has the same address.
  offer(zip) {
    if (!zip) return;
    const { message } = this.elements;
    message.hidden = true;
    if (!zip.blob) {
      this.texts.show(message, zip.message);
      message.hidden = false;
      return;
    }
    if (!this.archiveZips.has(zip.blob)) this.archiveZips.set(zip.blob, URL.createObjectURL(zip.blob));
    const link = document.createElement('a');
    link.hidden = true;
    link.href = this.archiveZips.get(zip.blob);
    link.download = zip.name;
    document.body.append(link);
    setTimeout(() => link.remove(), 1000);
    link.click();
  }

  // Offers the zip of entries through the link of "Download all", or says why it cannot.
  async make(entries, list) {
    const made = await zipOfResults((await this.store).current, list.names, entries);
    const { link, message } = this.elements;
    if (!made.blob) {
      this.texts.show(message, made.message);
      message.hidden = false;
      return;
    }
    link.href = URL.createObjectURL(made.blob);
    link.download = made.name;
    // Known before the click, which the link's own handler then lets through.
    this.zip = { address: link.href, list, count: entries.length };
    link.click();
  }
}
