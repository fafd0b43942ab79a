// 7z, 7-Zip's own format, as an archive format of the page's (archives.js), read by 7-Zip
// through the archive reader.
import { knownKindOf } from '../../kinds/signatures.js';
import { openedThroughReader } from './through_reader.js';

export const kind = '7z';
export const recognise = (head) => knownKindOf(head) === kind;
export const within = async () => false;
export const volumeIndex = () => null;
export const volumeName = (path) => path;
export const open = (files) => openedThroughReader(kind, ['7z'], files);
