// One row of the list as the user sees it: the elements of a FileRow record, made at its first
// drawing and brought up to the record at each one after, in the language it is given, so that
// a thousand rows finishing in one frame cost one drawing. Its buttons ask the list, through
// actions, to cancel the file, to convert it anyway, or for an archive's own zip.
import { element } from './elements.js';
import { drawDetails } from './row_details.js';

/**
 * What a row's buttons ask of the list.
 * @typedef {object} RowActions
 * @property {(row: FileRow) => void} cancel
 * @property {(row: FileRow) => void} convertAgain
 * @property {(row: FileRow) => void} archiveZip
 */
/** @typedef {import('../list/file_row.js').FileRow} FileRow */

export class RowView {
  /** @param {FileRow} row @param {RowActions} actions */
  constructor(row, actions) {
    this.row = row;
    this.actions = actions;
    this.item = null;
    this.round = -1; // the record's round these elements were made for
  }

  makeElements() {
    const { row, actions } = this;
    this.round = row.round;
    for (const made of ['details', 'linkElement', 'archiveButton', 'noteLine', 'progress', 'previewButton', 'shown',
                        'anywayButton']) this[made] = null;
    this.marks = new Map(); // a mark → its element
    this.sentences = new Map(); // a mark or remark → its sentence in the details
    const replaced = this.item;
    this.item = element('li', 'result');
    this.name = element('span', 'file-name');
    this.name.textContent = row.path;
    this.statusLine = element('span', 'status');
    this.cancelButton = element('button', 'cancel');
    this.cancelButton.type = 'button';
    this.cancelButton.addEventListener('click', () => {
      this.cancelButton.disabled = true;
      actions.cancel(row);
    });
    this.item.append(this.name, this.statusLine, this.cancelButton);
    // Converted anyway, the row starts afresh in its own place.
    replaced?.replaceWith(this.item);
  }

  // Brings the elements up to the record, in the language of words.
  draw(words) {
    const { row, actions } = this;
    this.words = words;
    if (!this.item || this.round !== row.round) this.makeElements();
    this.item.dataset.state = row.state;
    this.item.classList.toggle('done', row.state === 'done');
    this.item.classList.toggle('failed', row.state === 'failed');
    this.item.classList.toggle('archive', row.archive);
    if (row.status) this.statusLine.textContent = row.status(words);
    this.drawProgress(words);
    if (row.finished) this.cancelButton.remove();
    else {
      this.cancelButton.disabled = row.cancelled;
      this.cancelButton.textContent = words.cancel;
      this.cancelButton.setAttribute('aria-label', words.cancelLabel(row.path));
    }
    if (row.note) {
      this.noteLine ??= this.item.insertBefore(element('span', 'note'), this.cancelButton.nextSibling);
      this.noteLine.textContent = row.note(words);
    } else if (this.noteLine) {
      this.noteLine.remove(); // a note for while it converts
      this.noteLine = null;
    }
    let before = this.statusLine;
    for (const mark of row.marks) {
      if (!this.marks.has(mark)) {
        this.marks.set(mark, element('span', `mark ${mark.kind}-mark`));
        before.after(this.marks.get(mark));
      }
      before = this.marks.get(mark);
      before.textContent = words.marks[mark.kind];
    }
    if (row.offersZip && !this.archiveButton) {
      this.archiveButton = this.item.appendChild(element('button', 'archive-download'));
      this.archiveButton.type = 'button';
      this.archiveButton.addEventListener('click', () => actions.archiveZip(row));
    } else if (!row.offersZip && this.archiveButton) {
      this.archiveButton.remove(); // a member converts again: the zip waits for it
      this.archiveButton = null;
    }
    if (this.archiveButton) this.archiveButton.textContent = words.downloadArchive;
    if (row.link && !this.linkElement) {
      this.linkElement = this.item.appendChild(element('a', 'download'));
      this.linkElement.href = '#';
      // The address is made when the link is first used: ten thousand rows need not hold ten
      // thousand of them.
      const link = this.linkElement;
      const result = row.link.result;
      const makeAddress = () => {
        if (link.href.startsWith('blob:')) return;
        link.href = URL.createObjectURL(result());
      };
      for (const type of ['click', 'focus', 'pointerenter', 'contextmenu']) link.addEventListener(type, makeAddress);
    }
    if (row.link) {
      this.linkElement.download = row.link.fileName;
      this.linkElement.textContent = words.download(row.link.fileName);
    }
    if (row.kept && !this.anywayButton) {
      this.anywayButton = this.item.appendChild(element('button', 'convert-anyway'));
      this.anywayButton.type = 'button';
      this.anywayButton.addEventListener('click', () => actions.convertAgain(row));
    }
    if (this.anywayButton) this.anywayButton.textContent = words.convertAnyway;
    if (row.marks.length > 0 || row.remarks.length > 0 || row.preview) drawDetails(this, words);
  }

  drawProgress(words) {
    const { row } = this;
    if (!row.showsProgress) return;
    if (!this.progress) {
      this.progress = element('progress');
      this.progress.max = row.size;
      this.statusLine.after(this.progress);
    }
    this.progress.value = row.done;
    const label = { waiting: words.progressConverting, converting: words.progressConverting,
                    done: words.progressFinished, failed: words.progressStopped }[row.state];
    this.progress.setAttribute('aria-label', label(row.path));
  }
}
