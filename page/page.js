// The page: each chosen or dropped file is read a slice at a time, translated by the module and
// kept as a download link of its own, with a preview and a progress bar.
'use strict';

(function () {
  var previewLength = 4096;
  // Each read from the disk is a round trip through the browser; larger ones cost less each.
  var sliceSize = 8 << 20;
  var translationReady = loadTranslation(translationModules);
  var chooser = document.getElementById('files');
  var dropZone = document.getElementById('drop-zone');
  var results = document.getElementById('results');
  var pageMessage = document.getElementById('page-message');
  var downloadAllLine = document.getElementById('download-all-line');
  var downloadAll = document.getElementById('download-all');
  var converted = []; // {name, blob}, in the order the files finished
  var allAsZip = null;
  // One file at a time: the slices of one are in memory, not of all.
  var queue = Promise.resolve();

  translationReady.catch(function (error) {
    showPageMessage('This browser cannot run the converter: ' + describe(error));
  });

  function showPageMessage(text) {
    pageMessage.textContent = text;
    pageMessage.hidden = false;
  }

  function describe(error) {
    return (error && (error.message || error.name)) || String(error);
  }

  // report.txt gives report-1251.txt, report.866 gives report.1251, README gives README-1251.
  function convertedName(name) {
    var dot = name.lastIndexOf('.');
    if (dot <= 0) return name + '-1251';
    var base = name.slice(0, dot);
    var extension = name.slice(dot);
    return extension === '.866' ? base + '.1251' : base + '-1251' + extension;
  }

  function sizeText(size) {
    return size === 1 ? '1 byte' : size + ' bytes';
  }

  function element(tag, className, text) {
    var made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  function addRow(name) {
    var row = { item: element('li', 'result'), cancelled: false };
    row.item.appendChild(element('span', 'file-name', name));
    row.progress = element('progress');
    row.progress.max = 1;
    row.progress.value = 0;
    row.progress.setAttribute('aria-label', 'Converting ' + name);
    row.item.appendChild(row.progress);
    row.status = element('span', 'status', 'Waiting');
    row.item.appendChild(row.status);
    row.cancel = element('button', 'cancel', 'Cancel');
    row.cancel.type = 'button';
    row.cancel.setAttribute('aria-label', 'Cancel ' + name);
    row.cancel.addEventListener('click', function () {
      row.cancelled = true;
      row.cancel.disabled = true;
    });
    row.item.appendChild(row.cancel);
    results.appendChild(row.item);
    return row;
  }

  function fail(row, text) {
    row.item.classList.add('failed');
    row.status.textContent = text;
    row.cancel.remove();
  }

  function readSlice(file, offset) {
    var reading = file.slice(offset, offset + sliceSize).arrayBuffer().then(function (buffer) {
      return new Uint8Array(buffer);
    });
    reading.catch(function () {}); // a read left behind by a cancel may fail unheard
    return reading;
  }

  function addFile(file) {
    var row = addRow(file.name);
    // Taken now, the size is the file's as chosen; a read finds out if it changes meanwhile.
    row.status.textContent = 'Waiting, ' + sizeText(file.size);
    queue = queue.then(function () {
      return convert(file, row);
    });
  }

  function addFolder(name) {
    var row = addRow(name);
    row.progress.remove();
    fail(row, 'Is a folder: choose or drop the files inside it.');
  }

  async function convert(file, row) {
    var translation;
    try {
      translation = await translationReady;
    } catch (error) {
      fail(row, 'Not converted: the converter cannot run in this browser.');
      return;
    }
    row.status.textContent = 'Converting';
    row.progress.max = Math.max(file.size, 1);
    // The next slice is read while this one is translated: of the input, only those two are
    // held at a time.
    var pieces = [];
    var first = null;
    var reading = file.size > 0 ? readSlice(file, 0) : null;
    for (var offset = 0; offset < file.size; offset += sliceSize) {
      var slice;
      try {
        slice = await reading;
      } catch (error) {
        fail(row, 'Could not be read: ' + describe(error));
        return;
      }
      if (row.cancelled) {
        fail(row, 'Cancelled.');
        return;
      }
      if (offset + sliceSize < file.size) reading = readSlice(file, offset + sliceSize);
      // The slice goes through the module's block, and comes back out, a block at a time.
      for (var start = 0; start < slice.length; start += translation.blockSize) {
        var count = Math.min(translation.blockSize, slice.length - start);
        var block = translation.block();
        block.set(slice.subarray(start, start + count));
        translation.translate(0, count);
        slice.set(block.subarray(0, count), start);
      }
      if (!first) first = slice.slice(0, previewLength);
      pieces.push(slice);
      row.progress.value = offset + slice.length;
    }
    row.progress.value = row.progress.max;
    finish(file, row, new Blob(pieces, { type: 'text/plain' }), first);
  }

  function finish(file, row, blob, first) {
    var name = convertedName(file.name);
    row.cancel.remove();
    row.item.classList.add('done');
    row.status.textContent = 'Converted, ' + sizeText(blob.size);
    var link = element('a', 'download', 'Download ' + name);
    link.href = URL.createObjectURL(blob);
    link.download = name;
    row.item.appendChild(link);
    if (first && first.length > 0) {
      var preview = element('pre', 'preview');
      preview.textContent = new TextDecoder('windows-1251').decode(first);
      preview.setAttribute('aria-label', 'Start of ' + name);
      preview.tabIndex = 0; // so that a wide table can be scrolled from the keyboard
      row.item.appendChild(preview);
    }
    converted.push({ name: name, blob: blob });
    if (allAsZip) URL.revokeObjectURL(allAsZip);
    allAsZip = null;
    downloadAllLine.hidden = converted.length < 2;
  }

  // The zip is written when asked for, from the converted files as they stand.
  downloadAll.addEventListener('click', async function (event) {
    if (allAsZip) return; // the link already points at it
    event.preventDefault();
    var zip = await makeZip(converted);
    allAsZip = URL.createObjectURL(zip);
    downloadAll.href = allAsZip;
    downloadAll.click();
  });

  chooser.addEventListener('change', function () {
    Array.prototype.forEach.call(chooser.files, addFile);
    chooser.value = '';
  });

  // A file dropped beside the zone would otherwise be opened by the browser in place of the page.
  ['dragover', 'drop'].forEach(function (type) {
    window.addEventListener(type, function (event) {
      event.preventDefault();
    });
  });
  dropZone.addEventListener('dragover', function () {
    dropZone.classList.add('dragging');
  });
  dropZone.addEventListener('dragleave', function () {
    dropZone.classList.remove('dragging');
  });
  dropZone.addEventListener('drop', function (event) {
    dropZone.classList.remove('dragging');
    var items = event.dataTransfer.items;
    for (var i = 0; items && i < items.length; ++i) {
      if (items[i].kind !== 'file') continue;
      var entry = items[i].webkitGetAsEntry ? items[i].webkitGetAsEntry() : null;
      var file = items[i].getAsFile();
      if (entry && entry.isDirectory) addFolder(entry.name);
      else if (file) addFile(file);
    }
  });
})();
