// The page's zip writer under Node: its checksum against zlib's; a zip past 4 GiB, with a member
// larger than 4 GiB and one after it that starts past 4 GiB, so that the sizes, the offset and
// the directory all need their Zip64 fields; and a zip of 65,536 members, past what the old end
// record counts. Each reader the page's tests use lists the names and sizes and reads the last
// member, and 7-Zip and Python's zipfile check every checksum.
// Usage: node page_zip_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { closeSync, mkdtempSync, openSync, readFileSync, readSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { open } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test as nodeTest } from 'node:test';
import { crc32 } from 'node:zlib';

import { forEachPiece } from '../page/bytes/reading.js';
import { crc32Finish, crc32Of, crc32Start, crc32Update } from '../page/bytes/checksum.js';
import { writeZip } from '../page/zipping/zip.js';

// PAGE_ZIP_PART=quick runs all but the long tests, =long only those, which say so: a test
// that says nothing is quick, so that none is left out of both.
const part = process.env.PAGE_ZIP_PART;
const long = { long: true };
function test(name, ...rest) {
  const { long: isLong = false, ...options } = rest.length > 1 ? rest[0] : {};
  const skip = part !== undefined && part !== (isLong ? 'long' : 'quick');
  return nodeTest(name, { ...options, skip }, rest.at(-1));
}

const work = mkdtempSync(join(tmpdir(), 'page-zip64-'));
after(() => rmSync(work, { recursive: true, force: true }));

const largeSize = 2 ** 32 + 100;
const head = Buffer.from('Начало отчёта\r\n');
const tail = Buffer.from('Конец отчёта\r\n');
const letter = Buffer.from('Письмо после большого отчёта\r\n');
const largeName = 'архив/ОТЧЁТ-1251.TXT';
const letterName = 'архив/после/письмо-1251.txt';

test('the checksum is zlib\'s, at every length past a step of eight and across reads', async () => {
  const bytes = randomBytes((9 << 20) + 5);
  for (const length of [0, 1, 7, 8, 9, 15, 16, 17, 1001, 4 << 20, (4 << 20) + 3, bytes.length])
    assert.equal(await crc32Of(new Blob([bytes.subarray(0, length)])), crc32(bytes.subarray(0, length)), `${length} bytes`);
});

test('the checksum taken in steps is the whole one, and a zip takes a given checksum, reading each member once', async () => {
  const bytes = randomBytes(100003);
  let crc = crc32Start;
  for (let start = 0; start < bytes.length; start += 4099) crc = crc32Update(crc, bytes.subarray(start, start + 4099));
  assert.equal(crc32Finish(crc), crc32(bytes));

  let reads = 0;
  const member = new Blob([bytes]);
  const counted = { size: member.size, stream: () => { reads += 1; return member.stream(); } };
  const parts = [];
  const sink = { write: async (part) => { parts.push(part instanceof Uint8Array ? part.slice() : new Uint8Array(await new Response(part.stream()).arrayBuffer())); } };
  await writeZip([{ name: 'отчёт-1251.txt', file: counted, crc: crc32(bytes) }], sink);
  const zip = Buffer.concat(parts);
  assert.equal(zip.readUInt32LE(14), crc32(bytes), 'the local header carries the checksum given');
  assert.ok(reads <= 1, `the member was read ${reads} times`);
});

test('dates past either field\'s range are held at its edge, in the checksum\'s zip', async () => {
  // The DOS fields end with 2107-12-31, local time; the 0x5455 field's seconds at 2106-02-07
  // 06:28:15 UTC; both begin with 1980 here.
  const edge = 0xffffffff;
  const cases = [ // modified, DOS date as [year, month, day], 0x5455 seconds
    [Date.UTC(2106, 1, 7, 6, 28, 15), null, edge], // null: the local date, within the DOS range
    [Date.UTC(2106, 1, 7, 6, 28, 16), null, edge],
    [Date.UTC(2106, 1, 7, 6, 28, 14), null, edge - 1],
    [new Date(2107, 11, 31, 12).getTime(), [2107, 12, 31], edge],
    [new Date(2300, 0, 1).getTime(), [2107, 12, 31], edge],
    // Before 1980 only the DOS fields take their edge; the extended time keeps the true one.
    [new Date(1970, 0, 2).getTime(), [1980, 1, 1], new Date(1970, 0, 2).getTime() / 1000],
  ];
  for (const [modified, dosDate, seconds] of cases) {
    const local = new Date(modified);
    const [year, month, day] = dosDate ?? [local.getFullYear(), local.getMonth() + 1, local.getDate()];
    const parts = [];
    const sink = { write: async (part) => { parts.push(part instanceof Uint8Array ? part.slice() : new Uint8Array(await part.arrayBuffer())); } };
    await writeZip([{ name: 'a.txt', file: new Blob(['a']), modified }], sink);
    const zip = Buffer.concat(parts);
    const date = zip.readUInt16LE(12);
    const at = `${new Date(modified).toISOString()}`;
    assert.deepEqual([(date >> 9) + 1980, (date >> 5) & 15, date & 31], [year, month, day], `the DOS date of ${at}`);
    const extra = 30 + zip.readUInt16LE(26);
    assert.equal(zip.readUInt16LE(extra), 0x5455);
    assert.equal(zip.readUInt32LE(extra + 5), seconds, `the 0x5455 time of ${at}`);
  }
});

test('an archive\'s member keeps its DOS fields as they came, and an extended time only where it came with one', async () => {
  // 1995-03-14 13:20:30 and 1994-12-01 08:00:00, as DOS wrote them: local, in no time zone.
  const march = { date: (15 << 9) | (3 << 5) | 14, time: (13 << 11) | (20 << 5) | 15 };
  const december = { date: (14 << 9) | (12 << 5) | 1, time: 8 << 11 };
  const parts = [];
  const sink = { write: async (part) => { parts.push(part instanceof Uint8Array ? part.slice() : new Uint8Array(await part.arrayBuffer())); } };
  await writeZip([
    { name: 'АРХИВ/ПИСЬМА/ПИСЬМО1-1251.TXT', file: new Blob(['a']), modified: 0, dos: march, unixTime: null },
    { name: 'АРХИВ/ПИСЬМО2-1251.TXT', file: new Blob(['b']), modified: -1, dos: december, unixTime: 786268800 },
  ], sink);
  const zip = Buffer.concat(parts);
  const entries = [];
  for (let at = 0; zip.readUInt32LE(at) === 0x04034b50;) {
    const nameLength = zip.readUInt16LE(at + 26);
    const extraLength = zip.readUInt16LE(at + 28);
    const extra = zip.subarray(at + 30 + nameLength, at + 30 + nameLength + extraLength);
    entries.push([zip.subarray(at + 30, at + 30 + nameLength).toString(), zip.readUInt16LE(at + 12), zip.readUInt16LE(at + 10),
                  extra.length === 0 ? null : extra.readUInt32LE(5)]);
    at += 30 + nameLength + extraLength + zip.readUInt32LE(at + 18);
  }
  assert.deepEqual(entries, [
    ['АРХИВ/', march.date, march.time, null], // dated as its newest file
    ['АРХИВ/ПИСЬМА/', march.date, march.time, null],
    ['АРХИВ/ПИСЬМА/ПИСЬМО1-1251.TXT', march.date, march.time, null],
    ['АРХИВ/ПИСЬМО2-1251.TXT', december.date, december.time, 786268800],
  ]);
});

test('a member that deflate shrinks is deflated, one it would not is stored', async () => {
  const prose = Buffer.from('Уважаемый Иван Петрович! Высылаю отчёт склада за март.\r\n'.repeat(50));
  const noise = randomBytes(3000);
  const parts = [];
  const sink = { write: async (part) => { parts.push(part instanceof Uint8Array ? part.slice() : new Uint8Array(await part.arrayBuffer())); } };
  // A short line grows when deflated.
  await writeZip([{ name: 'letter.txt', file: new Blob([prose]) }, { name: 'noise.bin', file: new Blob([noise]) },
                  { name: 'short.txt', file: new Blob(['ok\r\n']) }], sink);
  const zip = Buffer.concat(parts);
  const methods = [];
  for (let at = 0; zip.readUInt32LE(at) === 0x04034b50; at += 30 + zip.readUInt16LE(at + 26) + zip.readUInt16LE(at + 28) + zip.readUInt32LE(at + 18))
    methods.push(zip.readUInt16LE(at + 8));
  assert.deepEqual(methods, [8, 0, 0], 'the methods: deflated, stored, stored');
  assert.ok(zip.readUInt32LE(18) < prose.length / 5, `${zip.readUInt32LE(18)} bytes for ${prose.length}`);
  const path = join(work, 'deflated.zip');
  writeFileSync(path, zip);
  assert.equal(execFileSync('unzip', ['-p', path, 'letter.txt']).toString(), prose.toString());
  assert.ok(execFileSync('unzip', ['-p', path, 'noise.bin']).equals(noise));
});

// A file of 4 GiB and more as the zip writer reads a Blob: zeros between a head and a tail,
// made as they are read, so that neither memory nor the disk holds it. (Node's own openAsBlob
// gives a size modulo 4 GiB.) Its stream is not a byte stream, as Blobs' are in the browsers.
class LargeFile {
  constructor(size, head, tail) {
    Object.assign(this, { size, head, tail });
  }

  stream() {
    const { size, head, tail } = this;
    // A plain Uint8Array: the checksum reads a Buffer's bytes several times slower.
    const piece = new Uint8Array(64 << 20);
    let start = 0;
    // Made only when read, so that one buffer serves: the writer is done with a piece before
    // it reads the next.
    return new ReadableStream({
      pull(controller) {
        if (start === size) return controller.close();
        const bytes = piece.subarray(0, Math.min(piece.length, size - start)).fill(0);
        const tailStart = size - tail.length;
        if (start < head.length) bytes.set(head.subarray(start, start + bytes.length));
        if (start + bytes.length > tailStart)
          bytes.set(tail.subarray(Math.max(start - tailStart, 0)), Math.max(tailStart - start, 0));
        start += bytes.length;
        controller.enqueue(bytes);
      },
    }, { highWaterMark: 0 });
  }
}

// Pieces of zeros are left as holes, as the input's are, so that the disk holds a few bytes of
// the zip too.
async function writeZipFile(path, entries) {
  const output = await open(path, 'w');
  const zeros = Buffer.alloc(64 << 20);
  let position = 0;
  const put = async (bytes) => {
    if (!zeros.subarray(0, bytes.length).equals(bytes)) await output.write(bytes, 0, bytes.length, position);
    position += bytes.length;
  };
  const target = {
    async write(part) {
      if (part instanceof Uint8Array) return put(part);
      // Node streams a Blob of many small parts (the zip's gathered headers) a part at a time,
      // many times slower than reading it at once.
      if (part instanceof Blob) return put(new Uint8Array(await part.arrayBuffer()));
      await forEachPiece(part, put);
    },
  };
  await writeZip(entries, target);
  await output.truncate(position);
  await output.close();
}

// 7-Zip and Python's zipfile check every checksum, and so does unzip below 1 GiB (its check
// reads at under 200 MB/s, 25 s for 4 GiB); unzip, 7-Zip, bsdtar and zipfile each list exactly
// the names and sizes of listed, and read the last member's bytes, lastBytes.
// Each folder has an entry of its own, before the first member in it, as the zip writer makes.
function withFolders(listed) {
  const all = [];
  const seen = new Set();
  for (const [name, size] of listed) {
    const components = name.split('/');
    for (let depth = 1; depth < components.length; ++depth) {
      const folder = `${components.slice(0, depth).join('/')}/`;
      if (!seen.has(folder)) all.push([folder, 0]);
      seen.add(folder);
    }
    all.push([name, size]);
  }
  return all;
}

function readersAgree(zip, listed, lastBytes) {
  const environment = { ...process.env, LC_ALL: 'C.UTF-8' };
  const run = (command, ...arguments_) => execFileSync(command, arguments_, { env: environment, maxBuffer: 256 << 20 });
  const everything = withFolders(listed);
  const allNames = everything.map(([name]) => name);
  const names = listed.map(([name]) => name);
  const last = names.at(-1);
  const lines = (output) => output.toString().trimEnd().split('\n');

  if (statSync(zip).size < 2 ** 30) run('unzip', '-tq', zip);
  assert.deepEqual(lines(run('unzip', '-Z1', zip)), allNames, 'unzip');
  assert.deepEqual(run('unzip', '-p', zip, last), lastBytes, 'unzip');

  run('7z', 't', zip);
  const listing = run('7z', 'l', '-slt', zip).toString();
  const entries = [...listing.matchAll(/^Path = (.*)\nFolder = -\nSize = (\d+)$/gm)].map((match) => [match[1], Number(match[2])]);
  assert.deepEqual(entries, listed, '7-Zip');
  assert.deepEqual(run('7z', 'x', '-so', zip, last), lastBytes, '7-Zip');

  assert.deepEqual(lines(run('bsdtar', '-tf', zip)), allNames, 'bsdtar');
  assert.deepEqual(run('bsdtar', '-xOf', zip, last), lastBytes, 'bsdtar');

  const python = `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    for member in archive.infolist():
        with archive.open(member) as bytes:  # read to its end, the checksum is checked
            while bytes.read(1 << 24):
                pass
        print(member.filename, member.file_size)
    sys.stdout.flush()
    sys.stdout.buffer.write(archive.read(archive.infolist()[-1]))
`;
  assert.equal(run('python3', '-c', python, zip).toString(),
               `${everything.map(([name, size]) => `${name} ${size}\n`).join('')}${lastBytes}`, 'zipfile');
}

test('a zip of over 4 GiB opens in every reader, with its names, sizes and bytes', long, async () => {
  const zip = join(work, 'large-1251.zip');
  await writeZipFile(zip, [
    { name: largeName, file: new LargeFile(largeSize, head, tail) },
    { name: letterName, file: new Blob([letter]) },
  ]);

  // The large member's last bytes, found from its local header as a reader would: the name and
  // the extra field follow the 30 fixed bytes. Its folder's entry, with no bytes, comes first.
  const zipFile = openSync(zip, 'r');
  const local = Buffer.alloc(30);
  readSync(zipFile, local, 0, 30, 0);
  const memberStart = 30 + local.readUInt16LE(26) + local.readUInt16LE(28);
  readSync(zipFile, local, 0, 30, memberStart);
  assert.equal(local.readUInt32LE(0), 0x04034b50);
  assert.equal(local.readUInt32LE(18), 0xffffffff, 'the local sizes defer to the Zip64 field');
  const dataStart = memberStart + 30 + local.readUInt16LE(26) + local.readUInt16LE(28);
  const [beginning, ending] = [Buffer.alloc(head.length), Buffer.alloc(tail.length)];
  readSync(zipFile, beginning, 0, head.length, dataStart);
  readSync(zipFile, ending, 0, tail.length, dataStart + largeSize - tail.length);
  closeSync(zipFile);
  assert.deepEqual([beginning, ending], [head, tail]);

  readersAgree(zip, [[largeName, largeSize], [letterName, letter.length]], letter);
  rmSync(zip);
});

test('a zip of more members than the old end record counts opens in every reader', long, async () => {
  // A folder tree of 65,536 letters: the count takes the Zip64 end records.
  const entries = [];
  for (let index = 0; index < 65536; ++index)
    entries.push({ name: `письма/${String(index).padStart(5, '0')}.txt`, file: new Blob([`№${index}\r\n`]) });
  const zip = join(work, 'many-1251.zip');
  await writeZipFile(zip, entries);
  readersAgree(zip, entries.map(({ name, file }) => [name, file.size]), Buffer.from('№65535\r\n'));
});
