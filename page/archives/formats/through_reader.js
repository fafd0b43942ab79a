// What the formats that 7-Zip reads for the page (RAR, LZH, CAB, 7z) share: the archive opened
// by the archive reader, and its listing made members as archives.js describes them, names
// decoded by the page's own rules.
import { ArchiveError } from '../archive_error.js';
import { dosFields } from '../dos_time.js';
import { firstBytes } from '../member_check.js';
import { safeMemberPath, unmarkedName } from '../member_names.js';
import { readThroughReader } from '../reader/archive_reader.js';

// Read at once, and ahead of its turn, up to this size: as a ZIP's small members are.
const windowedUpTo = 64 << 10;
// Hosts whose archivers wrote names in the machine's code page, 866 on a Russian DOS, with no mark.
const dosHosts = new Set(['MS-DOS', 'MS DOS', 'FAT', 'OS/2']);

// The time 7-Zip lists, the archive's own clock's: in milliseconds, and as DOS fields.
function memberTimes(time) {
  if (!time) return { modified: 0, dos: null };
  const [year, month, day, hour, minute, second] = time;
  const modified = new Date(year, month - 1, day, hour, minute, second).getTime();
  return { modified, dos: year >= 1980 && year < 2108 ? dosFields(time) : null };
}

/** @returns {import('../archives.js').ArchiveMember} */
function memberOf(listed, index, unpacked, probe) {
  // 7-Zip hands a name stored in Unicode on as UTF-8, and one from DOS as its bytes.
  const name = unmarkedName(listed.path, !dosHosts.has(listed.host ?? ''));
  const { path, changed } = safeMemberPath(name);
  const { modified, dos } = memberTimes(listed.time);
  const bytes = async () => {
    const got = await unpacked(index);
    // A copy, which the page may change as it converts, and read again.
    return got instanceof Blob ? new Uint8Array(await got.arrayBuffer()) : got.slice();
  };
  const stream = async () => {
    const got = await unpacked(index);
    return got instanceof Blob ? got.stream() : new ReadableStream({
      start(controller) {
        controller.enqueue(got.slice());
        controller.close();
      },
    });
  };
  return {
    name, path, renamed: changed, folder: listed.folder, size: listed.size, modified, dos, unixTime: null,
    failure: listed.encrypted ? new ArchiveError('encrypted') : null,
    windowed: listed.size <= windowedUpTo,
    stream, bytes,
    head: async (length) => {
      const got = await unpacked(index);
      return got instanceof Blob ? firstBytes(got.stream(), length) : got.slice(0, length);
    },
    probe,
  };
}

// Where a set of volumes is not all here, {count, part, goesOn} as a format's open() throws
// them: a volume chosen without the first, or one that 7-Zip says is missing, which it names as
// it was given the others. places: where each part given stands in its set.
function volumesMissing(archive, places, placeOf) {
  const missingName = archive.errors.map((error) => /Missing volume : (.*)$/.exec(error)?.[1]).find(Boolean);
  const index = Number.parseInt(archive['Volume Index'], 10);
  if (archive.Multivolume !== '+' || (!missingName && !(index > 0))) return null;
  const missingAt = missingName ? placeOf(missingName.split('/').pop()) : null;
  return { count: Math.max(places.length, (missingAt ?? -1) + 1), part: Number.isFinite(index) ? index : null,
           goesOn: missingAt !== null && missingAt > Math.max(...places) };
}

// kind: the format's name; types: 7-Zip's names for it ('Rar', 'Rar5'); files: its parts. For a
// format of volumes: readerName(file, index, files), the name 7-Zip is to know a part by, by
// which it finds the next, and placeOf(name), where a part of that name stands in its set.
// Gives {members, recovered, cut, passed} as archives.js describes them. Throws an ArchiveError
// as format modules do: 'moreVolumes' for a set not all given, 'damagedArchive' for one that
// 7-Zip cannot open as that format.
/**
 * @param {string} kind
 * @param {string[]} types
 * @param {Blob[]} files
 * @param {{readerName?: (file: Blob, index: number, files: Blob[]) => string,
 *   placeOf?: (name: string) => number | null}} [volumes]
 */
export async function openedThroughReader(kind, types, files,
  { readerName = (file, index) => `part${index}`, placeOf = () => null } = {}) {
  const parts = files.map((file, index) => ({ name: readerName(file, index, files), file }));
  const { listing, unpacked } = await readThroughReader(parts);
  const { archive } = listing;
  if (!types.includes(archive.Type)) throw new ArchiveError('damagedArchive', kind);
  const places = parts.map(({ name }, index) => placeOf(name) ?? index);
  const missing = volumesMissing(archive, places, placeOf);
  if (missing) throw new ArchiveError('moreVolumes', missing);
  const probe = () => files[0].slice(0, 1);
  const members = listing.members.map((listed, index) => memberOf(listed, index, unpacked, probe));
  const cut = archive.errors.some((error) => /Unexpected end of archive/.test(error));
  return { members, recovered: false, cut, passed: null };
}
