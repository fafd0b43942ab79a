// Whether a file is to be kept as it was, and why: its first bytes say it is a format of its own
// or an archive the page does not open, or read as text in another code page. Such a file comes
// back byte for byte, under its own name: converting it would only break it.
import { fileKindOf, formatOf } from './file_kind.js';
import { blankedFound, textKind } from './text_kind.js';

// head: the file's first bytes, as fileHead gives them; inArchive: a member of an archive, where
// a ZIP is kept as it is too. Gives the kind of file it is, or null for what may well be DOS text:
// a format ('office-old', 'pdf', 'image', 'program'), an archive's kind (as fileKindOf gives
// them), or a text's (as textKind gives them).
export function notDosText(head, inArchive) {
  const archive = fileKindOf(head);
  if (archive === 'zip' && !inArchive) return null; // opened, or an office file built on ZIP
  return archive ?? formatOf(head) ?? textKind(head);
}

// What a result's row marks it with, {warning, notice}, each a text or null. keptAs: what
// notDosText gave; laterPart: where a part in another code page begins, as convertFile found;
// blanked: the counts of bytes 0xF2-0xFF, which were never DOS symbols in a text of another
// code page.
export function marksOf(keptAs, laterPart, blanked) {
  if (keptAs === 'zip') return { warning: null, notice: (words) => words.zipInside };
  if (keptAs) return { warning: (words) => words.notDosText(keptAs), notice: null };
  if (laterPart) return { warning: (words) => words.laterPart(laterPart.kind, words.size(laterPart.from)), notice: null };
  const found = blankedFound(blanked);
  return { warning: null, notice: found && ((words) => words.blanked(found, words.noBreakSpace)) };
}
