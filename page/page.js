// The page: each chosen or dropped file, or each file of a chosen or dropped folder, is read a
// slice at a time, translated by the module and kept where the store keeps results, then offered
// as a download (or saved into the chosen folder) with a preview and a progress bar.
'use strict';

(() => {
  const previewLength = 4096;
  // Each read from the disk is a round trip through the browser; larger ones cost less each.
  const sliceSize = 8 << 20;
  // Past this, a result kept in memory may be more than the browser keeps for a page.
  const largeInMemory = 256 << 20;
  const zipName = 'converted-1251.zip';

  const language = new PageLanguage();
  const translationReady = loadTranslation(translationModules);
  const storeReady = new ResultStore().open();
  const names = new ResultNames();
  const byId = (id) => document.getElementById(id);
  const chooser = byId('files');
  const folderChooser = byId('folder');
  const dropZone = byId('drop-zone');
  const results = byId('results');
  const resultsSection = byId('results-section');
  const pageMessage = byId('page-message');
  const announcer = byId('announcer');
  const downloadAllLine = byId('download-all-line');
  const downloadAll = byId('download-all');
  const zipMessage = byId('zip-message');
  const saveIntoFolder = byId('save-into-folder');
  const savingInto = byId('saving-into');
  const rows = [];
  const converted = []; // {name, file}, in the order the files finished
  let zipAddress = null;
  // One file at a time: of the inputs, only the slices of one are in memory.
  let queue = Promise.resolve();
  // Each text that follows the language is a function of its words.
  const texts = new Map();

  function show(element, text) {
    texts.set(element, text);
    element.textContent = text(language.words);
  }

  function describe(error) {
    return (error && (error.message || error.name)) || String(error);
  }

  function showPageMessage(text) {
    show(pageMessage, text);
    pageMessage.hidden = false;
  }

  function announce(text) {
    show(announcer, text);
  }

  language.follow((words) => {
    document.documentElement.lang = language.code;
    for (const element of document.querySelectorAll('[data-word]')) element.textContent = words[element.dataset.word];
    for (const element of document.querySelectorAll('[data-word-label]'))
      element.setAttribute('aria-label', words[element.dataset.wordLabel]);
    for (const [element, text] of texts) element.textContent = text(words);
    for (const row of rows) row.renderLabels();
  });
  byId('switch-language').addEventListener('click', () => language.choose(language.other()));

  translationReady.catch((error) => showPageMessage((words) => words.cannotRun(describe(error))));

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

  function element(tag, className) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    return made;
  }

  // One file's line in the list: its name, progress, state, and at the end its result.
  class Row {
    constructor(path) {
      this.path = path;
      this.cancelled = false;
      this.state = 'converting';
      this.item = element('li', 'result');
      const name = element('span', 'file-name');
      name.textContent = path;
      this.item.append(name);
      this.progress = element('progress');
      this.progress.max = 1;
      this.progress.value = 0;
      this.status = element('span', 'status');
      this.cancel = element('button', 'cancel');
      this.cancel.type = 'button';
      this.cancel.addEventListener('click', () => {
        this.cancelled = true;
        this.cancel.disabled = true;
      });
      this.item.append(this.progress, this.status, this.cancel);
      results.append(this.item);
      resultsSection.hidden = false;
      rows.push(this);
      this.renderLabels();
    }

    renderLabels() {
      const words = language.words;
      const label = { converting: words.progressConverting, finished: words.progressFinished,
                      stopped: words.progressStopped }[this.state];
      this.progress.setAttribute('aria-label', label(this.path));
      this.cancel.textContent = words.cancel;
      this.cancel.setAttribute('aria-label', words.cancelLabel(this.path));
    }

    say(text) {
      show(this.status, text);
    }

    note(text) {
      const note = element('p', 'note');
      show(note, text);
      this.item.insertBefore(note, this.cancel.nextSibling);
    }

    fail(text) {
      this.item.classList.add('failed');
      this.state = 'stopped';
      this.renderLabels();
      this.say(text);
      this.cancel.remove();
      announce((words) => words.announceFailed(this.path));
    }

    finish() {
      this.item.classList.add('done');
      this.state = 'finished';
      this.progress.value = this.progress.max;
      this.renderLabels();
      this.cancel.remove();
      announce((words) => words.announceConverted(this.path));
    }
  }

  // path: where the file sits in what was chosen, '/' between its folders.
  function addFile(file, path) {
    const row = new Row(path);
    // Taken now, the size is the file's as chosen; a read finds out if it changes meanwhile.
    const size = file.size;
    row.say((words) => words.waiting(language.size(size)));
    queue = queue.then(() => convert(file, size, row));
  }

  function addUnreadable(path, error) {
    new Row(path).fail((words) => words.unreadable(describe(error)));
  }

  async function convert(file, size, row) {
    let translation;
    try {
      translation = await translationReady;
    } catch {
      row.fail((words) => words.notConverted);
      return;
    }
    const store = await storeReady;
    if (!store.onDisk && size >= largeInMemory) row.note((words) => words.largeInMemory);
    const name = names.nameFor(row.path);
    let result;
    try {
      result = await store.create(name, size);
    } catch (error) {
      row.fail((words) => words.notKept(describe(error)));
      return;
    }
    row.say((words) => words.converting);
    row.progress.max = Math.max(size, 1);
    let first = null;
    let kind = null;
    // The next slice is read, and the last one written, while this one is translated: of the
    // file, only those three are held at a time, in buffers that the writes hand back.
    const reader = new SliceReader(file, size);
    const spares = [];
    const readFrom = (offset) => {
      const length = Math.min(sliceSize, size - offset);
      const spare = spares.pop();
      const reading = reader.read(spare ? new Uint8Array(spare.buffer, 0, length) : new Uint8Array(length));
      reading.catch(() => {}); // a read left behind by a cancel may fail unheard
      return reading;
    };
    const stop = async () => {
      reader.stop();
      await result.abandon();
    };
    let reading = size > 0 ? readFrom(0) : null;
    let writing = Promise.resolve();
    for (let offset = 0; offset < size; offset += sliceSize) {
      let slice;
      try {
        slice = await reading;
      } catch (error) {
        await stop();
        row.fail((words) => words.unreadable(describe(error)));
        return;
      }
      if (row.cancelled) {
        await stop();
        row.fail((words) => words.cancelled);
        return;
      }
      if (offset + sliceSize < size) reading = readFrom(offset + sliceSize);
      if (offset === 0) kind = textKind(slice);
      // The slice goes through the module's block, and comes back out, a block at a time.
      for (let start = 0; start < slice.length; start += translation.blockSize) {
        const count = Math.min(translation.blockSize, slice.length - start);
        const block = translation.block();
        block.set(slice.subarray(start, start + count));
        translation.translate(0, count);
        slice.set(block.subarray(0, count), start);
      }
      first ??= slice.slice(0, previewLength);
      try {
        const spare = await writing;
        if (spare) spares.push(spare);
      } catch (error) {
        await stop();
        row.fail((words) => words.notKept(describe(error)));
        return;
      }
      row.progress.value = offset + slice.length;
      writing = result.write(slice); // the slice is the result's until the write hands it back
      writing.catch(() => {}); // heard at the next await
    }
    let kept;
    try {
      await writing;
      reader.stop();
      kept = await result.finish();
      // A browser that keeps blobs in memory may fail to keep a large one.
      if (size > smallResult) await readableOrThrow(kept);
    } catch (error) {
      await stop();
      row.fail((words) => words.notKept(describe(error)));
      return;
    }
    offer(row, name, kept, first, kind, store);
  }

  function offer(row, name, kept, first, kind, store) {
    const fileName = name.split('/').pop();
    const size = kept.size;
    if (store.savesIntoFolder) row.say((words) => words.saved(name, language.size(size)));
    else if (size === 0) row.say((words) => words.convertedEmpty);
    else row.say((words) => words.converted(language.size(size)));
    if (kind) {
      const warning = element('p', 'warning');
      show(warning, (words) => words.warnings[kind]);
      row.item.append(warning);
    }
    row.finish();
    if (!store.savesIntoFolder) {
      const link = element('a', 'download');
      show(link, (words) => words.download(fileName));
      link.href = URL.createObjectURL(kept);
      link.download = fileName;
      row.item.append(link);
    }
    if (first && first.length > 0) {
      const preview = element('pre', 'preview');
      preview.textContent = new TextDecoder('windows-1251').decode(first);
      preview.tabIndex = 0; // so that a wide table can be scrolled from the keyboard
      row.item.append(preview);
      language.follow((words) => preview.setAttribute('aria-label', words.previewLabel(fileName)));
    }
    converted.push({ name, file: kept });
    if (zipAddress) URL.revokeObjectURL(zipAddress);
    zipAddress = null;
    downloadAll.removeAttribute('download');
    downloadAllLine.hidden = converted.length < 2;
  }

  // The zip is written when asked for, from the converted files as they stand.
  downloadAll.addEventListener('click', async (event) => {
    if (zipAddress) return; // the link already points at it
    event.preventDefault();
    zipMessage.hidden = true;
    const store = await storeReady;
    try {
      const name = store.savesIntoFolder ? names.nameFor('converted.zip') : zipName;
      const result = await store.create(name, converted.reduce((sum, entry) => sum + entry.file.size, 0));
      try {
        await writeZip(converted, result);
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
      show(zipMessage, (words) => words.zipFailed(describe(error)));
      zipMessage.hidden = false;
    }
  });

  function addChosen(files) {
    const sorted = [...files].sort((a, b) => (a.webkitRelativePath || a.name).localeCompare(b.webkitRelativePath || b.name));
    for (const file of sorted) addFile(file, file.webkitRelativePath || file.name);
  }

  chooser.addEventListener('change', () => {
    addChosen(chooser.files);
    chooser.value = '';
  });
  folderChooser.addEventListener('change', () => {
    addChosen(folderChooser.files);
    folderChooser.value = '';
  });

  // A dropped folder, through its handle (which Chromium gives from file:// too) or, where the
  // browser has none, through its entry: every file of the tree, in the order of their paths.
  async function filesOfHandle(handle, path, found) {
    if (handle.kind === 'file') {
      try {
        found.push({ path, file: await handle.getFile() });
      } catch (error) {
        found.push({ path, error });
      }
      return;
    }
    const children = [];
    for await (const child of handle.values()) children.push(child);
    for (const child of children) await filesOfHandle(child, `${path}/${child.name}`, found);
  }

  async function filesOfEntry(entry, path, found) {
    if (entry.isFile) {
      try {
        found.push({ path, file: await new Promise((resolve, reject) => entry.file(resolve, reject)) });
      } catch (error) {
        found.push({ path, error });
      }
      return;
    }
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (batch.length === 0) break;
      for (const child of batch) await filesOfEntry(child, `${path}/${child.name}`, found);
    }
  }

  // A file dropped beside the zone would otherwise be opened by the browser in place of the page.
  for (const type of ['dragover', 'drop']) addEventListener(type, (event) => event.preventDefault());
  dropZone.addEventListener('dragover', () => dropZone.classList.add('dragging'));
  dropZone.addEventListener('dragleave', () => dropZone.classList.remove('dragging'));
  dropZone.addEventListener('drop', (event) => {
    dropZone.classList.remove('dragging');
    // Everything is asked of the items now: they are emptied when this handler returns.
    const items = [...event.dataTransfer.items].filter((item) => item.kind === 'file').map((item) => ({
      handle: item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : Promise.resolve(null),
      entry: item.webkitGetAsEntry ? item.webkitGetAsEntry() : null,
      file: item.getAsFile(),
    }));
    (async () => {
      for (const item of items) {
        const handle = await item.handle;
        const found = [];
        try {
          if (handle) await filesOfHandle(handle, handle.name, found);
          else if (item.entry?.isDirectory) await filesOfEntry(item.entry, item.entry.name, found);
          else if (item.file) found.push({ path: item.file.name, file: item.file });
        } catch (error) {
          found.push({ path: handle?.name ?? item.entry?.name ?? item.file?.name ?? '?', error });
        }
        found.sort((a, b) => a.path.localeCompare(b.path));
        for (const { path, file, error } of found) {
          if (file) addFile(file, path);
          else addUnreadable(path, error);
        }
      }
    })();
  });
})();
