// The page's elements whose text follows its language: each given as a function of the words,
// and drawn again at every change of language.
export class LanguageTexts {
  constructor(language) {
    this.language = language;
    this.texts = new Map();
    language.follow((words) => {
      for (const [element, text] of this.texts) element.textContent = text(words);
    });
  }

  show(element, text) {
    this.texts.set(element, text);
    element.textContent = text(this.language.words);
  }
}
