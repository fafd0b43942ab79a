// CAB, the cabinets of Microsoft's installers, as an archive format of the page's (archives.js),
// read by 7-Zip through the archive reader: stored, MSZIP, Quantum and LZX.
import { knownKindOf } from '../../kinds/signatures.js';
import { openedThroughReader } from './through_reader.js';

export const kind = 'cab';
export const recognise = (head) => knownKindOf(head) === kind;
export const within = async () => false;
export const volumeIndex = () => null;
export const volumeName = (path) => path;
export const open = (files) => openedThroughReader(kind, ['Cab'], files);
