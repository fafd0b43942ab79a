// The page: each chosen or dropped file, or each file of a chosen or dropped folder, gets a row,
// waits its turn and is converted (convert_file.js), then offered as a download (or saved into
// the chosen folder) with a preview; "Download all" makes a zip of the results.
import { translationModules } from 'translation-modules';
import { ConversionError, convertFile, readAhead, smallFile } from './convert_file.js';
import { chosenFiles, droppedItems } from './dropped_files.js';
import { FileRow } from './file_row.js';
import { PageLanguage } from './language.js';
import { ResultNames } from './names.js';
import { ResultStore, asBlob, readableOrThrow } from './storage.js';
import { blankedFound } from './text_kind.js';
import { loadTranslation } from './translation.js';
import { writeZip } from './zip.js';

// Past this, a result kept in memory may be more than the browser keeps for a page.
const largeInMemory = 256 << 20;
const zipName = 'converted-1251.zip';

const language = new PageLanguage();
const translationReady = loadTranslation(translationModules);
const storeReady = new ResultStore().open();
let names = new ResultNames();
const byId = (id) => document.getElementById(id);
const chooser = byId('files');
const folderChooser = byId('folder');
const dropZone = byId('drop-zone');
const resultsSection = byId('results-section');
const pageMessage = byId('page-message');
const announcer = byId('announcer');
const downloadAllLine = byId('download-all-line');
const downloadAll = byId('download-all');
const zipMessage = byId('zip-message');
const zipContents = byId('zip-contents');
const saveIntoFolder = byId('save-into-folder');
const savingInto = byId('saving-into');
const list = byId('results');
const summary = byId('summary');
let rows = [];
let converted = []; // {name, file, crc, modified}, in the order the files finished
let finished = 0; // of the rows, those converted or failed
// Rows of an earlier list, emptied by Clear, finish unseen and uncounted.
let generation = 0;
let zipAddress = null;
let makingZip = false;
// One file at a time: of the inputs, only the slices of one are in memory.
let queue = Promise.resolve();
// Files are put in the list a part at a time (addFound), one choice after another; those chosen
// and not yet in the list are counted, so that the list is not finished before they are in it.
let listing = Promise.resolve();
let unlisted = 0;
// Each text that follows the language is a function of its words.
const texts = new Map();

function show(element, text) {
  texts.set(element, text);
  element.textContent = text(language.words);
}

// What failed, as the words' failures name it. The browser's own name and words for it go to
// the console, for whoever looks into a failure; a row shows only the page's.
function failureOf(step, error, path) {
  if (error) console.warn(`${path}: ${error.name}: ${error.message}`);
  if (step === 'read') return error?.name === 'NotFoundError' ? 'gone' : 'unreadable';
  if (step === 'keep' && error?.name === 'WriterStoppedError') return 'stopped';
  if (step === 'keep') return error?.name === 'QuotaExceededError' ? 'full' : 'notKept';
  return step === 'translation' ? 'cannotRun' : 'unexpected';
}

// A result that could not be kept comes with what may help here: a folder of the user's where
// the browser can write one, a web server only to a page opened from a folder, whose results
// this browser then keeps in memory.
// A private window keeps the origin's files in memory, with far less room than a normal one
// (and says it has as much: Chromium's estimate() is the same in both).
function adviceFor(store, outOfRoom) {
  const advice = [];
  if (store.canChooseFolder && !store.savesIntoFolder) advice.push('folder');
  if (outOfRoom && store.onDisk && !store.savesIntoFolder) advice.push('normalWindow');
  if (!store.onDisk && location.protocol === 'file:') advice.push('webServer');
  advice.push('smaller');
  return advice;
}

function withAdvice(sentence, store, outOfRoom) {
  const advice = adviceFor(store, outOfRoom);
  return (words) => [sentence(words), ...advice.map((kind) => words.advice[kind])].join(' ');
}

function failRow(row, step, error, store = null) {
  const failure = failureOf(step, error, row.path);
  const sentence = (words) => words.failures[failure];
  row.fail(step === 'keep' && store ? withAdvice(sentence, store, failure === 'full') : sentence);
}

function showPageMessage(text) {
  show(pageMessage, text);
  pageMessage.hidden = false;
}

function announce(text) {
  show(announcer, text);
}

// What changed since the last drawing, drawn at once in the next frame (or, while the page is
// hidden and frames stop, soon): ten thousand small files finish in a few hundred frames.
// A long list costs its layout at each drawing, so a drawing comes at most every 100 ms.
const changed = new Set();
const drawingEvery = 100;
let drawing = false;
let drawn = 0;

function redraw(row) {
  if (row.generation !== generation) return;
  changed.add(row);
  if (drawing) return;
  drawing = true;
  setTimeout(() => {
    if (document.hidden) draw();
    else requestAnimationFrame(draw);
  }, Math.max(0, drawn + drawingEvery - performance.now()));
}

// The list is drawn as parts of a hundred rows, and a part out of sight is not laid out: the
// browser tracks each such element at every frame, ten thousand rows cost it 7 ms a frame.
const rowsPerPart = 100;
const rowHeight = 4; // rem, about what a converted row takes on a wide screen

function append(items) {
  let part = list.lastElementChild;
  for (const item of items) {
    if (!part || part.childElementCount === rowsPerPart) {
      part = document.createElement('ul');
      part.className = 'results-part';
      list.append(part);
    }
    part.append(item);
    // Until the part is first drawn; then the browser remembers its real height.
    part.style.containIntrinsicSize = `auto ${rowHeight * part.childElementCount}rem`;
  }
}

function draw() {
  drawing = false;
  drawn = performance.now();
  const added = [];
  for (const row of changed) {
    row.draw();
    if (!row.item.isConnected) added.push(row.item);
  }
  changed.clear();
  append(added);
  drawSummary();
  showDownloadAll();
}

const rowPage = { language, redraw, announce };

language.follow((words) => {
  document.documentElement.lang = language.code;
  // The switch is in the other language, and says so to a screen reader.
  byId('switch-language').lang = language.other();
  for (const element of document.querySelectorAll('[data-word]')) element.textContent = words[element.dataset.word];
  for (const element of document.querySelectorAll('[data-word-label]'))
    element.setAttribute('aria-label', words[element.dataset.wordLabel]);
  for (const [element, text] of texts) element.textContent = text(words);
  for (const row of rows) redraw(row);
});
byId('switch-language').addEventListener('click', () => language.choose(language.other()));

translationReady.catch((error) => {
  failureOf('translation', error, 'the converter');
  showPageMessage((words) => words.cannotRun);
});

storeReady.then((store) => {
  saveIntoFolder.hidden = !store.canChooseFolder;
});
saveIntoFolder.addEventListener('click', async () => {
  const store = await storeReady;
  try {
    const folder = await store.chooseFolder();
    show(savingInto, (words) => words.savingInto(folder));
    savingInto.hidden = false;
  } catch {
    // the user closed the picker
  }
});

function addRow(path, size) {
  const row = new FileRow(path, rowPage, size);
  row.generation = generation;
  redraw(row);
  resultsSection.hidden = false;
  rows.push(row);
  return row;
}

// One line over the list: how many files are converted, carry a warning or notice, failed, or
// wait. Each count leads to the first of its rows.
const summaryCounts = ['converted', 'marked', 'failed', 'waiting'];

function countRows() {
  const counts = { total: rows.length, converted: 0, marked: 0, failed: 0, waiting: 0 };
  for (const row of rows) counts[row.count] += 1;
  return counts;
}

function drawSummary() {
  const counts = countRows();
  summary.hidden = counts.total === 0;
  const words = language.words;
  const parts = [document.createTextNode(`${words.summaryStart(counts.total)} `)];
  for (const kind of summaryCounts) {
    if (counts[kind] === 0) continue;
    if (parts.length > 1) parts.push(document.createTextNode(', '));
    const jump = document.createElement('button');
    jump.type = 'button';
    jump.className = 'summary-count';
    jump.dataset.count = kind;
    jump.textContent = words.summaryParts[kind](counts[kind]);
    parts.push(jump);
  }
  summary.replaceChildren(...parts);
}

summary.addEventListener('click', (event) => {
  const kind = event.target.closest('button')?.dataset.count;
  const first = rows.find((row) => row.count === kind);
  if (!first) return;
  first.item.tabIndex = -1;
  first.item.scrollIntoView({ block: 'center' });
  first.item.focus();
});

function summaryText(words) {
  const counts = countRows();
  const parts = summaryCounts.filter((kind) => counts[kind] > 0).map((kind) => words.summaryParts[kind](counts[kind]));
  return `${words.summaryStart(counts.total)} ${parts.join(', ')}.`;
}

// "Download all" says how many files are ready while others still wait or convert, and that it
// is working once clicked, until the zip is offered or has failed.
function showDownloadAll() {
  downloadAllLine.hidden = rows.length < 2;
  const ready = converted.length;
  const total = rows.length;
  const waiting = finished < total;
  if (makingZip && waiting) show(downloadAll, (words) => words.zipWhenReady(ready, total));
  else if (makingZip) show(downloadAll, (words) => words.makingZip);
  else if (waiting) show(downloadAll, (words) => words.downloadAllReady(ready, total));
  else show(downloadAll, (words) => words.downloadAll);
  downloadAll.setAttribute('aria-busy', String(makingZip));
}

// Once every file has finished, the summary is announced: one sentence, not one per file.
function settled(row) {
  if (row.generation !== generation) return;
  finished += 1;
  if (finished === rows.length && unlisted === 0) announce(summaryText);
  redraw(row);
}

// The small files next in the queue are read ahead, this many at a time.
const readAheadCount = 32;
const waiting = []; // [{file, size, row}] of small files not read yet, in the queue's order

function readNext() {
  for (const entry of waiting.splice(0, readAheadCount)) entry.row.read = readAhead(entry.file);
}

// path: where the file sits in what was chosen, '/' between its folders.
function addFile(file, path) {
  // Taken now, the size is the file's as chosen; a read finds out if it changes meanwhile.
  const size = file.size;
  const row = addRow(path, size);
  row.say((words) => words.waiting(language.size(size)));
  if (size > 0 && size <= smallFile) waiting.push({ file, size, row });
  // A failure of any kind ends this file's row, never the queue: the next file starts.
  queue = queue.then(() => convert(file, size, row).catch((error) => {
    console.error(error); // a fault of the page's own, which the tests count as a script error
    failRow(row, 'unexpected', null);
  }).finally(() => settled(row)));
}

function addUnreadable(path, error) {
  const row = addRow(path, 0);
  failRow(row, 'read', error);
  settled(row);
}

// The row's bytes read ahead, reading the next ones ahead once the last of those is taken.
function takeRead(row) {
  if (row.size > smallFile || row.size === 0) return null;
  if (!row.read) readNext();
  const read = row.read ?? null;
  row.read = null;
  return read;
}

async function convert(file, size, row) {
  // Cancelled while it waited, or cleared away: nothing to read.
  if (row.cancelled) {
    row.fail((words) => words.cancelled);
    return;
  }
  let translation;
  try {
    translation = await translationReady;
  } catch {
    failRow(row, 'translation', null); // the page's message has said why
    return;
  }
  const store = await storeReady;
  // Told before the file starts, where the browser says how much room is left.
  const room = await store.roomFor(size).catch(() => Infinity);
  if (size > room) {
    row.fail(withAdvice((words) => words.noRoom(language.size(size), language.size(Math.max(room, 0))), store, true));
    return;
  }
  if (!store.onDisk && size >= largeInMemory) row.setNote((words) => words.largeInMemory);
  const inFolder = store.savesIntoFolder ? (named) => store.inChosenFolder(named) : undefined;
  const { name, downloadName } = await names.namesFor(row.path, inFolder);
  row.say((words) => words.converting);
  row.start();
  let outcome;
  try {
    outcome = await convertFile(file, {
      translation, store, name, size,
      onProgress: (done) => row.advance(done),
      isCancelled: () => row.cancelled,
      read: takeRead(row),
    });
  } catch (error) {
    if (!(error instanceof ConversionError)) throw error;
    if (error.step === 'cancelled') row.fail((words) => words.cancelled);
    else failRow(row, error.step, error.cause, store);
    return;
  }
  offer(row, { name, downloadName }, outcome, store, file.lastModified);
}

// name: the result's path in the zip or the folder saved into; downloadName: its name as a
// single download. modified: the source file's time, which its member of the zip carries.
function offer(row, { name, downloadName }, { kept, preview, kind, crc, blanked }, store, modified) {
  const size = kept.size;
  const found = blankedFound(blanked);
  let status;
  if (store.savesIntoFolder) status = (words) => words.saved(name, language.size(size));
  else if (size === 0) status = (words) => words.convertedEmpty;
  else status = (words) => words.converted(language.size(size));
  row.finish({
    status,
    warning: kind ? (words) => words.warnings[kind] : null,
    notice: found ? (words) => words.blanked(found, words.noBreakSpace) : null,
    fileName: downloadName,
    result: store.savesIntoFolder ? null : () => asBlob(kept),
    preview,
  });
  if (row.generation === generation) converted.push({ name, file: kept, crc, modified });
  if (zipAddress) URL.revokeObjectURL(zipAddress);
  zipAddress = null;
  downloadAll.removeAttribute('download');
}

// The zip holds every file chosen before the click that was converted: it is made once the last
// of them has finished, and then offered at once. One click makes one zip.
downloadAll.addEventListener('click', async (event) => {
  if (zipAddress) return; // the link already points at it
  event.preventDefault();
  if (makingZip) return;
  makingZip = true;
  showDownloadAll();
  zipMessage.hidden = true;
  zipContents.hidden = true;
  const clicked = generation;
  await listing; // the files chosen before the click, all in the queue now
  await queue; // it never fails: each file's turn ends in its row
  if (clicked !== generation) { // the list was cleared meanwhile
    makingZip = false;
    showDownloadAll();
    return;
  }
  const entries = converted.slice();
  const chosen = finished;
  try {
    if (entries.length > 0) await makeZip(entries);
    else {
      show(zipMessage, (words) => words.zipNothing);
      zipMessage.hidden = false;
    }
  } finally {
    makingZip = false;
    showDownloadAll();
  }
  if (entries.length > 0 && entries.length < chosen) {
    show(zipContents, (words) => words.zipHolds(entries.length, chosen));
    zipContents.hidden = false;
  }
});

async function makeZip(entries) {
  const store = await storeReady;
  try {
    const name = store.savesIntoFolder ? (await names.namesFor('converted.zip', (named) => store.inChosenFolder(named))).name : zipName;
    const result = await store.create(name, entries.reduce((sum, entry) => sum + entry.file.size, 0));
    try {
      await writeZip(entries, result);
      const kept = await readableOrThrow(await result.finish());
      if (store.savesIntoFolder) {
        show(zipMessage, (words) => words.savedAll(name));
        zipMessage.hidden = false;
        return;
      }
      zipAddress = URL.createObjectURL(kept);
    } catch (error) {
      await result.abandon();
      throw error;
    }
    downloadAll.href = zipAddress;
    downloadAll.download = zipName;
    downloadAll.click();
  } catch (error) {
    const full = failureOf('keep', error, zipName) === 'full';
    show(zipMessage, (words) => (full ? words.zipFull : words.zipFailed));
    zipMessage.hidden = false;
  }
}

// Chromium takes a file's size from the disk when first asked, a third of a millisecond each:
// ten thousand files chosen at once are put in the list a hundred at a time, the page answering
// and the first files converting in between.
const listedAtOnce = 100;

function addFound(found) {
  const chosenIn = generation;
  unlisted += found.length;
  listing = listing.then(async () => {
    for (let start = 0; start < found.length; start += listedAtOnce) {
      if (start > 0) await new Promise((resolve) => setTimeout(resolve));
      if (chosenIn !== generation) return; // cleared meanwhile
      const part = found.slice(start, start + listedAtOnce);
      unlisted -= part.length;
      for (const { path, file, error } of part) {
        if (file) addFile(file, path);
        else addUnreadable(path, error);
      }
    }
  });
}

for (const input of [chooser, folderChooser]) {
  input.addEventListener('change', () => {
    addFound(chosenFiles(input.files));
    input.value = '';
  });
}

// A file dropped beside the zone would otherwise be opened by the browser in place of the page.
for (const type of ['dragover', 'drop']) addEventListener(type, (event) => event.preventDefault());
dropZone.addEventListener('dragover', () => dropZone.classList.add('dragging'));
dropZone.addEventListener('dragleave', () => dropZone.classList.remove('dragging'));
dropZone.addEventListener('drop', (event) => {
  dropZone.classList.remove('dragging');
  const items = droppedItems(event.dataTransfer);
  (async () => {
    for (const item of items) addFound(await item);
  })();
});

// Clear: what waits or converts is cancelled, as by each row's Cancel, and the list, the zip's
// contents, the names taken and the results kept go; the next choice starts afresh. What was
// saved into a folder of the user's stays there.
byId('clear').addEventListener('click', () => {
  for (const row of rows) row.cancel();
  generation += 1;
  rows = [];
  converted = [];
  waiting.length = 0;
  finished = 0;
  unlisted = 0;
  names = new ResultNames();
  changed.clear();
  for (const link of list.querySelectorAll('a.download')) URL.revokeObjectURL(link.href);
  if (zipAddress) URL.revokeObjectURL(zipAddress);
  zipAddress = null;
  downloadAll.removeAttribute('download');
  list.replaceChildren();
  for (const element of [zipMessage, zipContents, resultsSection]) element.hidden = true;
  drawSummary();
  // After the cancelled files have stopped, before the next choice's first file starts.
  queue = queue.then(async () => (await storeReady).forgetResults());
});
