// The page's language: the first of the browser's languages that the page speaks, English where
// none is, or the one chosen with the switch, remembered where the browser lets the page keep it.
import { englishWords } from './words_en.js';
import { russianWords } from './words_ru.js';

const pageLanguages = { en: englishWords, ru: russianWords };
// Made once: a formatter costs more to make than a thousand sizes cost to format.
const sizeFormats = Object.fromEntries(Object.keys(pageLanguages).map(
  (code) => [code, new Intl.NumberFormat(code, { maximumSignificantDigits: 3 })]));
const languageKey = 'cp866to1251-language';

function rememberedLanguage() {
  try {
    return localStorage.getItem(languageKey);
  } catch {
    return null; // a page from a folder, or storage turned off
  }
}

function preferredLanguage() {
  const remembered = rememberedLanguage();
  if (remembered in pageLanguages) return remembered;
  for (const tag of navigator.languages ?? [navigator.language]) {
    const primary = String(tag).toLowerCase().split('-')[0];
    if (primary in pageLanguages) return primary;
  }
  return 'en';
}

export class PageLanguage {
  constructor() {
    this.code = preferredLanguage();
    this.listeners = [];
  }

  get words() {
    return pageLanguages[this.code];
  }

  // Calls listener now and at every change of language.
  follow(listener) {
    this.listeners.push(listener);
    listener(this.words);
  }

  choose(code) {
    this.code = code;
    try {
      localStorage.setItem(languageKey, code);
    } catch {
      // not remembered: the next visit starts from the browser's languages again
    }
    for (const listener of this.listeners) listener(this.words);
  }

  other() {
    return this.code === 'ru' ? 'en' : 'ru';
  }

  // A size as Windows Explorer gives it: bytes, then KB, MB and GB of 1024.
  size(count) {
    const sizes = this.words.sizes;
    if (count < 1024) return sizes.bytes(count);
    const units = ['KB', 'MB', 'GB'];
    let value = count / 1024;
    let unit = 0;
    while (value >= 1024 && unit < units.length - 1) {
      value /= 1024;
      ++unit;
    }
    const number = sizeFormats[this.code].format(value);
    return `${number} ${sizes[units[unit]]}`;
  }
}
