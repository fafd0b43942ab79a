// The page's language: the first of the browser's languages that the page speaks, the first of
// the list where none is, or the one chosen with the switch, remembered where the browser lets
// the page keep it.
import { languages } from './languages.js';

const languageKey = 'cp866to1251-language';
const byCode = new Map(languages.map((language) => [language.code, language]));

function rememberedLanguage() {
  try {
    return localStorage.getItem(languageKey);
  } catch {
    return null; // a page from a folder, or storage turned off
  }
}

function preferredLanguage() {
  const remembered = rememberedLanguage();
  if (byCode.has(remembered)) return remembered;
  for (const tag of navigator.languages ?? [navigator.language]) {
    const primary = String(tag).toLowerCase().split('-')[0];
    if (byCode.has(primary)) return primary;
  }
  return languages[0].code;
}

export class PageLanguage {
  constructor() {
    this.code = preferredLanguage();
    this.listeners = [];
  }

  get words() {
    return byCode.get(this.code).words;
  }

  // The languages the switch offers: all but this one.
  get others() {
    return languages.filter((language) => language.code !== this.code);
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
}
