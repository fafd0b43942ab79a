// LZH (LHA and LHarc), as an archive format of the page's (archives.js), read by 7-Zip through
// the archive reader: header levels 0 to 2, and the methods 7-Zip unpacks (lh0, lh4 to lh7).
import { knownKindOf } from '../../kinds/signatures.js';
import { openedThroughReader } from './through_reader.js';

export const kind = 'lzh';
export const recognise = (head) => knownKindOf(head) === kind;
export const within = async () => false;
export const volumeIndex = () => null;
export const volumeName = (path) => path;
export const open = (files) => openedThroughReader(kind, ['Lzh'], files);
