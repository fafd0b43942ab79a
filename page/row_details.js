// A row's details: its marks' and remarks' sentences, and the preview of its result, decoded
// only when asked for. Made in the row's item when it first has any.
import { element } from './elements.js';

// A row's details may open before it finishes (an archive's member renamed), and take its
// marks and preview later: each sentence is made when first drawn, before the preview.
export function drawDetails(row, words) {
  if (!row.details) {
    row.details = element('details');
    row.details.append(element('summary'));
    row.item.append(row.details);
  }
  for (const mark of [...row.marks, ...row.remarks]) {
    if (mark.sentence) continue;
    mark.sentence = element('p', mark.kind ?? 'remark');
    row.details.insertBefore(mark.sentence, row.previewButton ?? row.shown ?? null);
  }
  if (row.preview && !row.previewButton && !row.shown) {
    row.previewButton = element('button', 'show-preview');
    row.previewButton.type = 'button';
    row.previewButton.addEventListener('click', () => showPreview(row));
    row.details.append(row.previewButton);
  }
  row.details.firstChild.textContent = words.details;
  for (const mark of [...row.marks, ...row.remarks]) mark.sentence.textContent = mark.text(words);
  if (row.previewButton) row.previewButton.textContent = words.showPreview;
  row.shown?.setAttribute('aria-label', words.previewLabel(row.preview.fileName));
}

// Decoded only now: most results are never looked at.
function showPreview(row) {
  row.shown = element('pre', 'preview');
  row.shown.textContent = new TextDecoder('windows-1251').decode(row.preview.bytes);
  row.shown.tabIndex = 0; // so that a wide table can be scrolled from the keyboard
  row.previewButton.replaceWith(row.shown);
  row.previewButton = null;
  row.draw(row.words);
}
