// The page's zip writer under Node: its checksum against zlib's, and a zip past 4 GiB, with a
// member larger than 4 GiB and one after it that starts past 4 GiB, so that the sizes, the
// offset and the directory all need their Zip64 fields. Each reader the page's tests use lists
// the names and sizes and reads the member past 4 GiB, and unzip checks every checksum.
// Usage: node page_zip_test.mjs SITE_FOLDER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { closeSync, mkdtempSync, openSync, readFileSync, readSync, rmSync, writeSync } from 'node:fs';
import { open } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import vm from 'node:vm';
import { crc32 } from 'node:zlib';

const [site] = process.argv.slice(2);
const context = vm.createContext({ TextEncoder, Uint8Array, Uint32Array, DataView, ArrayBuffer, BigInt, Blob, Date, Math });
vm.runInContext(readFileSync(join(site, 'zip.js'), 'utf8'), context, { filename: 'zip.js' });
const writeZip = vm.runInContext('writeZip', context);
const crc32Of = vm.runInContext('crc32Of', context);

const work = mkdtempSync(join(tmpdir(), 'page-zip64-'));
after(() => rmSync(work, { recursive: true, force: true }));

const largeSize = 2 ** 32 + 100;
const head = Buffer.from('Начало отчёта\r\n');
const tail = Buffer.from('Конец отчёта\r\n');
const letter = Buffer.from('Письмо после большого отчёта\r\n');
const largeName = 'архив/ОТЧЁТ-1251.TXT';
const letterName = 'архив/после/письмо-1251.txt';

// Sparse but for its ends: the disk holds a few bytes of it.
function writeLarge(path) {
  const file = openSync(path, 'w');
  writeSync(file, head, 0, head.length, 0);
  writeSync(file, tail, 0, tail.length, largeSize - tail.length);
  closeSync(file);
}

test('the checksum is zlib\'s, at every length past a step of eight and across reads', async () => {
  const bytes = randomBytes((9 << 20) + 5);
  for (const length of [0, 1, 7, 8, 9, 15, 16, 17, 1001, 4 << 20, (4 << 20) + 3, bytes.length])
    assert.equal(await crc32Of(new Blob([bytes.subarray(0, length)])), crc32(bytes.subarray(0, length)), `${length} bytes`);
});

// A file on disk as the zip writer reads a Blob. Node's own openAsBlob gives the size modulo 4 GiB.
class DiskFile {
  constructor(path, size) {
    Object.assign(this, { path, size });
  }

  slice(start, end) {
    return {
      arrayBuffer: async () => {
        const length = Math.min(end, this.size) - start;
        const file = await open(this.path);
        const { buffer } = await file.read(Buffer.alloc(length), 0, length, start);
        await file.close();
        return buffer.buffer.slice(buffer.byteOffset, buffer.byteOffset + length);
      },
    };
  }
}

test('a zip past 4 GiB opens in every reader, with its names, sizes and bytes', async () => {
  const largePath = join(work, 'large');
  writeLarge(largePath);
  const zip = join(work, 'converted-1251.zip');
  const output = await open(zip, 'w');
  const target = {
    async write(part) {
      if (part instanceof Uint8Array) return void (await output.write(part));
      for (let offset = 0; offset < part.size; offset += 64 << 20)
        await output.write(new Uint8Array(await part.slice(offset, offset + (64 << 20)).arrayBuffer()));
    },
  };
  await writeZip([
    { name: largeName, file: new DiskFile(largePath, largeSize) },
    { name: letterName, file: new Blob([letter]) },
  ], target);
  await output.close();

  // The large member's last bytes, found from its local header as a reader would: the name and
  // the extra field follow the 30 fixed bytes.
  const zipFile = openSync(zip, 'r');
  const local = Buffer.alloc(30);
  readSync(zipFile, local, 0, 30, 0);
  assert.equal(local.readUInt32LE(0), 0x04034b50);
  assert.equal(local.readUInt32LE(18), 0xffffffff, 'the local sizes defer to the Zip64 field');
  const dataStart = 30 + local.readUInt16LE(26) + local.readUInt16LE(28);
  const ending = Buffer.alloc(tail.length);
  readSync(zipFile, ending, 0, tail.length, dataStart + largeSize - tail.length);
  closeSync(zipFile);
  assert.deepEqual(ending, tail);

  const environment = { ...process.env, LC_ALL: 'C.UTF-8' };
  const run = (command, ...arguments_) => execFileSync(command, arguments_, { env: environment, maxBuffer: 1 << 20 });
  run('unzip', '-tq', zip);
  assert.deepEqual(run('unzip', '-Z1', zip).toString().trim().split('\n'), [largeName, letterName]);
  assert.deepEqual(run('unzip', '-p', zip, letterName), letter);

  const listing = run('7z', 'l', '-slt', zip).toString();
  const entries = [...listing.matchAll(/^Path = (.*)\nFolder = -\nSize = (\d+)$/gm)].map((match) => [match[1], Number(match[2])]);
  assert.deepEqual(entries, [[largeName, largeSize], [letterName, letter.length]]);
  assert.deepEqual(run('7z', 'x', '-so', zip, letterName), letter);

  assert.deepEqual(run('bsdtar', '-tf', zip).toString().trim().split('\n'), [largeName, letterName]);
  assert.deepEqual(run('bsdtar', '-xOf', zip, letterName), letter);

  const python = `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    for member in archive.infolist():
        print(member.filename, member.file_size, member.header_offset > 2**32)
    sys.stdout.flush()
    sys.stdout.buffer.write(archive.read(archive.infolist()[1]))
`;
  assert.equal(run('python3', '-c', python, zip).toString(),
               `${largeName} ${largeSize} False\n${letterName} ${letter.length} True\n${letter}`);
});
