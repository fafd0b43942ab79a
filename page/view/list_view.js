// The list as the user sees it: its rows drawn in parts, the summary over them, and the live
// region's announcements. What changed is drawn at once in the next frame (or, while the page is
// hidden and frames stop, soon): ten thousand small files finish in a few hundred frames. A long
// list costs its layout at each drawing, so a drawing comes at most every 100 ms.
const drawingEvery = 100;
// The list is drawn as parts of a hundred rows, and a part out of sight is not laid out: the
// browser tracks each such element at every frame, ten thousand rows cost it 7 ms a frame.
const rowsPerPart = 100;
const rowHeight = 4; // rem, about what a converted row takes on a wide screen

import { RowView } from './row_view.js';

// One line over the list: how many files are converted, and of them carry a warning or a
// notice, are kept as they were, failed, or wait. Each count leads to the first of its rows.
// Gives its pieces: texts, and [kind, text] of each count.
function summaryPieces(words, counts) {
  const ofThem = ['warning', 'notice'].filter((kind) => counts[kind] > 0);
  if (counts.total === 1) {
    const kind = ['converted', 'kept', 'failed', 'waiting'].find((count) => counts[count] === 1);
    return [[kind, words.oneFile[kind]], ...ofThem.flatMap((mark) => [words.ofThemSeparator, [mark, words.oneFile[mark]]])];
  }
  const pieces = [words.summaryStart(counts.total)];
  for (const kind of ['converted', 'kept', 'failed', 'waiting']) {
    if (counts[kind] === 0) continue;
    if (pieces.length > 1) pieces.push(words.partSeparator);
    pieces.push([kind, words.summaryParts[kind](counts[kind])]);
    if (kind === 'converted') {
      pieces.push(...ofThem.flatMap((mark) => [words.ofThemSeparator, [mark, words.summaryParts[mark](counts[mark])]]));
    }
  }
  return pieces;
}

export function summaryText(words, counts) {
  const pieces = summaryPieces(words, counts).map((piece) => (typeof piece === 'string' ? piece : piece[1]));
  return `${pieces.join('')}${words.sentenceEnd}`;
}

/** @typedef {import('../list/conversion_list.js').ListViewer} ListViewer */

/** @implements {ListViewer} */
export class ListView {
  // elements: {section, results, summary, notes, announcer}; texts: the LanguageTexts;
  // drawnAlso(): what else is drawn with the list (its "Download all"); offerZip(zip): offers an
  // archive's own zip, as the list's archiveZip gives it.
  constructor({ elements, language, texts, drawnAlso, offerZip }) {
    this.elements = elements;
    this.language = language;
    this.texts = texts;
    this.drawnAlso = drawnAlso;
    this.list = null;
    this.views = new Map(); // a row → its RowView
    // What a row's buttons ask of the list on the page now.
    this.actions = {
      cancel: (row) => this.list.cancelRow(row),
      convertAgain: (row) => this.list.convertAgain(row),
      archiveZip: async (row) => offerZip(await this.list.archiveZip(row)),
    };
    this.notes = new Map(); // key → the text of its line over the list
    this.changedRows = new Set();
    this.drawing = false;
    this.drawn = 0;
    elements.summary.addEventListener('click', (event) => this.showFirst(event.target.closest('button')?.dataset.count));
    language.follow(() => {
      for (const row of this.list?.rows ?? []) this.changed(row);
      this.drawNotes();
    });
  }

  // Shows list in place of the one before, from its first row.
  show(list) {
    this.list = list;
    this.changedRows.clear();
    this.views.clear();
    for (const link of this.elements.results.querySelectorAll('a.download')) URL.revokeObjectURL(link.href);
    this.elements.results.replaceChildren();
    this.notes.clear();
    this.drawNotes();
    this.drawSummary();
  }

  // A line over the list about the list itself (files not listed twice, an archive recovered),
  // said once as well; a note of the same key takes the place of the one before.
  note(key, text) {
    this.notes.set(key, text);
    this.elements.section.hidden = false;
    this.drawNotes();
    this.announce(text);
  }

  drawNotes() {
    const { notes } = this.elements;
    const words = this.language.words;
    notes.hidden = this.notes.size === 0;
    notes.replaceChildren(...[...this.notes.values()].map((text) => {
      const line = document.createElement('li');
      line.textContent = text(words);
      return line;
    }));
  }

  changed(row) {
    this.changedRows.add(row);
    this.elements.section.hidden = false;
    if (this.drawing) return;
    this.drawing = true;
    setTimeout(() => {
      if (document.hidden) this.draw();
      else requestAnimationFrame(() => this.draw());
    }, Math.max(0, this.drawn + drawingEvery - performance.now()));
  }

  announce(text) {
    this.texts.show(this.elements.announcer, text);
  }

  settled() {
    const counts = this.list.counts();
    this.announce((words) => summaryText(words, counts));
  }

  draw() {
    this.drawing = false;
    this.drawn = performance.now();
    const words = this.language.words;
    const added = [];
    for (const row of this.changedRows) {
      if (!this.views.has(row)) this.views.set(row, new RowView(row, this.actions));
      const view = this.views.get(row);
      view.draw(words);
      if (!view.item.isConnected) added.push(view.item);
    }
    this.changedRows.clear();
    this.append(added);
    this.drawSummary();
    this.drawnAlso();
  }

  append(items) {
    const results = this.elements.results;
    let part = results.lastElementChild;
    for (const item of items) {
      if (!part || part.childElementCount === rowsPerPart) {
        part = document.createElement('ul');
        part.className = 'results-part';
        results.append(part);
      }
      part.append(item);
      // Until the part is first drawn; then the browser remembers its real height.
      part.style.containIntrinsicSize = `auto ${rowHeight * part.childElementCount}rem`;
    }
  }

  drawSummary() {
    const summary = this.elements.summary;
    const counts = this.list.counts();
    summary.hidden = counts.total === 0;
    const parts = counts.total === 0 ? [] : summaryPieces(this.language.words, counts).map((piece) => {
      if (typeof piece === 'string') return document.createTextNode(piece);
      const jump = document.createElement('button');
      jump.type = 'button';
      jump.className = 'summary-count';
      [jump.dataset.count, jump.textContent] = piece;
      return jump;
    });
    summary.replaceChildren(...parts);
  }

  showFirst(kind) {
    const first = this.views.get(this.list.rows.find((row) => row.countedAs(kind)))?.item;
    if (!first) return;
    first.tabIndex = -1;
    first.scrollIntoView({ block: 'center' });
    first.focus();
  }
}
