// The languages the page speaks, each as its code and its words; the first is the page's where
// the browser asks for none of them. A words file gives, besides its texts, the language's own
// name for the switch (languageName) and what the switch says to a screen reader
// (languageLabel), both in that language.
import { englishWords } from './words_en.js';
import { russianWords } from './words_ru.js';

export const languages = [
  { code: 'en', words: englishWords },
  { code: 'ru', words: russianWords },
].map(({ code, words }) => ({ code, words: { ...typeset(words, code), size: sizeIn(code, words.sizes) } }));

// Russian typography: a word of one letter (в, и, с) does not end a line, but stays with the word
// after it. Every text of the words is set so, as it is made.
function typeset(words, code) {
  if (code !== 'ru') return words;
  const set = (value) => {
    if (typeof value === 'string') return value.replace(/(?<=^|[\s(«„—])([авиксуоя]) /giu, '$1\u00a0');
    if (typeof value === 'function') return (...given) => set(value(...given));
    if (value && typeof value === 'object') {
      return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, set(item)]));
    }
    return value;
  };
  return set(words);
}

// A size as Windows Explorer gives it: bytes, then KB, MB and GB of 1024. The formatter is made
// once: it costs more to make than a thousand sizes cost to format.
function sizeIn(code, sizes) {
  const format = new Intl.NumberFormat(code, { maximumSignificantDigits: 3 });
  return (count) => {
    if (count < 1024) return sizes.bytes(count);
    const units = ['KB', 'MB', 'GB'];
    let value = count / 1024;
    let unit = 0;
    while (value >= 1024 && unit < units.length - 1) {
      value /= 1024;
      ++unit;
    }
    return `${format.format(value)} ${sizes[units[unit]]}`;
  };
}
