// RAR, every version from 1.5 to 5, as an archive format of the page's (archives.js), read by
// 7-Zip through the archive reader. A set of volumes (ТОМА.RAR, ТОМА.R00...; or ТОМА.PART1.RAR,
// ТОМА.PART2.RAR...) is read as one archive; one after a program, as a self-extracting one is,
// is found as 7-Zip finds it.
import { knownKindOf } from '../../kinds/signatures.js';
import { withExtension } from '../member_names.js';
import { openedThroughReader } from './through_reader.js';

export const kind = 'rar';
const mark = [0x52, 0x61, 0x72, 0x21, 0x1a, 0x07];
// Further than any self-extracting stub of WinRAR's or RAR's for DOS.
const searchedUpTo = 1 << 20;

export function recognise(head) {
  return knownKindOf(head) === 'rar';
}

// Whether the mark of a RAR archive follows what the file begins with, within its first MiB.
export async function within(file, bytes = null) {
  const searched = bytes ?? new Uint8Array(await file.slice(0, searchedUpTo).arrayBuffer());
  for (let index = searched.indexOf(mark[0], 1); index >= 0; index = searched.indexOf(mark[0], index + 1)) {
    if (mark.every((byte, offset) => searched[index + offset] === byte)) return true;
  }
  return false;
}

const newNames = /\.part(\d+)\.rar$/i;

// ТОМА.RAR is a set's first volume, ТОМА.R00 its second; ТОМА.PART1.RAR its first, and so on.
export function volumeIndex(path) {
  const numbered = newNames.exec(path);
  if (numbered) return Number(numbered[1]) - 1;
  const found = /\.(?:rar|r(\d\d))$/i.exec(path);
  return found ? (found[1] === undefined ? 0 : Number(found[1]) + 1) : null;
}

export function volumeName(path, index) {
  const numbered = newNames.exec(path);
  if (numbered) {
    const number = String(index + 1).padStart(numbered[1].length, '0');
    return `${path.slice(0, numbered.index)}${path.slice(numbered.index, numbered.index + 5)}${number}${path.slice(-4)}`;
  }
  return withExtension(path, index === 0 ? 'RAR' : `R${String(index - 1).padStart(2, '0')}`);
}

// The name that the volumes of one set share: ТОМА for ТОМА.PART2.RAR as for ТОМА.R00.
export function volumeSet(path) {
  const numbered = newNames.exec(path);
  return numbered ? path.slice(0, numbered.index) : path.slice(0, path.lastIndexOf('.'));
}

// 7-Zip finds a volume after another by its name, in small letters as WinRAR gives them: each
// is given to it under the name of its place in the set, whatever the case of its own.
function readerName(file, index, files) {
  const nameOf = (part) => /** @type {File} */ (part).name ?? '';
  const numbered = newNames.exec(nameOf(files[0]));
  const place = volumeIndex(nameOf(file)) ?? index;
  if (numbered) return `volume.part${String(place + 1).padStart(numbered[1].length, '0')}.rar`;
  if (volumeIndex(nameOf(files[0])) === null) return `volume${index}`;
  return place === 0 ? 'volume.rar' : `volume.r${String(place - 1).padStart(2, '0')}`;
}

export function open(files) {
  return openedThroughReader(kind, ['Rar', 'Rar5'], files, { readerName, placeOf: volumeIndex });
}
