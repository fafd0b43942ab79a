// The one rule that names a converted file, a path component at a time, for the zip's member, a
// file saved into a folder and the single download alike: what Windows or a browser would refuse
// or rewrite is replaced, each component stays within 250 bytes, and no two results of one
// conversion share a name, whatever their case. A single download has no folders: its name
// carries its folders' names before its own, joined by _.

// Bytes of UTF-8: file systems take 255, but Firefox cuts a download's name to 250.
const nameLimit = 250;

// Windows refuses these as names whatever their extension; browsers drop leading dots.
const reservedOnWindows = /^(con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³])$/i;
// Windows and Linux desktops give these extensions to links and shell commands, which browsers
// rename.
const shellExtensions = /^\.(lnk|local|url|scf|desktop)$/i;

// As TextEncoder counts them (a lone surrogate as the three bytes of U+FFFD), without making the
// bytes: ten thousand names are measured at once.
function byteLength(text) {
  let length = 0;
  for (const character of text) {
    const code = character.codePointAt(0);
    length += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  }
  return length;
}

// The longest start of text, in whole characters, that fits in limit bytes.
function cutToBytes(text, limit) {
  // Nearly every name fits; thousands of them are named at once.
  if (byteLength(text) <= limit) return text;
  let kept = '';
  for (const character of text) {
    if (byteLength(kept + character) > limit) break;
    kept += character;
  }
  return kept;
}

function withoutRefusedCharacters(component) {
  const safe = component
    .replace(/[<>:"/\\|?*%\u0000-\u001f\u007f]/g, '_') // Firefox takes % for an escape
    .replace(/ {2,}/g, ' ') // Firefox makes one blank of several
    .replace(/^[. ]+/, (start) => '_'.repeat(start.length))
    .replace(/[. ]+$/, (tail) => '_'.repeat(tail.length));
  return safe === '' ? '_' : safe;
}

function withoutReservedName(component) {
  const dot = component.indexOf('.');
  return reservedOnWindows.test(dot < 0 ? component : component.slice(0, dot)) ? `_${component}` : component;
}

// Splits a safe name into the part that may be shortened and the part that must stay. copy,
// when above 1, tells apart names that would otherwise be one. A file kept as it was keeps its
// name, but for that copy's number.
function stemAndEnding(name, copy, converted) {
  const number = copy > 1 ? `-${copy}` : '';
  const dot = name.lastIndexOf('.');
  const extension = dot > 0 ? name.slice(dot) : '';
  if (!converted) {
    if (shellExtensions.test(extension)) return [name, `${number}_`];
    return extension === '' ? [name, number] : [name.slice(0, dot), number + extension];
  }
  if (extension.toLowerCase() === '.866') return [name.slice(0, dot), `${number}.1251`];
  if (extension === '' || shellExtensions.test(extension)) return [name, `-1251${number}`];
  return [name.slice(0, dot), `-1251${number}${extension}`];
}

// report.txt gives report-1251.txt, report.866 gives report.1251, README gives README-1251.
function convertedComponent(name, copy = 1, converted = true) {
  const [stem, ending] = stemAndEnding(withoutRefusedCharacters(name), copy, converted);
  // One byte is kept for the mark a reserved name takes.
  return withoutReservedName(cutToBytes(stem, nameLimit - 1 - byteLength(ending)) + ending);
}

// A folder keeps its name, made safe and short enough.
function folderComponent(name) {
  return withoutReservedName(cutToBytes(withoutRefusedCharacters(name), nameLimit - 1));
}

// A download's one name: its folders' names, then its own, each joined by _; the folders' part
// shortened from its end where the whole would pass the limit.
function downloadComponent(folders, file) {
  if (folders.length === 0) return file;
  return `${cutToBytes(folders.join('_'), nameLimit - 1 - byteLength(file))}_${file}`;
}

// Gives each result of one conversion its names: folders kept, and the download's, each unique
// ignoring case.
export class ResultNames {
  // A single download's name, lowercased: two paths alike but for their case give download
  // names alike but for their case, so this one set keeps both unique.
  constructor() {
    this.taken = new Set();
  }

  // path: the file's relative path, its components joined by '/'. isTaken(name), which may be
  // async, tells a name that is in use elsewhere (a file already in the folder saved into);
  // converted: false for a file kept as it was. Gives {name, downloadName}.
  /** @param {string} path @param {(name: string) => boolean | Promise<boolean>} [isTaken] @param {boolean} [converted] */
  async namesFor(path, isTaken = () => false, converted = true) {
    const components = path.split('/').filter((component) => component !== '');
    const file = components.pop() ?? '';
    const folders = components.map(folderComponent);
    for (let copy = 1; ; ++copy) {
      const component = convertedComponent(file, copy, converted);
      const name = [...folders, component].join('/');
      const downloadName = downloadComponent(folders, component);
      if (this.taken.has(downloadName.toLowerCase()) || await isTaken(name)) continue;
      this.taken.add(downloadName.toLowerCase());
      return { name, downloadName };
    }
  }
}
