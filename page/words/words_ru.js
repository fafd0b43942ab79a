// Every word the page shows, in Russian.


// 1, 21, 101 файл; 2-4, 22-24 файла; 5-20, 25-30, 111-114 файлов.
function plural(count, one, few, many) {
  const tens = count % 100;
  const units = count % 10;
  if (units === 1 && tens !== 11) return one;
  if (units >= 2 && units <= 4 && !(tens >= 12 && tens <= 14)) return few;
  return many;
}

// 1 файл, 2 файла, 5 файлов.
const files = (count) => `${count} ${plural(count, 'файл', 'файла', 'файлов')}`;

// A limit of the page's, a whole number of MiB or GiB, as a size is written.
const roundSize = (bytes) => (bytes >= 2 ** 30 ? `${bytes / 2 ** 30} ГБ` : `${bytes / 2 ** 20} МБ`);

/** @type {import('./words_en.js').Words} */
export const russianWords = {
  title: 'cp866to1251: перекодировка файлов DOS в Windows-1251',
  heading: 'Перекодировка файлов DOS в Windows-1251',
  intro: 'Страница перекодирует текст из кодировки DOS (CP866) в Windows-1251 побайтно: каждый байт ' +
    'заменяется одним байтом, и размер файла не меняется. Всё происходит на этом компьютере: файлы ' +
    'никуда не отправляются, и страница работает без сети.',
  // This language's own name on the switch, and what the switch says to a screen reader.
  languageName: 'По-русски',
  languageLabel: 'Показать страницу по-русски',
  chooseFiles: 'Выбрать файлы',
  chooseFolder: 'Выбрать папку',
  dropHint: 'или перетащите сюда файлы или папки.',
  saveIntoFolder: 'Сохранять в папку…',
  savingInto: (folder) => `Результаты сохраняются в папку «${folder}».`,
  resultsHeading: 'Перекодированные файлы',
  downloadAll: 'Скачать всё архивом ZIP',
  // more: files are still being added to the list, whose count is not yet known.
  downloadAllReady: (ready, total, more) => `Скачать всё архивом ZIP (готово ${ready} из ${total}` +
    `${more ? '; в список добавляются ещё файлы' : ''})`,
  zipWhenReady: (ready, total, more) => `Архив ZIP будет собран, когда перекодируются все файлы (готово ${ready} из ${total}` +
    `${more ? '; в список добавляются ещё файлы' : ''})…`,
  makingZip: 'Архив ZIP собирается…',
  zipHolds: (inZip, total, kept) => `В архиве ${inZip} из ${total} ${plural(total, 'файла', 'файлов', 'файлов')}` +
    `${inZip < total ? `; не удалось перекодировать ${files(total - inZip)}` : ''}.` +
    `${kept > 0 ? ` ${russianWords.keptFiles(kept)}` : ''}`,
  keptFiles: (kept) => `${files(kept)} ${plural(kept, 'оставлен', 'оставлены', 'оставлены')} как есть: это не текст DOS.`,
  zipNothing: 'Ни один файл не перекодирован, и собирать архив не из чего.',
  savedAll: (name) => `Всё сохранено в архив ${name}.`,
  zipFailed: 'Не удалось собрать архив ZIP. Скачайте файлы по одному.',
  zipFull: 'Не удалось собрать архив ZIP. Не хватает места: диск заполнен или исчерпана квота браузера. ' +
    'Скачайте файлы по одному.',
  zipFailedInFolder: 'Не удалось сохранить архив ZIP. Перекодированные файлы при этом уже сохранены в папке.',
  zipFullInFolder: 'Не удалось сохранить архив ZIP: диск заполнен. Перекодированные файлы при этом уже сохранены в папке.',
  cannotRun: 'Этот браузер не может выполнить перекодировку.',
  updateReady: 'Готова новая версия страницы: она откроется после перезагрузки',
  reload: 'Перезагрузить',
  waiting: (size) => `В очереди, ${size}`,
  converting: 'Перекодируется…',
  converted: (size) => `Готово, ${size}`,
  convertedEmpty: 'Готово: файл пуст, и результат тоже пуст.',
  saved: (name, size) => `Сохранено как ${name}, ${size}`,
  cancelled: 'Отменено.',
  // Each failure a file can meet, in the page's own words: the browser's go to the console.
  failures: {
    cannotRun: 'Не удалось перекодировать файл: этот браузер не может выполнить перекодировку.',
    unexpected: 'Не удалось перекодировать файл: в самой странице произошла ошибка.',
    gone: 'Не удалось прочитать файл: файл удалён или перемещён после того, как его выбрали.',
    unreadable: 'Не удалось прочитать файл: он изменился после того, как его выбрали, или браузер не даёт его читать.',
    full: 'Не удалось сохранить результат. Не хватает места: диск заполнен или исчерпана квота браузера.',
    notKept: 'Не удалось сохранить результат: браузер его не сохранил.',
    stopped: 'Не удалось сохранить результат: браузер прервал запись результата.',
    // An archive's, and its members'.
    checksum: 'Файл повреждён: контрольная сумма не совпадает.',
    cut: 'Архив обрывается раньше, чем кончается этот файл.',
    damagedData: 'Файл повреждён: сжатые данные не распаковываются.',
    inflated: 'Файл не прочитан: распакованный, он больше, чем указано в архиве, — так ведут себя zip-бомбы; ' +
      'чтение остановлено на указанном размере.',
    overlap: 'Файл не прочитан: его данные налагаются на другой файл или на оглавление архива — так устроены zip-бомбы.',
    encrypted: 'Файл зашифрован: без пароля страница не может его прочитать.',
    earlyMethod: (method) => `Файл сжат методом ${method} — это один из ранних методов PKZIP, страница его не читает.`,
    method: (method) => `Файл сжат методом ${method}, а этот метод страница не читает.`,
    damagedHeader: 'Файл повреждён: его заголовок в архиве не читается.',
    damagedArchive: (kind) => {
      if (kind === 'zip') return 'Архив ZIP повреждён: не читаются ни оглавление, ни заголовки файлов.';
      if (kind === 'arj') return 'Архив ARJ повреждён: не читается ни один его заголовок.';
      return `${russianWords.whatItIs[kind]} повреждён: программа 7-Zip, которой страница его читает, не может его открыть.`;
    },
    readerMissing: 'Не удалось загрузить модуль чтения архивов RAR, LZH, CAB и 7z — файл archive_reader.js рядом ' +
      'со страницей. Скопируйте страницу заново целиком или распакуйте архив программой 7-Zip и выберите папку.',
    readerFailed: 'Модуль чтения архивов RAR, LZH, CAB и 7z остановился в этом браузере. Распакуйте архив программой ' +
      '7-Zip и выберите папку.',
    tooLargeForReader: (limit) => `Архив больше ${roundSize(limit)}, а из архивов RAR, LZH, CAB и 7z страница ` +
      'распаковывает не больше. Распакуйте его программой 7-Zip и выберите папку.',
    tooLargeInPage: (limit) => 'Здесь этот браузер не запускает для страницы фоновый процесс, а архив больше ' +
      `${roundSize(limit)} пришлось бы распаковывать в самой странице, и она бы замерла. Откройте страницу ` +
      'с веб-сервера или распакуйте архив программой 7-Zip и выберите папку.',
    missingVolumes: (names) => `Архив записан на несколько дискет, а ${plural(names.length, 'тома', 'томов', 'томов')} ` +
      `${names.join(', ')} среди выбранных файлов нет: выберите все его тома вместе.`,
    splitPart: (part) => `Это часть ${part} архива, разбитого на несколько дискет: сначала соедините части.`,
  },
  // A file that is an archive of a kind the page does not read.
  otherArchive: (kind) => {
    if (kind === 'split-zip') return russianWords.failures.splitPart(1);
    const how = kind === 'zoo' || kind === 'ha' ? 'тем архиватором, которым он создан,' : 'программой 7-Zip';
    return `${russianWords.whatItIs[kind]}: страница читает только архивы ZIP, ARJ, RAR, LZH, CAB и 7z. Распакуйте его ${how} ` +
      'и выберите получившуюся папку.';
  },
  // What a file kept as it was is, at the start of its row.
  whatItIs: {
    'windows-1251': 'Уже в Windows-1251', 'koi8-r': 'Текст в KOI8-R', 'iso-8859-5': 'Текст в ISO 8859-5',
    'utf-8': 'Уже в UTF-8', binary: 'Это не текст', 'office-old': 'Документ Word или Excel', word: 'Документ Word',
    excel: 'Книга Excel', powerpoint: 'Презентация PowerPoint', 'zip-format': 'Документ в формате на основе ZIP',
    pdf: 'Документ PDF', image: 'Изображение', program: 'Программа', zip: 'Архив ZIP', arj: 'Архив ARJ',
    rar: 'Архив RAR', lzh: 'Архив LZH (LHA)', '7z': 'Архив 7z', cab: 'Архив CAB', zoo: 'Архив ZOO', ha: 'Архив HA',
    gzip: 'Файл gzip', tar: 'Архив tar', 'split-zip': 'Часть разбитого архива',
  },
  keptAsItWas: (what, size) => `${what}: файл оставлен как есть, ${size}`,
  savedAsItWas: (what, name, size) => `${what}: файл сохранён как есть под именем ${name}, ${size}`,
  // Why a file was kept as it was, and what to do.
  notDosText: (kind) => {
    if (russianWords.warnings[kind]) return russianWords.warnings[kind];
    if (['office-old', 'word', 'excel', 'powerpoint', 'zip-format', 'pdf', 'image', 'program'].includes(kind)) {
      return 'Это файл своего формата, а не текст: перекодировка его испортит. Откройте его той программой, в которой он сделан.';
    }
    return russianWords.otherArchive(kind);
  },
  laterPart: (kind, from) => `Примерно с отметки ${from} файл похож на текст в ${russianWords.codePageNames[kind]}: ` +
    'эта часть — не текст DOS.',
  codePageNames: { 'windows-1251': 'Windows-1251', 'koi8-r': 'KOI8-R', 'iso-8859-5': 'ISO 8859-5', 'utf-8': 'UTF-8' },
  convertAnyway: 'Всё равно перекодировать',
  archiveOpened: (kind, count, folder, volumes = 1) => {
    const inVolumes = volumes > 1 ? ` из ${volumes} ${plural(volumes, 'тома', 'томов', 'томов')}` : '';
    const what = `${russianWords.whatItIs[kind]}${inVolumes}`;
    return count === 0 ? `${what}, файлов в нём нет.`
      : `${what}: ${count} ${plural(count, 'файл', 'файла', 'файлов')} из него — в списке, в папке ${folder}/.`;
  },
  recovered: (name, count, cut) => (cut
    ? `Архив ${name} обрывается, его оглавление утрачено вместе с концом: целиком ` +
      `${plural(count, 'восстановлен', 'восстановлены', 'восстановлено')} ${count} ${plural(count, 'файл', 'файла', 'файлов')}`
    : `У архива ${name} утрачено оглавление: ${count} ` +
      `${plural(count, 'файл восстановлен', 'файла восстановлены', 'файлов восстановлено')}`) + ' по их собственным заголовкам.',
  passedDamage: (name, count) => `В архиве ${name} повреждены заголовки. Поиск за ними, как это делает сам arj, ` +
    `${count === 0 ? 'больше файлов не нашёл' : `нашёл ещё ${count} ${plural(count, 'файл', 'файла', 'файлов')}`}.`,
  alreadyListed: (count) => `${count} ${plural(count, 'файл уже был', 'файла уже были', 'файлов уже были')} в списке: ` +
    `${plural(count, 'повторно не добавлен', 'повторно не добавлены', 'повторно не добавлены')}.`,
  renamed: (name) => `В архиве файл называется «${name}»: такое имя ведёт за пределы папки архива или содержит ` +
    'управляющий символ, поэтому оно изменено.',
  before1980: (time) => `Файл датирован ${new Date(time).toLocaleDateString('ru-RU', { dateStyle: 'long' })}, ` +
    'раньше 1980 года. ' +
    'В поле даты DOS архива ZIP записано 1980-01-01, а настоящая дата сохранена в расширенной метке времени.',
  downloadArchive: 'Скачать его перекодированные файлы архивом ZIP',
  zipInside: 'Внутри архива — архив ZIP: он сохранён как есть. Чтобы перекодировать его файлы, выберите его отдельно.',
  noRoom: (size, room) => `Перекодировка не начата: результату нужно ${size}, а браузер может выделить этой странице ` +
    `только ${room}.`,
  advice: {
    folder: 'Выберите «Сохранять в папку…»: результаты будут записываться в вашу папку.',
    normalWindow: 'Если это окно в режиме инкогнито (приватное), откройте страницу в обычном окне: ' +
      'приватное окно держит результаты в памяти, и места там мало.',
    webServer: 'Если открыть страницу с веб-сервера, а не из папки, результаты будут записываться на диск.',
    smaller: 'Или перекодируйте файлы поменьше.',
  },
  largeInMemory: 'Файл большой, а этот браузер держит результаты в памяти, когда страница открыта из ' +
    'папки. Если места не хватит, выберите «Сохранять в папку…» или откройте страницу с веб-сервера.',
  clear: 'Очистить список',
  // The summary over the list: how many files in all, then each count that is not 0 (warning and
  // notice: of those converted), each a button; of one file alone, what it is.
  summaryStart: (total) => `${files(total)}: `,
  summaryParts: {
    converted: (count) => `${plural(count, 'перекодирован', 'перекодированы', 'перекодировано')} ${count}`,
    warning: (count) => `из них с предупреждением — ${count}`,
    notice: (count) => `из них с примечанием — ${count}`,
    kept: (count) => russianWords.keptFiles(count).slice(0, -1),
    failed: (count) => `${files(count)} не удалось перекодировать`,
    waiting: (count) => `${files(count)} ${plural(count, 'ждёт', 'ждут', 'ждут')} очереди`,
  },
  oneFile: {
    converted: 'Файл перекодирован', kept: 'Файл оставлен как есть: это не текст DOS', failed: 'Файл не удалось перекодировать',
    waiting: 'Файл ждёт очереди', warning: 'есть предупреждение', notice: 'есть примечание',
  },
  // Between the counts, and before the warnings and notices of those converted.
  partSeparator: '; ',
  ofThemSeparator: ', ',
  // After the summary when it is announced, as a sentence.
  sentenceEnd: '.',
  marks: { warning: 'Предупреждение', notice: 'Примечание' },
  details: 'Подробнее',
  showPreview: 'Показать начало файла',
  cancel: 'Отменить',
  cancelLabel: (name) => `Отменить перекодировку ${name}`,
  progressConverting: (name) => `${name} перекодируется`,
  progressFinished: (name) => `${name}: готово`,
  progressStopped: (name) => `${name}: остановлено`,
  download: (name) => `Скачать ${name}`,
  previewLabel: (name) => `Начало файла ${name}`,
  announceFailed: (name, why) => `${name}: ${why}`,
  // A notice, not a warning: the table blanks these in every file, as it should.
  blanked: (found, noBreakSpace) => `Заменены пробелами: ${found
    .map(([character, count]) => `${character ?? noBreakSpace}\u00a0—\u00a0${count}`).join(', ')}.`,
  noBreakSpace: 'неразрывный пробел',
  // A text kept as it was: what it looks like, and what to do.
  warnings: {
    'windows-1251': 'Похоже, это текст уже в Windows-1251: скорее всего, его уже перекодировали. Возьмите ' +
      'исходный файл DOS, а этот перекодировать не нужно.',
    'koi8-r': 'Похоже, это текст в KOI8-R, а не в кодировке DOS. Перекодируйте его программой, которая ' +
      'понимает KOI8-R: эта страница перекодирует только из DOS.',
    'iso-8859-5': 'Похоже, это текст в ISO 8859-5, а не в кодировке DOS. Перекодируйте его программой, которая ' +
      'понимает ISO 8859-5: эта страница перекодирует только из DOS.',
    'utf-8': 'Это текст в UTF-8, а не в кодировке DOS: он и так читается, в том числе в Windows.',
    binary: 'Это не текст (в нём есть нулевые байты): перекодировка его испортит.',
  },
  sizes: {
    // 2, 3, 4, 22 байта, but 12, 13, 14 байт, and 1, 5, 11, 21 байт.
    bytes: (count) => `${count} ${plural(count, 'байт', 'байта', 'байт')}`,
    KB: 'КБ',
    MB: 'МБ',
    GB: 'ГБ',
  },
  // The footer's link to the guide (guide.md, beside the page).
  guide: 'Руководство',
  // The footer's link to the licences of the page and of 7-Zip (licenses.txt, beside the page).
  licences: 'MIT, 7-Zip: LGPL',
  mappingHeading: 'Что меняется',
  mappingLetters: 'Буквы А–Я, а–я, Ё и ё заменяются теми же буквами Windows-1251.',
  mappingBoxes: 'Линии псевдографики становятся знаками | и _, и столбцы таблиц остаются на местах; ' +
    'углы, заливка и блоки становятся пробелами.',
  mappingSymbols: 'Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ и неразрывный пробел (0xF2–0xFF) становятся пробелами. ' +
    'В Windows-1251 для большинства из них есть свои знаки (№, °, Є), но таблица программы по своему ' +
    'правилу заменяет их пробелами.',
  mappingRest: 'ASCII, концы строк (CR LF так и остаётся CR LF) и все прочие байты не меняются.',
  naming: 'Перекодированный файл получает то же имя с -1251 перед расширением: из report.txt ' +
    'получится report-1251.txt, а имя на .866 заканчивается на .1251. Знаки, недопустимые в именах ' +
    'файлов Windows, заменяются на _. В архиве ZIP папки остаются папками и у каждого файла остаётся ' +
    'его дата; в имени файла, скачанного по одному, перед его собственным именем стоят имена папок ' +
    '(Папка 1_ПИСЬМО4-1251.TXT), а дату ему браузер ставит в момент сохранения.',
};
