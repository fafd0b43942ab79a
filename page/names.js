// The one rule that names a converted file, a path component at a time, for the single download,
// the zip's member and a file saved into a folder alike: what Windows or a browser would refuse
// or rewrite is replaced, each component stays within 255 bytes, and no two results of one
// conversion share a name, whatever their case.
'use strict';

const nameLimit = 255; // bytes of UTF-8, as most file systems count them
const utf8 = new TextEncoder();

// Windows refuses these as names whatever their extension; browsers drop leading dots.
const reservedOnWindows = /^(con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³])$/i;
// Windows gives these extensions to links and shell commands, which browsers rename.
const shellExtensions = /^\.(lnk|local|url|scf)$/i;

function byteLength(text) {
  return utf8.encode(text).length;
}

// The longest start of text, in whole characters, that fits in limit bytes.
function cutToBytes(text, limit) {
  let kept = '';
  for (const character of text) {
    if (byteLength(kept + character) > limit) break;
    kept += character;
  }
  return kept;
}

function safeComponent(component) {
  let safe = component
    .replace(/[<>:"/\\|?*\u0000-\u001f\u007f]/g, '_')
    .replace(/^\.+/, (dots) => '_'.repeat(dots.length))
    .replace(/[. ]+$/, (tail) => '_'.repeat(tail.length));
  if (safe === '') safe = '_';
  const dot = safe.indexOf('.');
  if (reservedOnWindows.test(dot < 0 ? safe : safe.slice(0, dot))) safe = `_${safe}`;
  return safe;
}

// Splits a safe name into the part that may be shortened and the part that must stay.
function stemAndEnding(name, marker) {
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return [name, marker];
  const extension = name.slice(dot);
  if (extension.toLowerCase() === '.866') return [name.slice(0, dot), '.1251'];
  if (shellExtensions.test(extension)) return [name, marker];
  return [name.slice(0, dot), marker + extension];
}

// report.txt gives report-1251.txt, report.866 gives report.1251, README gives README-1251;
// copy, when above 1, tells apart names that would otherwise be one.
function convertedComponent(name, copy = 1) {
  const marker = copy > 1 ? `-1251-${copy}` : '-1251';
  const [stem, ending] = stemAndEnding(safeComponent(name), marker);
  return safeComponent(cutToBytes(stem, nameLimit - byteLength(ending)) + ending);
}

// A folder keeps its name, made safe and short enough.
function folderComponent(name) {
  return cutToBytes(safeComponent(name), nameLimit);
}

// Gives each result of one conversion its name: folders kept, unique ignoring case.
class ResultNames {
  constructor() {
    this.taken = new Set();
  }

  // path: the file's relative path, its components joined by '/'.
  nameFor(path) {
    const components = path.split('/').filter((component) => component !== '');
    const file = components.pop() ?? '';
    const folders = components.map(folderComponent);
    for (let copy = 1; ; ++copy) {
      const named = [...folders, convertedComponent(file, copy)].join('/');
      if (this.taken.has(named.toLowerCase())) continue;
      this.taken.add(named.toLowerCase());
      return named;
    }
  }
}
