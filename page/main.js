// The page: each chosen or dropped file, or each file of a chosen or dropped folder, joins the
// list (conversion_list.js), waits its turn and is converted, then offered as a download (or
// saved into the chosen folder) with a preview; "Download all" makes a zip of the results. This
// file only ties the document to them.
import { translationModules } from 'translation-modules';
import { ConversionList } from './list/conversion_list.js';
import { DownloadAll } from './view/download_all.js';
import { chosenFiles, droppedItems, launchedFiles } from './view/dropped_files.js';
import { failureOf } from './words/failures.js';
import { PageLanguage } from './words/language.js';
import { ListView } from './view/list_view.js';
import { OfflinePage } from './offline/offline_page.js';
import { ResultStore } from './stores/storage.js';
import { LanguageTexts } from './view/texts.js';
import { loadTranslation } from './conversion/translation.js';
import { useReaderScript } from './archives/reader/archive_reader.js';

const byId = (id) => document.getElementById(id);
const language = new PageLanguage();
const texts = new LanguageTexts(language);
const translation = loadTranslation(translationModules);
const store = new ResultStore().open();
// 7-Zip's reader of RAR, LZH, CAB and 7z archives, a script of its own, loaded when first needed.
useReaderScript(() => new Promise((resolve, reject) => {
  const script = document.createElement('script');
  script.src = 'archive_reader.js';
  script.onload = () => resolve(/** @type {any} */ (window).archiveReaderMain);
  script.onerror = () => {
    script.remove();
    reject(new Error('not loaded'));
  };
  document.head.append(script);
}));

let list = null;
const downloadAll = new DownloadAll({
  elements: { line: byId('download-all-line'), link: byId('download-all'), message: byId('zip-message'),
              contents: byId('zip-contents') },
  texts, store, currentList: () => list,
});
const offline = new OfflinePage({ line: byId('update-line'), texts,
                                  busy: () => list.finished < list.rows.length || list.unlisted > 0,
                                  announce: (text) => view.announce(text) });
const view = new ListView({
  elements: { section: byId('results-section'), results: byId('results'), summary: byId('summary'),
              notes: byId('list-notes'), announcer: byId('announcer') },
  language, texts, drawnAlso: () => {
    downloadAll.draw();
    offline.draw();
  },
  offerZip: (zip) => downloadAll.offer(zip),
});

function newList(after) {
  list = new ConversionList({ translation, store, view, after });
  view.show(list);
}
newList();

// The words in the document itself, and the switch: a button for each other language, named and
// labelled in that language.
const switches = byId('languages');
language.follow((words) => {
  document.documentElement.lang = language.code;
  for (const element of document.querySelectorAll('[data-word]')) element.textContent = words[element.getAttribute('data-word')];
  for (const element of document.querySelectorAll('[data-word-label]'))
    element.setAttribute('aria-label', words[element.getAttribute('data-word-label')]);
  switches.replaceChildren(...language.others.map(({ code, words: its }) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.lang = code;
    button.dataset.language = code;
    button.textContent = its.languageName;
    button.setAttribute('aria-label', its.languageLabel);
    return button;
  }));
});
switches.addEventListener('click', (event) => {
  const code = /** @type {Element} */ (event.target).closest('button')?.dataset.language;
  if (code) language.choose(code);
});

translation.catch((error) => {
  failureOf('translation', error, 'the converter');
  const message = byId('page-message');
  texts.show(message, (words) => words.cannotRun);
  message.hidden = false;
});

const saveIntoFolder = byId('save-into-folder');
store.then((opened) => {
  saveIntoFolder.hidden = !opened.canChooseFolder;
});
saveIntoFolder.addEventListener('click', async () => {
  const opened = await store;
  try {
    const folder = await opened.chooseFolder();
    const savingInto = byId('saving-into');
    texts.show(savingInto, (words) => words.savingInto(folder));
    savingInto.hidden = false;
  } catch {
    // the user closed the picker
  }
});

for (const input of /** @type {HTMLInputElement[]} */ ([byId('files'), byId('folder')])) {
  input.addEventListener('change', () => {
    list.add(chosenFiles(input.files));
    input.value = '';
  });
}

// A drop anywhere on the page adds what was dropped: the browser would otherwise open the file
// in place of the page.
const dropZone = byId('drop-zone');
addEventListener('dragover', (event) => event.preventDefault());
dropZone.addEventListener('dragover', () => dropZone.classList.add('dragging'));
dropZone.addEventListener('dragleave', () => dropZone.classList.remove('dragging'));
addEventListener('drop', (event) => {
  event.preventDefault();
  dropZone.classList.remove('dragging');
  const items = droppedItems(event.dataTransfer);
  const into = list;
  const choice = { again: 0, parts: items.length };
  (async () => {
    for (const item of items) into.add(await item, choice);
  })();
});

// Files opened with the installed page join the list of the window it has open.
window.launchQueue?.setConsumer(async ({ files }) => {
  if (files.length > 0) list.add(await launchedFiles(files));
});
offline.start();

// Clear: what waits or converts is cancelled, said once, and the list, the zip, the names taken
// and the results kept go; the next choice starts afresh, once the cancelled files have stopped.
// What was saved into a folder of the user's stays there.
byId('clear').addEventListener('click', () => {
  const unfinished = list.rows.length > list.finished;
  const stopped = list.cancel();
  downloadAll.reset();
  newList(stopped.then(async () => (await store).forgetResults()));
  byId('results-section').hidden = true;
  if (unfinished) view.announce((words) => words.cancelled);
});
