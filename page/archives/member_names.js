// A member's name as the archive holds it, read as the archiver wrote it and kept inside the
// archive's folder. Archivers of the DOS years wrote names in the machine's code page, 866 on a
// Russian DOS, with no mark; later ones mark UTF-8 with flag bit 11, or add Info-ZIP's Unicode
// Path field beside the old name.
import { crc32OfBytes } from '../bytes/checksum.js';

// The browser's own decoder of the published chart: the whole of it, box drawing, № and °
// included, for a name is what the user read under DOS, not text for the table.
const dosNames = new TextDecoder('ibm866');
const utf8 = new TextDecoder('utf-8');
const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

const unixHost = 3;
const utf8Flag = 0x800;

// raw: the name's bytes; flags: the general purpose flags; madeBy: the host of "version made
// by"; unicodePath: the 0x7075 field's bytes, or null.
export function decodedName(raw, { flags, madeBy, unicodePath }) {
  if (flags & utf8Flag) return utf8.decode(raw);
  // version 1, the checksum of the name it stands for, then that name in UTF-8; a field whose
  // checksum does not match was written for another name, by a tool that renamed the member.
  if (unicodePath && unicodePath.length >= 5 && unicodePath[0] === 1) {
    const view = new DataView(unicodePath.buffer, unicodePath.byteOffset, unicodePath.length);
    if (view.getUint32(1, true) === crc32OfBytes(raw)) return utf8.decode(unicodePath.subarray(5));
  }
  return unmarkedName(raw, madeBy === unixHost);
}

// A name with no mark of its encoding, raw, written on a DOS machine or on Unix: archivers on
// Unix wrote the locale's UTF-8, which is never read as DOS letters, unless it is no UTF-8 at
// all, a DOS name carried to Unix.
export function unmarkedName(raw, onUnix) {
  if (onUnix) {
    try {
      return strictUtf8.decode(raw);
    } catch {
      // a DOS name after all
    }
  }
  return dosNames.decode(raw);
}

// path with its extension made extension, in small letters where the one it had has them: the
// name of a volume beside another (ТОМА.ARJ, ТОМА.A01; тома.arj, тома.a01).
export function withExtension(path, extension) {
  const dot = path.lastIndexOf('.');
  return `${path.slice(0, dot)}.${/\p{Ll}/u.test(path.slice(dot + 1)) ? extension.toLowerCase() : extension}`;
}

// Gives {path, changed}: the name with '/' between its folders, without what would lead out of
// the archive's folder (a drive, a leading '/', '..' and '.') and without empty parts, control
// characters made '_'; changed says whether it differs from the name as written, '\' read as
// '/' aside.
export function safeMemberPath(name) {
  const parts = name.split(/[/\\]/);
  // A folder's own entry ends in '/', which is no change.
  const written = parts.filter((part, index) => part !== '' || index < parts.length - 1).join('/');
  if (/^[A-Za-z]:/.test(parts[0])) parts[0] = parts[0].slice(2);
  const kept = parts
    .filter((part) => part !== '' && part !== '.' && part !== '..')
    .map((part) => part.replace(/[\u0000-\u001f\u007f]/g, '_'));
  const path = kept.join('/');
  return { path, changed: path !== written };
}
