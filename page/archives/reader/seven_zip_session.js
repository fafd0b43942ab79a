// One archive read by 7-Zip, compiled to WebAssembly, as its console program reads one: listed
// with `7z l -slt`, then unpacked whole with `7z x`, every member read to its end so that 7-Zip
// checks its CRC. Nothing is written to its file system: each file it writes is caught as it
// is written and handed on, member by member, with its own checks and 7-Zip's verdict on it.
// The same code runs in a worker of the page's and, where none can start, in the page itself.
import { crc32Finish, crc32Start, crc32Update } from '../../bytes/checksum.js';

// A password of the page's, so that 7-Zip never asks for one on its standard input: a member
// that needs its own fails as encrypted.
const noPassword = '-pcp866to1251';
// Not stored: a member is read from the archive where it lies.
const archiveFolder = '/archive';
const outputFolder = '/out/';
// 7-Zip's words for what is wrong with a member, as it prints them after "ERROR: ", and the page's.
/** @type {[RegExp, string][]} */
const memberErrors = [
  [/^CRC Failed/, 'checksum'],
  [/^Wrong password|encrypted/i, 'encrypted'],
  [/^Unsupported Method/, 'method'],
  [/^Unexpected end of (archive|data)/, 'cut'],
];

// Bytes as letters of the same numbers, U+0000-U+00FF: the listing's text with its names' bytes
// unchanged. A decoder labelled latin1 is windows-1252's, which changes 0x80-0x9F.
function letters(bytes) {
  let text = '';
  for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode(...bytes.slice(at, at + 8192));
  return text;
}
const utf8 = new TextEncoder();

// A path as 7-Zip's file system was given it: UTF-8, or bytes of a DOS name each kept as one of
// U+DC80-U+DCFF (the bundle makes Emscripten read them so). Gives its bytes.
function pathBytes(path) {
  if (!/[\udc80-\udcff]/.test(path)) return utf8.encode(path);
  return Uint8Array.from(path, (letter) => letter.charCodeAt(0) & 0xff);
}

const sameBytes = (one, other) => one.length === other.length && one.every((byte, index) => byte === other[index]);

// The blocks of `7z l -slt`: the archive's own properties, then each member's, in order, as
// {key: value}, each value as 7-Zip printed it, its bytes kept in a string of latin-1 letters.
export function listedBlocks(text) {
  const [head, items = ''] = text.split(/\n-{10}\n/);
  const block = (lines) => Object.fromEntries(lines.split('\n').map((line) => /^([A-Za-z][A-Za-z ]*) = (.*)$/.exec(line))
    .filter(Boolean).map(([, key, value]) => [key, value]));
  // The archive's properties are the block after "--" that names it.
  const archive = block(head.split(/\n--\n/).pop() ?? '');
  archive.errors = [...head.matchAll(/^(?:ERROR|Open ERROR|WARNING|Open WARNING) ?=? ?:? (.*)$/gm)].map(([, text]) => text);
  const members = items.split(/\n\n(?=Path = )/).filter((lines) => lines.startsWith('Path = ')).map(block);
  return { archive, members };
}

// "2004-09-06 01:37:56.0000000", the time as the archive holds it on its own clock; or null.
function listedTime(value) {
  const found = /^(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)/.exec(value ?? '');
  return found ? found.slice(1).map(Number) : null;
}

// The formats whose members carry a CRC-32; LZH's is 16 bits, CAB's none, and 7-Zip checks those.
const crc32Types = new Set(['Rar', 'Rar5', '7z']);

// A member as the page takes it from a block of the listing, of an archive of 7-Zip's type. Its
// path's bytes are 7-Zip's: UTF-8 where the archive stores names in Unicode, else the bytes as
// the archiver wrote them.
function listedMember(block, type) {
  const crc = crc32Types.has(type) && /^[0-9A-F]{8}$/.test(block.CRC ?? '') ? Number.parseInt(block.CRC, 16) : null;
  return {
    path: Uint8Array.from(block.Path, (letter) => letter.charCodeAt(0)),
    folder: block.Folder === '+' || /D/.test((block.Attributes ?? '').split(' ')[0]),
    size: Number(block.Size ?? 0),
    crc,
    time: listedTime(block.Modified),
    host: block['Host OS'] ?? null,
    encrypted: block.Encrypted === '+',
    method: block.Method ?? null,
  };
}

// Emscripten's file system of Blobs reads each read 7-Zip makes from the Blob, and a read from
// a Blob costs Chromium a round trip to its browser process: ten thousand members' headers,
// read a few bytes at a time, took half a minute. Read instead a MiB at a time, and the next
// reads from it.
const readBlock = 1 << 20;
function readInBlocks(workerFileSystem) {
  const blocks = new Map(); // a file's node: the block last read of it
  workerFileSystem.stream_ops.read = (stream, buffer, offset, length, position) => {
    const blob = stream.node.contents;
    const end = Math.min(blob.size, position + length);
    let at = position;
    while (at < end) {
      let block = blocks.get(stream.node);
      if (!block || at < block.start || at >= block.start + block.bytes.length) {
        const start = at - (at % readBlock);
        // @ts-ignore: a worker's own reader
        block = { start, bytes: new Uint8Array(new FileReaderSync().readAsArrayBuffer(blob.slice(start, start + readBlock))) };
        blocks.set(stream.node, block);
      }
      const count = Math.min(end - at, block.start + block.bytes.length - at);
      buffer.set(block.bytes.subarray(at - block.start, at - block.start + count), offset + at - position);
      at += count;
    }
    return Math.max(0, end - position);
  };
}

// scope: where messages come and go, a worker's own or the page's stand-in for one.
// createSevenZip: 7-Zip's module factory; wasmBinary: its WebAssembly bytes.
// Answers {ping} with {ready: true}. Takes one message, {files: [{name, file}]}: the archive's
// parts, the first opened, the others beside it as its volumes. Posts {listed: {archive,
// members}}, then for each member it writes {chunk: {index, bytes}} as they come and {member:
// {index, failure}} (failure: a reason of the page's words, or null), then {ended: {errors}};
// or {failed: message} where 7-Zip cannot start.
export function serveArchiveReading(scope, createSevenZip, wasmBinary) {
  scope.onmessage = ({ data }) => {
    // The page's first word to a worker, which tells it the worker runs.
    if (data.ping) {
      scope.postMessage({ ready: true });
      return;
    }
    readArchive(data.files, createSevenZip, wasmBinary, (message, transfer) => scope.postMessage(message, transfer))
      .catch((error) => scope.postMessage({ failed: String(error?.message ?? error) }));
  };
}

async function readArchive(files, createSevenZip, wasmBinary, post) {
  const output = [];
  let errorLine = [];
  const errors = [];
  let onErrorLine = (line) => line.trim() && errors.push(line.trim());
  const sevenZip = await createSevenZip({
    // Its WebAssembly is given: it looks for no file beside itself.
    wasmBinary, locateFile: () => '7zz.wasm', stdin: () => null, stdout: (code) => output.push(code & 0xff),
    stderr: (code) => {
      if (code !== 10) errorLine.push(code & 0xff);
      else {
        onErrorLine(letters(errorLine));
        errorLine = [];
      }
    },
    print: () => {}, printErr: () => {},
  });
  const { FS } = sevenZip;
  FS.mkdir(archiveFolder);
  if ('FileReaderSync' in globalThis) {
    // A worker reads the archive where it lies, a piece at a time.
    readInBlocks(sevenZip.WORKERFS);
    FS.mount(sevenZip.WORKERFS, { blobs: files.map(({ name, file }) => ({ name, data: file })) }, archiveFolder);
  } else {
    for (const { name, file } of files) FS.writeFile(`${archiveFolder}/${name}`, new Uint8Array(await file.arrayBuffer()));
  }
  const archivePath = `${archiveFolder}/${files[0].name}`;
  sevenZip.callMain(['l', '-slt', noPassword, archivePath]);
  const listing = listedBlocks(letters(output));
  const members = listing.members.map((block) => listedMember(block, listing.archive.Type));
  listing.archive.errors.push(...errors.splice(0));
  post({ listed: { archive: listing.archive, members } });
  if (members.length === 0) {
    post({ ended: { errors } });
    return;
  }

  // Members are written in their order, folders made and not written: each file opened is the
  // next member that is not a folder, and the one whose path it bears, where it bears one.
  const written = new Map(); // 7-Zip's stream: {index, size, crc}
  const failures = new Map();
  const reported = new Set();
  let next = 0;
  let last = null; // the member closed last, whose error 7-Zip prints after it
  const samePath = (index, path) => sameBytes(members[index].path, path);
  const report = (index) => {
    if (index === null || reported.has(index)) return;
    reported.add(index);
    post({ member: { index, failure: failures.get(index) ?? null } });
  };
  const memberFor = (path) => {
    let index = next;
    while (index < members.length && (members[index].folder || !samePath(index, path))) ++index;
    if (index === members.length) {
      index = next;
      while (index < members.length && members[index].folder) ++index;
    }
    next = index + 1;
    return index < members.length ? index : null;
  };
  onErrorLine = (line) => {
    const found = /^ERROR: (.*) : (.*)$/.exec(line);
    if (!found) {
      if (line.trim()) errors.push(line.trim());
      return;
    }
    const [, reason, path] = found;
    const byPath = members.findIndex((member, index) => !reported.has(index) && letters(member.path) === path);
    const index = last !== null && letters(members[last].path) === path ? last : byPath;
    if (index < 0) return errors.push(line);
    failures.set(index, memberErrors.find(([pattern]) => pattern.test(reason))?.[1] ?? 'damagedData');
  };
  const { open, write, close } = FS;
  FS.open = function (path, flags, mode) {
    const stream = open.call(this, path, flags, mode);
    if (typeof path === 'string' && path.startsWith(outputFolder)) {
      report(last);
      last = null;
      const index = memberFor(pathBytes(path.slice(outputFolder.length)));
      if (index !== null) written.set(stream, { index, size: 0, crc: crc32Start });
    }
    return stream;
  };
  FS.write = function (stream, buffer, offset, length, position, canOwn) {
    const member = written.get(stream);
    if (!member) return write.call(this, stream, buffer, offset, length, position, canOwn);
    // Written in order, as 7-Zip writes what it unpacks; a write anywhere else would be a hole.
    if (position !== undefined && position !== member.size) failures.set(member.index, 'damagedData');
    const bytes = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length).slice();
    member.size += length;
    member.crc = crc32Update(member.crc, bytes);
    post({ chunk: { index: member.index, bytes } }, [bytes.buffer]);
    return length;
  };
  FS.close = function (stream) {
    const member = written.get(stream);
    if (member) {
      written.delete(stream);
      const listed = members[member.index];
      // 7-Zip's own check, and the page's: the size listed, and the CRC-32 where it is one.
      if (member.size !== listed.size) failures.set(member.index, 'damagedData');
      else if (listed.crc !== null && crc32Finish(member.crc) !== listed.crc) failures.set(member.index, 'checksum');
      last = member.index;
    }
    return close.call(this, stream);
  };
  FS.mkdir('/out');
  sevenZip.callMain(['x', '-o/out', '-y', '-bso0', '-bsp0', noPassword, archivePath]);
  report(last);
  // A member never written is empty, as a link is to 7-Zip, or failed before it began: by the
  // reason printed, or as damaged.
  for (const [index, member] of members.entries()) {
    if (member.folder || reported.has(index)) continue;
    if (!failures.has(index) && member.size > 0) failures.set(index, member.encrypted ? 'encrypted' : 'damagedData');
    report(index);
  }
  post({ ended: { errors } });
}
