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
  const bytes = async () => new Uint8Array(await (await unpacked(index)).arrayBuffer());
  const stream = async () => (await unpacked(index)).stream();
  return {
    name, path, renamed: changed, folder: listed.folder, size: listed.size, modified, dos, unixTime: null,
    failure: listed.encrypted ? new ArchiveError('encrypted') : null,
    windowed: listed.size <= windowedUpTo,
    stream, bytes,
    head: async (length) => firstBytes(await stream(), length),
    probe,
  };
}

// Where a set of volumes is not all here: a volume chosen without the first, or one that 7-Zip
// says is missing after the last given.
function volumesMissing(archive, count) {
  const missing = archive.errors.some((error) => /Missing volume/.test(error));
  const index = Number.parseInt(archive['Volume Index'], 10);
  if (archive.Multivolume !== '+' || (!missing && !(index > 0))) return null;
  return { count: count + (Number.isFinite(index) ? index : 0) + Number(missing), part: Number.isFinite(index) ? index : null,
           goesOn: missing };
}

// kind: the format's name; types: 7-Zip's names for it ('Rar', 'Rar5'); files: its parts.
// Gives {members, recovered, cut, passed} as archives.js describes them. Throws an ArchiveError
// as format modules do: 'moreVolumes' for a set not all given, 'damagedArchive' for one that
// 7-Zip cannot open as that format.
export async function openedThroughReader(kind, types, files) {
  // Under the names the volumes have beside one another, by which 7-Zip finds the next.
  const parts = files.map((file, index) => ({ name: /** @type {File} */ (file).name || `part${index}`, file }));
  const { listing, unpacked } = await readThroughReader(parts);
  const { archive } = listing;
  if (!types.includes(archive.Type)) throw new ArchiveError('damagedArchive', kind);
  const missing = volumesMissing(archive, files.length);
  if (missing) throw new ArchiveError('moreVolumes', missing);
  const probe = () => files[0].slice(0, 1);
  const members = listing.members.map((listed, index) => memberOf(listed, index, unpacked, probe));
  const cut = archive.errors.some((error) => /Unexpected end of archive/.test(error));
  return { members, recovered: false, cut, passed: null };
}
