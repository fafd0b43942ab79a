// One file's line in the list: its name, progress, state, and at the end its result's link or
// where it was saved, its warning and its preview. Its words follow the page's language; it
// knows nothing of how the file is converted or kept.
function element(tag, className) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  return made;
}

// page: {list, language, show(element, text), announce(text)}, where a text is a function of the
// language's words.
export class FileRow {
  constructor(path, page) {
    this.path = path;
    this.page = page;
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
    page.list.append(this.item);
    this.renderLabels();
  }

  renderLabels() {
    const words = this.page.language.words;
    const label = { converting: words.progressConverting, finished: words.progressFinished,
                    stopped: words.progressStopped }[this.state];
    this.progress.setAttribute('aria-label', label(this.path));
    this.cancel.textContent = words.cancel;
    this.cancel.setAttribute('aria-label', words.cancelLabel(this.path));
  }

  say(text) {
    this.page.show(this.status, text);
  }

  note(text) {
    const note = element('p', 'note');
    this.page.show(note, text);
    this.item.insertBefore(note, this.cancel.nextSibling);
  }

  start(size) {
    this.progress.max = Math.max(size, 1);
  }

  advance(done) {
    this.progress.value = done;
  }

  fail(text) {
    this.item.classList.add('failed');
    this.state = 'stopped';
    this.renderLabels();
    this.say(text);
    this.cancel.remove();
    this.page.announce((words) => words.announceFailed(this.path, text(words)));
  }

  // status: the row's last words; warning, notice: texts, or null; address: where the link leads, or
  // null where the result was saved into a folder; preview: the result's first bytes.
  finish({ status, warning, notice, fileName, address, preview }) {
    const { show, language } = this.page;
    this.say(status);
    for (const [text, className] of [[warning, 'warning'], [notice, 'notice']]) {
      if (!text) continue;
      const paragraph = element('p', className);
      show(paragraph, text);
      this.item.append(paragraph);
    }
    this.item.classList.add('done');
    this.state = 'finished';
    this.progress.value = this.progress.max;
    this.renderLabels();
    this.cancel.remove();
    this.page.announce((words) => words.announceConverted(this.path));
    if (address) {
      const link = element('a', 'download');
      show(link, (words) => words.download(fileName));
      link.href = address;
      link.download = fileName;
      this.item.append(link);
    }
    if (preview && preview.length > 0) {
      const shown = element('pre', 'preview');
      shown.textContent = new TextDecoder('windows-1251').decode(preview);
      shown.tabIndex = 0; // so that a wide table can be scrolled from the keyboard
      this.item.append(shown);
      language.follow((words) => shown.setAttribute('aria-label', words.previewLabel(fileName)));
    }
  }
}
