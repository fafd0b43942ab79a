// Every word the page shows, in English.

// A limit of the page's, a whole number of MiB or GiB, as a size is written.
const roundSize = (bytes) => (bytes >= 2 ** 30 ? `${bytes / 2 ** 30} GB` : `${bytes / 2 ** 20} MB`);

export const englishWords = {
  title: 'cp866to1251: DOS Cyrillic files to Windows-1251',
  heading: 'DOS Cyrillic files to Windows-1251',
  intro: 'Converts text saved in the DOS Cyrillic code page (IBM 866) to Windows-1251, byte for ' +
    'byte, on this computer: the files are not uploaded anywhere, and the page works offline.',
  // This language's own name on the switch, and what the switch says to a screen reader.
  languageName: 'In English',
  languageLabel: 'Show the page in English',
  chooseFiles: 'Choose files',
  chooseFolder: 'Choose a folder',
  dropHint: 'or drop files or folders here.',
  saveIntoFolder: 'Save into a folder…',
  savingInto: (folder) => `Results are saved into the folder “${folder}”.`,
  resultsHeading: 'Converted files',
  downloadAll: 'Download all as a .zip',
  // more: files are still being added to the list, whose count is not yet known.
  downloadAllReady: (ready, total, more) => `Download all as a .zip (${ready} of ${total} ready` +
    `${more ? '; more files are still being listed' : ''})`,
  zipWhenReady: (ready, total, more) => `The .zip is made once all are converted (${ready} of ${total} ready` +
    `${more ? '; more files are still being listed' : ''})…`,
  makingZip: 'Making the .zip…',
  zipHolds: (inZip, total, kept) => `${inZip} of ${total} in the .zip${inZip < total ? `, ${total - inZip} failed` : ''}.` +
    (kept > 0 ? ` ${englishWords.keptFiles(kept)}` : ''),
  keptFiles: (kept) => `${kept === 1 ? '1 file' : `${kept} files`} kept as ${kept === 1 ? 'it was' : 'they were'}: not DOS text.`,
  zipNothing: 'No file was converted, so there is no .zip to make.',
  savedAll: (name) => `Saved all as ${name}.`,
  zipFailed: 'The .zip could not be made. Download the files one by one instead.',
  zipFull: 'The .zip could not be made: the disk or the browser’s quota is full. Download the files one by one instead.',
  // Saving into a folder, the files themselves are there already.
  zipFailedInFolder: 'The .zip could not be saved. Each converted file is saved in the folder all the same.',
  zipFullInFolder: 'The .zip could not be saved: the disk is full. Each converted file is saved in the folder all the same.',
  cannotRun: 'This browser cannot run the converter.',
  updateReady: 'A new version is ready: reload to use it',
  reload: 'Reload',
  waiting: (size) => `Waiting, ${size}`,
  converting: 'Converting',
  converted: (size) => `Converted, ${size}`,
  convertedEmpty: 'Converted: the file is empty, and so is the result.',
  saved: (name, size) => `Saved as ${name}, ${size}`,
  cancelled: 'Cancelled.',
  // Each failure a file can meet, in the page's own words: the browser's go to the console.
  failures: {
    cannotRun: 'Could not convert: this browser cannot run the converter.',
    unexpected: 'Could not convert the file: the page met an error of its own.',
    gone: 'Could not read the file: it was deleted or moved after it was chosen.',
    unreadable: 'Could not read the file: it changed after it was chosen, or the browser may not read it.',
    full: 'Could not keep the result: the disk or the browser’s quota is full.',
    notKept: 'Could not keep the result: this browser did not keep it.',
    stopped: 'Could not keep the result: the browser stopped the page’s writer in the background.',
    // An archive's, and its members'.
    checksum: 'Damaged: its checksum does not match.',
    cut: 'The archive ends before this file.',
    damagedData: 'Damaged: its packed bytes cannot be unpacked.',
    inflated: 'Refused: it unpacks to more than the archive says, as zip bombs do; stopped at the size given.',
    overlap: 'Refused: its data overlaps another file’s or the archive’s table of contents, as zip bombs are built.',
    encrypted: 'Encrypted: the page cannot read it without its password.',
    earlyMethod: (method) => `Compressed with ${method}, an early PKZIP method the page cannot read.`,
    method: (method) => `Compressed with ${method}, a method the page cannot read.`,
    damagedHeader: 'Damaged: its header in the archive cannot be read.',
    damagedArchive: (/** @type {string} */ kind) => {
      if (kind === 'zip') return 'A damaged ZIP archive: neither its table of contents nor any file’s header can be read.';
      if (kind === 'arj') return 'A damaged ARJ archive: none of its headers can be read.';
      return /** @type {string} */ (`${englishWords.whatItIs[kind]}, damaged: 7-Zip, which the page reads it with, ` +
        'cannot open it.');
    },
    readerMissing: 'Could not load the page’s reader of RAR, LZH, CAB and 7z archives, archive_reader.js beside ' +
      'the page: copy the whole page again, or unpack the archive with 7-Zip and choose the folder.',
    readerFailed: 'The page’s reader of RAR, LZH, CAB and 7z archives stopped in this browser: unpack the archive ' +
      'with 7-Zip and choose the folder.',
    tooLargeForReader: (limit) => `Larger than the ${roundSize(limit)} the page unpacks from one RAR, LZH, ` +
      'CAB or 7z archive: unpack it with 7-Zip and choose the folder.',
    tooLargeInPage: (limit) => `This browser starts no worker for the page here, and an archive of more than ` +
      `${roundSize(limit)} would hold the page still while it is unpacked: open the page from a web server, ` +
      'or unpack it with 7-Zip and choose the folder.',
    missingVolumes: (names) => `An archive on several floppies, without ${names.join(', ')} among the files chosen: ` +
      'choose all its volumes together.',
    splitPart: (part) => `Part ${part} of an archive split across floppies: join its parts first.`,
  },
  // A file that is an archive of a kind the page does not read.
  otherArchive: (kind) => {
    if (kind === 'split-zip') return englishWords.failures.splitPart(1);
    const how = kind === 'zoo' || kind === 'ha' ? 'the archiver that made it' : '7-Zip';
    return `${englishWords.whatItIs[kind]}: the page reads ZIP, ARJ, RAR, LZH, CAB and 7z archives; unpack it with ` +
      `${how} and choose the folder.`;
  },
  // What a file kept as it was is, at the start of its row.
  whatItIs: {
    'windows-1251': 'Already Windows-1251', 'koi8-r': 'KOI8-R text', 'iso-8859-5': 'ISO 8859-5 text',
    'utf-8': 'Already UTF-8', binary: 'Not text', 'office-old': 'A Word or Excel document', word: 'A Word document',
    excel: 'An Excel workbook', powerpoint: 'A PowerPoint presentation', 'zip-format': 'A document built on ZIP',
    pdf: 'A PDF document', image: 'A picture', program: 'A program', zip: 'A ZIP archive', arj: 'An ARJ archive',
    rar: 'A RAR archive', lzh: 'An LZH (LHA) archive', '7z': 'A 7z archive', cab: 'A CAB archive', zoo: 'A ZOO archive',
    ha: 'An HA archive', gzip: 'A gzip file', tar: 'A tar archive', 'split-zip': 'Part of a split archive',
  },
  keptAsItWas: (what, size) => `${what}: kept as it was, ${size}`,
  savedAsItWas: (what, name, size) => `${what}: saved as it was, as ${name}, ${size}`,
  // Why a file was kept as it was, and what to do.
  notDosText: (kind) => {
    if (englishWords.warnings[kind]) return englishWords.warnings[kind];
    if (['office-old', 'word', 'excel', 'powerpoint', 'zip-format', 'pdf', 'image', 'program'].includes(kind)) {
      return 'A file of its own format, not text: converting would break it. Open it with its own program.';
    }
    return englishWords.otherArchive(kind);
  },
  laterPart: (kind, from) => `From about ${from} on, this looks like ${englishWords.codePageNames[kind]} text: that ` +
    'part is not DOS text.',
  codePageNames: { 'windows-1251': 'Windows-1251', 'koi8-r': 'KOI8-R', 'iso-8859-5': 'ISO 8859-5', 'utf-8': 'UTF-8' },
  convertAnyway: 'Convert anyway',
  archiveOpened: (kind, count, folder, volumes = 1) => {
    const what = `${englishWords.whatItIs[kind]}${volumes > 1 ? ` of ${volumes} volumes` : ''}`;
    return count === 0 ? `${what} with no files in it.`
      : `${what}: ${count === 1 ? 'its file is' : `its ${count} files are`} in the list, under ${folder}/.`;
  },
  recovered: (name, count, cut) => (cut ? `${name} is cut short, its table of contents lost with its end: ` :
    `${name} has lost its table of contents: `) + `${count === 1 ? '1 file' : `${count} files`} recovered ` +
    `${cut ? 'whole ' : ''}from their own headers.`,
  passedDamage: (name, count) => `${name} has damaged headers: searched past them, as arj itself does, ` +
    `${count === 0 ? 'no more files were found' : count === 1 ? '1 more file was found' : `${count} more files were found`}.`,
  alreadyListed: (count) => `${count === 1 ? '1 file was' : `${count} files were`} already in the list: not added again.`,
  renamed: (name) => `Its name in the archive, “${name}”, would lead out of the archive’s folder or holds a ` +
    'control character: it was changed.',
  before1980: (time) => `Dated ${new Date(time).toLocaleDateString('en-GB', { dateStyle: 'long' })}, before 1980: ` +
    'in the .zip its DOS date says 1980-01-01, and its extended time keeps the true one.',
  downloadArchive: 'Download its files, converted, as a .zip',
  zipInside: 'A ZIP archive inside: kept as it is; choose it on its own to convert its files.',
  noRoom: (size, room) => `Could not start: the result needs ${size}, and the browser leaves this page ${room}.`,
  // After a result that could not be kept, what may help where the page is.
  advice: {
    folder: 'Choose “Save into a folder”, which keeps results in a folder of yours.',
    normalWindow: 'If this is a private window, open the page in a normal one: a private window keeps ' +
      'results in memory, with little room.',
    webServer: 'Opened from a web server rather than from a folder, the page keeps results on disk.',
    smaller: 'Or convert smaller files.',
  },
  largeInMemory: 'This file is large, and this browser keeps results in memory when the page is opened ' +
    'from a folder. If it fails, choose “Save into a folder” or open the page from a web server.',
  clear: 'Clear the list',
  // The summary over the list: how many files in all, then each count that is not 0 (warning and
  // notice: of those converted), each a button; of one file alone, what it is.
  summaryStart: (total) => `${total} files: `,
  summaryParts: {
    converted: (count) => `${count} converted`,
    warning: (count) => `${count} of them with a warning`,
    notice: (count) => `${count} of them with a notice`,
    kept: (count) => englishWords.keptFiles(count).slice(0, -1),
    failed: (count) => `${count} failed`,
    waiting: (count) => `${count} waiting`,
  },
  oneFile: {
    converted: 'The file is converted', kept: 'The file is kept as it was: not DOS text',
    failed: 'The file could not be converted',
    waiting: 'The file is waiting', warning: 'with a warning', notice: 'with a notice',
  },
  // Between the counts, and before the warnings and notices of those converted.
  partSeparator: '; ',
  ofThemSeparator: ', ',
  // After the summary when it is announced, as a sentence.
  sentenceEnd: '.',
  marks: { warning: 'Warning', notice: 'Notice' },
  details: 'Details',
  showPreview: 'Show the start of the result',
  cancel: 'Cancel',
  cancelLabel: (name) => `Cancel ${name}`,
  progressConverting: (name) => `Converting ${name}`,
  progressFinished: (name) => `${name} is finished`,
  progressStopped: (name) => `${name} stopped`,
  download: (name) => `Download ${name}`,
  previewLabel: (name) => `Start of ${name}`,
  announceFailed: (name, why) => `${name}: ${why}`,
  // A notice, not a warning: the table blanks these in every file, as it should.
  blanked: (found, noBreakSpace) => `Became blanks: ${found
    .map(([character, count]) => `${character ?? noBreakSpace} × ${count}`).join(', ')}.`,
  noBreakSpace: 'the no-break space',
  // A text kept as it was: what it looks like, and what to do.
  warnings: {
    'windows-1251': 'This looks like text already in Windows-1251: most likely it was converted before. Use the ' +
      'original DOS file; this one needs no converting.',
    'koi8-r': 'This looks like KOI8-R text, not DOS text. Convert it with a converter from KOI8-R: this page ' +
      'converts only from DOS.',
    'iso-8859-5': 'This looks like ISO 8859-5 text, not DOS text. Convert it with a converter from ISO 8859-5: ' +
      'this page converts only from DOS.',
    'utf-8': 'This is UTF-8 text, not DOS text: it is readable as it is, in Windows too.',
    binary: 'This is not text (it holds zero bytes): converting would break it.',
  },
  sizes: { bytes: (count) => (count === 1 ? '1 byte' : `${count} bytes`), KB: 'KB', MB: 'MB', GB: 'GB' },
  // The footer's link to the guide (guide.md, beside the page).
  guide: 'Guide',
  // The footer's link to the licences of the page and of 7-Zip (licenses.txt, beside the page).
  licences: 'MIT, 7-Zip: LGPL',
  mappingHeading: 'What changes',
  mappingLetters: 'Letters А–Я, а–я, Ё and ё move to their Windows-1251 places.',
  mappingBoxes: 'Box-drawing lines become | and _, so a table keeps its columns; corners, shades and ' +
    'blocks become blanks.',
  mappingSymbols: 'Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and the no-break space (0xF2–0xFF) become blanks.',
  mappingRest: 'ASCII, line ends (CR LF stays CR LF) and every other byte stay as they are.',
  naming: 'A converted file keeps its name with -1251 before the extension (report.txt gives ' +
    'report-1251.txt); a name ending in .866 ends in .1251 instead. Characters Windows does not allow ' +
    'in a name become _. The .zip keeps the folders and each file’s date; a single download carries ' +
    'its folders in its name (Folder 1_LETTER4-1251.TXT) and is dated the moment it is saved.',
};

// What every language's words file holds: each of these keys, as English has it.
/** @typedef {typeof englishWords} Words */
