// The page's reading of RAR, LZH, CAB and 7z archives under Node, through the built archive
// reader (7-Zip's WebAssembly, run in the test as the page runs it where no worker starts): the
// archives of reader_fixtures.mjs, compared with the files they hold, and public archives of
// libarchive's test suite (archives/libarchive), compared with what The Unarchiver (Debian's
// unar) unpacks from them. Damage, passwords, volumes, a RAR after a program, and the limits.
// Usage: node page_reader_test.mjs SITE_FOLDER ARCHIVES_FOLDER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { lstatSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { test } from 'node:test';
import { crc32 } from 'node:zlib';

import { archiveFormatOf, archiveFormatWithin, openArchive } from '../page/archives/archives.js';
import * as rar from '../page/archives/formats/rar.js';
import { readThroughReader, useReaderScript } from '../page/archives/reader/archive_reader.js';
import { readerMembers, storedRar, storedTime } from './reader_fixtures.mjs';
import { encode } from './page_fixtures.mjs';

const [site, archives] = process.argv.slice(2);
// The reader's script as the page loads it; its 7-Zip, built to run under Node too, is kept from
// Node's own modules, as it is in a browser.
const readerMain = new Function('process', `${readFileSync(join(site, 'archive_reader.js'), 'utf8')}\nreturn archiveReaderMain;`)();
useReaderScript(async () => readerMain);

const fixture = (name) => readFileSync(join(archives, name));
const fileOf = (name, bytes = fixture(name)) => new File([bytes], name.split('/').pop());

// Every member that opening the archive at path in the list gives: {path: bytes} or, for one that
// cannot be read, {path: failure}.
async function opened(files, path = files[0].name) {
  const head = new Uint8Array(await files[0].slice(0, 16384).arrayBuffer());
  const format = archiveFormatOf(head) ?? await archiveFormatWithin(files[0], head);
  assert.ok(format, `${path}: an archive`);
  const indices = files.map((file) => format.volumeIndex(file.name) ?? 0);
  const { found, cut } = await openArchive(format, files, path, indices);
  const members = {};
  for (const entry of found) {
    members[entry.path] = entry.error ? entry.error.reason
      : await entry.file.arrayBuffer().then((buffer) => Buffer.from(buffer), (error) => error.reason ?? error.name);
  }
  return { kind: format.kind, members, cut };
}
const reason = (promise) => promise.then(() => null, (error) => error.reason ?? error.message);

// What unar unpacks from files[0], with its volumes beside it: {path: bytes}.
function unpackedByUnar(paths) {
  const into = mkdtempSync(join(tmpdir(), 'unar-'));
  execFileSync('unar', ['-q', '-D', '-o', into, paths[0]]);
  const found = {};
  const walk = (folder) => {
    for (const name of readdirSync(folder)) {
      const path = join(folder, name);
      const kind = lstatSync(path);
      if (kind.isDirectory()) walk(path);
      else if (!kind.isSymbolicLink()) found[relative(into, path)] = readFileSync(path);
    }
  };
  walk(into);
  rmSync(into, { recursive: true, force: true });
  return found;
}

test('each format\'s members come out whole, their names in code page 866 read as DOS wrote them', async () => {
  for (const [name, members] of Object.entries(readerMembers)) {
    const expected = Object.fromEntries(Object.entries(members).filter(([, bytes]) => bytes)
      .map(([path, bytes]) => [`${name.replace(/\.\w+$/, '')}/${path}`, Buffer.from(bytes)]));
    const got = await opened([fileOf(name)]);
    assert.deepEqual(got.members, expected, name);
  }
  // The DOS fields of a RAR's member come into its zip unchanged.
  const [member] = (await openArchive(rar, [fileOf('stored.rar')], 'stored.rar')).found;
  assert.deepEqual(member.file.zipTimes.dos, storedTime);
});

test('public RAR, LZH and CAB archives of every version unpack as The Unarchiver unpacks them', async () => {
  for (const name of ['test_read_format_rar2_v20.rar', 'test_read_format_rar_compress_normal.rar',
    'test_read_format_rar5_compressed.rar', 'test_read_format_rar5_unicode.rar', 'test_read_format_cab_3.cab',
    'test_read_format_lha_header0.lzh', 'test_read_format_rar_sfx.exe']) {
    const path = join(archives, 'libarchive', name);
    const folder = name.replace(/\.\w+$/, '');
    const expected = Object.fromEntries(Object.entries(unpackedByUnar([path])).map(([member, bytes]) => [`${folder}/${member}`, bytes]));
    const got = await opened([fileOf(`libarchive/${name}`)]);
    // A link, which unar makes a link and 7-Zip a file of its target's name, is left out.
    for (const member of Object.keys(got.members)) if (!(member in expected)) delete got.members[member];
    assert.deepEqual(got.members, expected, name);
    assert.ok(Object.keys(expected).length > 0, name);
  }
});

test('a damaged member fails alone and the next come whole; a cut archive gives those before the cut', async () => {
  const members = readerMembers['stored.rar'];
  const bytes = storedRar(members);
  const damaged = Buffer.from(bytes);
  damaged[damaged.indexOf(Buffer.from(members['ПИСЬМА/ПРИКАЗ.TXT'])) + 100] ^= 0x20;
  assert.deepEqual((await opened([fileOf('stored.rar', damaged)])).members, {
    'stored/ПИСЬМА/ПРИКАЗ.TXT': 'checksum', 'stored/ПИСЬМА/ОПИСЬ.TXT': Buffer.from(members['ПИСЬМА/ОПИСЬ.TXT']),
    'stored/СПРАВКА.TXT': Buffer.from(members['СПРАВКА.TXT']),
  });
  const cut = await opened([fileOf('stored.rar', bytes.subarray(0, bytes.indexOf(Buffer.from(members['СПРАВКА.TXT'])) + 50))]);
  assert.deepEqual(cut.members['stored/ПИСЬМА/ОПИСЬ.TXT'], Buffer.from(members['ПИСЬМА/ОПИСЬ.TXT']));
  assert.equal(typeof cut.members['stored/СПРАВКА.TXT'], 'string', 'the member cut short fails');
  // LZH and CAB carry no CRC-32, and 7-Zip's own check is the page's: an LZH member's CRC-16.
  const lzh = Buffer.from(fixture('lh0.lzh'));
  lzh[lzh.indexOf(Buffer.from(readerMembers['lh0.lzh']['ПРИКАЗ.TXT'])) + 100] ^= 0x20;
  assert.deepEqual((await opened([fileOf('lh0.lzh', lzh)])).members, { 'lh0/ПРИКАЗ.TXT': 'checksum' });
  // Cut inside its first header: no archive at all behind the mark.
  assert.equal(await reason(opened([fileOf('stored.rar', bytes.subarray(0, 15))])), 'damagedArchive');
});

test('a member that needs a password fails as encrypted, and those that do not come whole', async () => {
  const { members } = await opened([fileOf('libarchive/test_read_format_rar4_encrypted.rar')]);
  const kept = Object.fromEntries(Object.entries(members).map(([path, value]) => [path, typeof value === 'string' ? value : 'whole']));
  assert.deepEqual(kept, {
    'test_read_format_rar4_encrypted/a.txt': 'whole', 'test_read_format_rar4_encrypted/b.txt': 'encrypted',
    'test_read_format_rar4_encrypted/c.txt': 'whole', 'test_read_format_rar4_encrypted/d.txt': 'encrypted',
  });
});

// libarchive's set of three, once under its own names and once with RAR 2's (.RAR, .R00,
// .R01): its main headers' flag for the new names cleared, their checksums made again.
const volumeSet = [1, 2, 3].map((part) => fixture(`libarchive/test_rar_multivolume_single_file.part${part}.rar`));
function withOldNames(volume) {
  const bytes = Buffer.from(volume);
  bytes.writeUInt16LE(bytes.readUInt16LE(10) & ~0x10, 10);
  bytes.writeUInt16LE(crc32(bytes.subarray(9, 20)) & 0xffff, 7);
  return bytes;
}

test('the volumes of a RAR set chosen together are one archive, under either way of naming them', async () => {
  const expected = unpackedByUnar([join(archives, 'libarchive/test_rar_multivolume_single_file.part1.rar')]);
  const [[member, bytes]] = Object.entries(expected);
  const newNames = volumeSet.map((volume, index) => fileOf(`ТОМ.part${index + 1}.rar`, volume));
  assert.deepEqual((await opened(newNames)).members, { [`ТОМ/${member}`]: bytes });
  const oldNames = ['ТОМ.RAR', 'ТОМ.R00', 'ТОМ.R01'].map((name, index) => fileOf(name, withOldNames(volumeSet[index])));
  assert.deepEqual((await opened(oldNames)).members, { [`ТОМ/${member}`]: bytes });
  // Without the middle one, or without the first, the set is refused with the names of those missing.
  const missing = async (files) => {
    const indices = files.map((file) => rar.volumeIndex(file.name));
    const error = await openArchive(rar, files, files[0].name, indices).then(() => null, (failure) => failure);
    return [error?.reason, error?.detail];
  };
  assert.deepEqual(await missing([newNames[0]]), ['missingVolumes', ['ТОМ.part2.rar']]);
  assert.deepEqual(await missing([newNames[1]]), ['missingVolumes', ['ТОМ.part1.rar', 'ТОМ.part3.rar']]);
  assert.deepEqual(await missing([oldNames[0], oldNames[2]]), ['missingVolumes', ['ТОМ.R00']]);
});

test('RAR volumes are named and placed as WinRAR and RAR for DOS named them', () => {
  for (const [path, index, set, second] of [
    ['ТОМ.RAR', 0, 'ТОМ', 'ТОМ.R00'], ['ТОМ.R00', 1, 'ТОМ', 'ТОМ.R00'], ['тома/том.r11', 12, 'тома/том', 'тома/том.r00'],
    ['ТОМ.part1.rar', 0, 'ТОМ', 'ТОМ.part2.rar'], ['ТОМ.PART07.RAR', 6, 'ТОМ', 'ТОМ.PART02.RAR'], ['ТОМ.TXT', null, 'ТОМ', null],
  ]) {
    assert.equal(rar.volumeIndex(path), index, path);
    assert.equal(rar.volumeSet(path), set, path);
    if (second) assert.equal(rar.volumeName(path, 1), second, path);
  }
});

test('a RAR after a program is found; a program with none is no archive', async () => {
  const stub = Buffer.concat([Buffer.from('MZ'), Buffer.alloc(2000, 0x90)]);
  const bytes = Buffer.concat([stub, fixture('stored.rar')]);
  assert.equal(await rar.within(new Blob([bytes])), true);
  assert.equal(await rar.within(new Blob([stub])), false);
  assert.deepEqual(Object.keys((await opened([fileOf('ПИСЬМА.EXE', bytes)])).members).length, 3);
});

test('an archive larger than the reader unpacks is refused before it is read, a smaller one in the page too', async () => {
  const huge = { name: 'huge.rar', file: /** @type {Blob} */ ({ size: 2 ** 31 }) };
  assert.equal(await reason(readThroughReader([huge])), 'tooLargeForReader');
  // Under Node, as where no worker starts, the reader runs in the page: 16 MiB at most, packed
  // or unpacked, the second told by the listing of a 7z that packs 17 MiB of letters small.
  const inPage = { name: 'big.rar', file: new Blob([fixture('stored.rar'), new Uint8Array(17 << 20)]) };
  assert.equal(await reason(readThroughReader([inPage])), 'tooLargeInPage');
  const packed = mkdtempSync(join(tmpdir(), 'packed-'));
  execFileSync('7z', ['a', join(packed, 'big.7z'), '-siБОЛЬШОЙ.TXT'],
               { input: Buffer.alloc(17 << 20, 'ПРИКАЗ '), stdio: ['pipe', 'ignore', 'ignore'] });
  const small = { name: 'big.7z', file: new Blob([readFileSync(join(packed, 'big.7z'))]) };
  rmSync(packed, { recursive: true, force: true });
  assert.ok(small.file.size < 1 << 20);
  assert.equal(await reason(readThroughReader([small])), 'tooLargeInPage');
});

test('a reader script that cannot be loaded fails the archive with why, and is asked for again', async () => {
  // As a page copied without it, and then with it.
  let asked = 0;
  useReaderScript(async () => {
    if (++asked === 1) throw new Error('no such file');
    return readerMain;
  });
  assert.equal(await reason(opened([fileOf('stored.rar')])), 'readerMissing');
  assert.equal(Object.keys((await opened([fileOf('stored.rar')])).members).length, 3);
  assert.equal(asked, 2);
});

test('a DOS name that is no UTF-8 and one that is both reach the page as DOS wrote them', async () => {
  // "Отчёт за март" in code page 866 is no UTF-8; "рап" is (E0 A0 AF), and a RAR from DOS is read as 866.
  const names = { 'ОТЧЁТ.TXT': encode('март\r\n', 'ibm866'), 'рап.TXT': encode('рап\r\n', 'ibm866') };
  const { members } = await opened([fileOf('names.rar', storedRar(names))]);
  assert.deepEqual(Object.keys(members), ['names/ОТЧЁТ.TXT', 'names/рап.TXT']);
});
