// The script of the archive reader: 7-Zip's WebAssembly, inlined, with the session that drives
// it. The page loads it only when an archive of a format 7-Zip reads for it is chosen, and runs
// it in a worker made from its own text, which runs from a folder as well as from a server.
import createSevenZip from '7z-wasm/7zz.es6.js';
import { sevenZipWasm } from 'seven-zip-wasm';
import { serveArchiveReading } from './seven_zip_session.js';

// scope: a worker's global scope, or the page's stand-in for one.
export function startArchiveReader(scope) {
  const text = atob(sevenZipWasm);
  const wasmBinary = new Uint8Array(text.length);
  for (let index = 0; index < text.length; ++index) wasmBinary[index] = text.charCodeAt(index);
  serveArchiveReading(scope, createSevenZip, wasmBinary);
}
