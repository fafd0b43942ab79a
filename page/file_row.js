// One file's line in the list: its name with its folders, its state and size, its link or where
// it was saved, and a short mark for a warning or notice, whose sentence waits in the row's
// details with the preview, decoded only when asked for. It knows nothing of how the file is
// converted or kept, and calls nothing above it: a row changes its state at once, and its
// elements when the list has it drawn, in the language it is given, so that a thousand rows
// finishing in one frame cost one drawing. Its elements are made at its first drawing.
import { element } from './elements.js';
import { drawDetails } from './row_details.js';

// Only a file this large shows its progress: a small one is done before a bar could be seen.
const progressShownFrom = 4 << 20;

// A text is a function of the language's words.
export class FileRow {
  constructor(path, size) {
    this.path = path;
    this.size = size;
    this.cancelling = new AbortController();
    this.state = 'waiting'; // then 'converting', and 'done' or 'failed'
    this.status = null;
    this.marks = []; // [{kind: 'warning' or 'notice', text}]
    this.remarks = []; // [{text}]: what the details say besides, with no mark
    this.archive = false; // opened as an archive, whose members follow as rows of their own
    this.note = null;
    this.link = null; // {fileName, result}
    this.preview = null;
    this.done = 0;
    this.result = null;
    this.item = null;
  }

  // Aborted by the row's Cancel. (Clear aborts the list's own signal, which the conversion takes
  // too.)
  get signal() {
    return this.cancelling.signal;
  }

  get cancelled() {
    return this.signal.aborted;
  }

  cancel() {
    this.cancelling.abort();
    if (this.cancelButton) this.cancelButton.disabled = true;
  }

  // Whether advance() changes what the row shows.
  get showsProgress() {
    return this.size >= progressShownFrom;
  }

  // done or failed, and so counted as finished.
  get finished() {
    return this.state === 'done' || this.state === 'failed';
  }

  // What the page's summary counts it as: 'waiting', 'converted', 'kept' (as it was: not DOS
  // text) or 'failed'; an archive opened, 'archive', is not counted.
  get count() {
    if (this.archive) return 'archive';
    if (this.state === 'done') return this.kept ? 'kept' : 'converted';
    return this.state === 'failed' ? 'failed' : 'waiting';
  }

  // Whether the summary's count of kind (a count, or 'warning' or 'notice' of those converted)
  // takes it in.
  countedAs(kind) {
    return this.count === kind || (this.count === 'converted' && this.marks.some((mark) => mark.kind === kind));
  }

  say(text) {
    this.status = text;
  }

  // A sentence shown in the row while it converts, before its result.
  setNote(text) {
    this.note = text;
  }

  start() {
    this.state = 'converting';
  }

  remark(text) {
    this.remarks.push({ text });
  }

  // An archive whose members are in the list, under folder: text says so.
  openAsArchive(text, folder) {
    this.state = 'done';
    this.archive = true;
    this.archiveFolder = folder;
    this.say(text);
  }

  // Once its members have finished: their results, which the archive's own zip holds. Its
  // button asks for that zip with an 'archive-download' event, which the page answers.
  offerArchive(results) {
    this.archiveResults = results;
  }

  advance(done) {
    this.done = done;
  }

  fail(text) {
    this.state = 'failed';
    this.say(text);
  }

  // "Convert anyway": the file kept as it was waits again, to be converted as DOS text, in the
  // row's place; what it said of the file kept goes with its elements.
  convertAnyway() {
    this.asDosText = true;
    Object.assign(this, { state: 'waiting', kept: false, marks: [], link: null, preview: null, result: null, done: 0 });
    for (const remark of this.remarks) remark.sentence = null;
    this.replaced = this.item;
    this.item = null;
    this.again();
  }

  // status: the row's last words; kept: the file is kept as it was, not DOS text; warning,
  // notice: texts, or null; link: gives the Blob the link offers, or is null where the result
  // was saved into a folder; preview: the result's first bytes; result: what the list keeps of
  // it, which the row only holds. A kept file offers "Convert anyway", which calls again().
  finish({ status, kept = false, warning, notice, fileName, link, preview, result }) {
    this.state = 'done';
    this.kept = kept;
    this.done = this.size;
    this.note = null;
    if (warning) this.marks.push({ kind: 'warning', text: warning });
    if (notice) this.marks.push({ kind: 'notice', text: notice });
    this.link = link ? { fileName, result: link } : null;
    this.preview = preview && preview.length > 0 ? { fileName, bytes: preview } : null;
    this.result = result;
    this.say(status);
  }

  makeElements() {
    this.item = element('li', 'result');
    this.name = element('span', 'file-name');
    this.name.textContent = this.path;
    this.statusLine = element('span', 'status');
    this.cancelButton = element('button', 'cancel');
    this.cancelButton.type = 'button';
    this.cancelButton.disabled = this.cancelled;
    this.cancelButton.addEventListener('click', () => this.cancel());
    this.item.append(this.name, this.statusLine, this.cancelButton);
  }

  // Brings the row's elements up to its state, in the language of words.
  draw(words) {
    this.words = words;
    if (!this.item) {
      for (const made of ['details', 'linkElement', 'archiveButton', 'noteLine', 'progress', 'previewButton', 'shown', 'anywayButton'])
        this[made] = null;
      this.makeElements();
      this.replaced?.replaceWith(this.item);
      this.replaced = null;
    }
    this.item.dataset.state = this.state;
    this.item.classList.toggle('done', this.state === 'done');
    this.item.classList.toggle('failed', this.state === 'failed');
    this.item.classList.toggle('archive', this.archive);
    if (this.status) this.statusLine.textContent = this.status(words);
    this.drawProgress(words);
    if (this.finished) this.cancelButton.remove();
    else {
      this.cancelButton.textContent = words.cancel;
      this.cancelButton.setAttribute('aria-label', words.cancelLabel(this.path));
    }
    if (this.note) {
      this.noteLine ??= this.item.insertBefore(element('span', 'note'), this.cancelButton.nextSibling);
      this.noteLine.textContent = this.note(words);
    } else if (this.noteLine) {
      this.noteLine.remove(); // a note for while it converts
      this.noteLine = null;
    }
    let before = this.statusLine;
    for (const mark of this.marks) {
      if (!mark.element) before.after(mark.element = element('span', `mark ${mark.kind}-mark`));
      mark.element.textContent = words.marks[mark.kind];
      before = mark.element;
    }
    if (this.archiveResults && !this.archiveButton) {
      this.archiveButton = this.item.appendChild(element('button', 'archive-download'));
      this.archiveButton.type = 'button';
      this.archiveButton.addEventListener('click', () => {
        this.item.dispatchEvent(new CustomEvent('archive-download', { bubbles: true, detail: this }));
      });
    }
    if (this.archiveButton) this.archiveButton.textContent = words.downloadArchive;
    if (this.link && !this.linkElement) {
      this.linkElement = this.item.appendChild(element('a', 'download'));
      this.linkElement.href = '#';
      // The address is made when the link is first used: ten thousand rows need not hold ten
      // thousand of them.
      const link = this.linkElement;
      const makeAddress = () => {
        if (link.href.startsWith('blob:')) return;
        link.href = URL.createObjectURL(this.link.result());
      };
      for (const type of ['click', 'focus', 'pointerenter', 'contextmenu']) link.addEventListener(type, makeAddress);
    }
    if (this.link) {
      this.linkElement.download = this.link.fileName;
      this.linkElement.textContent = words.download(this.link.fileName);
    }
    if (this.kept && !this.anywayButton) {
      this.anywayButton = this.item.appendChild(element('button', 'convert-anyway'));
      this.anywayButton.type = 'button';
      this.anywayButton.addEventListener('click', () => this.convertAnyway());
    }
    if (this.anywayButton) this.anywayButton.textContent = words.convertAnyway;
    if (this.marks.length > 0 || this.remarks.length > 0 || this.preview) drawDetails(this, words);
  }

  drawProgress(words) {
    if (!this.showsProgress) return;
    if (!this.progress) {
      this.progress = element('progress');
      this.progress.max = this.size;
      this.statusLine.after(this.progress);
    }
    this.progress.value = this.done;
    const label = { waiting: words.progressConverting, converting: words.progressConverting,
                    done: words.progressFinished, failed: words.progressStopped }[this.state];
    this.progress.setAttribute('aria-label', label(this.path));
  }
}
