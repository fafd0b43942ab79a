// One file's row in the list, as a record the list owns: its state and size, its words, its
// marks for a warning or notice, what its details say, its link and preview, its result, and for
// an archive whether it offers its own zip. It knows nothing of elements: the view draws it
// (row_view.js), and its buttons call the list, which alone changes it.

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
    this.archiveFolder = null;
    this.offersZip = false; // an archive's, once its members have finished and some converted
    this.note = null;
    this.kept = false; // kept as it was: not DOS text
    this.asDosText = false; // asked to be converted as DOS text whatever it looks like
    this.link = null; // {fileName, result}
    this.preview = null;
    this.done = 0;
    this.result = null;
    // Counts the times it was started afresh ("Convert anyway"): the view draws such a row anew
    // in its place.
    this.round = 0;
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

  advance(done) {
    this.done = done;
  }

  fail(text) {
    this.state = 'failed';
    this.say(text);
  }

  // The file kept as it was waits again, to be converted as DOS text, in the row's place; what
  // it said of the file kept goes.
  waitAsDosText() {
    Object.assign(this, { asDosText: true, state: 'waiting', kept: false, marks: [], link: null, preview: null, result: null,
                          done: 0 });
    this.round += 1;
  }

  // status: the row's last words; kept: the file is kept as it was, not DOS text; warning,
  // notice: texts, or null; link: gives the Blob the link offers, or is null where the result
  // was saved into a folder; preview: the result's first bytes; result: what the list keeps of
  // it, which the row only holds.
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
}
