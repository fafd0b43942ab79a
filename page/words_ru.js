// Every word the page shows, in Russian.

export const russianWords = {
  title: 'cp866to1251: файлы DOS в кодировку Windows-1251',
  heading: 'Файлы DOS в кодировку Windows-1251',
  intro: 'Переводит текст из кодировки DOS (IBM 866) в Windows-1251 байт в байт, на этом компьютере: ' +
    'файлы никуда не отправляются, и страница работает без сети.',
  switchLanguage: 'In English',
  switchLanguageLabel: 'Show the page in English',
  chooseFiles: 'Выберите файлы DOS',
  chooseFolder: 'Или целую папку',
  dropHint: 'или перетащите сюда файлы или папки.',
  saveIntoFolder: 'Сохранять в папку…',
  savingInto: (folder) => `Результаты сохраняются в папку «${folder}».`,
  resultsHeading: 'Переведённые файлы',
  downloadAll: 'Скачать всё одним .zip',
  downloadAllReady: (ready, total) => `Скачать всё одним .zip (готово ${ready} из ${total})`,
  zipWhenReady: (ready, total) => `.zip соберётся, когда будут готовы все файлы (готово ${ready} из ${total})…`,
  makingZip: 'Собираю .zip…',
  zipHolds: (inZip, total) => `В .zip ${inZip} из ${total}; не удалось: ${total - inZip}.`,
  zipNothing: 'Ни один файл не готов, поэтому собирать .zip не из чего.',
  savingAll: 'Сохраняю всё в .zip…',
  savedAll: (name) => `Всё сохранено в ${name}.`,
  zipFailed: (reason) => `Не удалось собрать .zip: ${reason}. Скачайте файлы по одному.`,
  cannotRun: (reason) => `Этот браузер не может запустить перевод: ${reason}`,
  waiting: (size) => `В очереди, ${size}`,
  converting: 'Перевожу',
  converted: (size) => `Готово, ${size}`,
  convertedEmpty: 'Готово: файл пуст, и результат тоже пуст.',
  saved: (name, size) => `Сохранено как ${name}, ${size}`,
  cancelled: 'Отменено.',
  notConverted: 'Не переведён: этот браузер не может запустить перевод.',
  unreadable: (reason) => `Не удалось прочитать: ${reason}`,
  notKept: (reason) => `Переведён, но результат не удалось сохранить (${reason}). Выберите «Сохранять ` +
    'в папку» или откройте страницу с веб-сервера: тогда результаты пишутся на диск. Или переводите ' +
    'файлы поменьше.',
  largeInMemory: 'Файл большой, а этот браузер держит результаты в памяти, когда страница открыта из ' +
    'папки. Если не выйдет, выберите «Сохранять в папку» или откройте страницу с веб-сервера.',
  cancel: 'Отменить',
  cancelLabel: (name) => `Отменить ${name}`,
  progressConverting: (name) => `Перевожу ${name}`,
  progressFinished: (name) => `${name} готов`,
  progressStopped: (name) => `${name} остановлен`,
  download: (name) => `Скачать ${name}`,
  previewLabel: (name) => `Начало ${name}`,
  announceConverted: (name) => `${name}: готово`,
  announceFailed: (name) => `${name}: не переведён`,
  warnings: {
    binary: 'Это совсем не похоже на текст (в нём нулевые байты, или он начинается как картинка, архив ' +
      'или документ); результат, скорее всего, бесполезен.',
    'utf-8': 'Это похоже на текст в UTF-8, а не в кодировке DOS; перевод испортит буквы. Возьмите ' +
      'исходный файл.',
    'windows-1251': 'Это похоже на текст, уже записанный в Windows-1251; повторный перевод испортит ' +
      'буквы. Оставьте исходный файл.',
  },
  sizes: {
    // 2, 3, 4, 22 байта, but 12, 13, 14 байт, and 1, 5, 11, 21 байт.
    bytes: (count) => {
      const few = count % 10 >= 2 && count % 10 <= 4 && !(count % 100 >= 12 && count % 100 <= 14);
      return `${count} ${few ? 'байта' : 'байт'}`;
    },
    KB: 'КБ',
    MB: 'МБ',
    GB: 'ГБ',
  },
  mappingHeading: 'Что меняется',
  mappingLetters: 'Буквы А–Я, а–я, Ё и ё встают на свои места в Windows-1251.',
  mappingBoxes: 'Линии рамок становятся | и _, так что таблица сохраняет столбцы; углы, штриховка и ' +
    'блоки становятся пробелами.',
  mappingSymbols: 'Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ и неразрывный пробел (0xF2–0xFF) становятся пробелами.',
  mappingRest: 'ASCII, концы строк (CR LF остаётся CR LF) и все прочие байты не меняются.',
  naming: 'Переведённый файл сохраняет имя, с -1251 перед расширением (report.txt даёт report-1251.txt); ' +
    'имя на .866 кончается на .1251. Знаки, которых Windows не допускает в именах, становятся _, а ' +
    'папка сохраняет свои папки.',
};
