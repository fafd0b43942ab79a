// A row's details: its marks' and remarks' sentences, and the preview of its result, decoded
// only when asked for. Made in the row's item when it first has any.
import { element } from './elements.js';

// view: a RowView. A row's details may open before it finishes (an archive's member renamed),
// and take its marks and preview later: each sentence is made when first drawn, before the
// preview.
export function drawDetails(view, words) {
  const { row } = view;
  if (!view.details) {
    view.details = element('details');
    view.details.append(element('summary'));
    view.item.append(view.details);
  }
  for (const mark of [...row.marks, ...row.remarks]) {
    if (view.sentences.has(mark)) continue;
    const sentence = element('p', mark.kind ?? 'remark');
    view.sentences.set(mark, sentence);
    view.details.insertBefore(sentence, view.previewButton ?? view.shown ?? null);
  }
  if (row.preview && !view.previewButton && !view.shown) {
    view.previewButton = element('button', 'show-preview');
    view.previewButton.type = 'button';
    view.previewButton.addEventListener('click', () => showPreview(view));
    view.details.append(view.previewButton);
  }
  view.details.firstChild.textContent = words.details;
  for (const mark of [...row.marks, ...row.remarks]) view.sentences.get(mark).textContent = mark.text(words);
  if (view.previewButton) view.previewButton.textContent = words.showPreview;
  view.shown?.setAttribute('aria-label', words.previewLabel(row.preview.fileName));
}

// Decoded only now: most results are never looked at.
function showPreview(view) {
  view.shown = element('pre', 'preview');
  view.shown.textContent = new TextDecoder('windows-1251').decode(view.row.preview.bytes);
  view.shown.tabIndex = 0; // so that a wide table can be scrolled from the keyboard
  view.previewButton.replaceWith(view.shown);
  view.previewButton = null;
  view.draw(view.words);
}
