// Bundles the page's modules into the classic scripts that a page opened from a folder can run
// (browsers load no module from file://): page.js from main.js, and the worker's
// scratch_writer.js. The translation's two WebAssembly builds come in as the module
// 'translation-modules', their bytes inlined. Run from page/, so that the paths the bundles
// name are the same in every clone.
// With --service-worker, made once every other file of the site is: service_worker.js, which
// keeps the files named (paths in the site folder) for the page to work offline, under the
// version label and their digest.
// Usage: node bundle.mjs ESBUILD_PACKAGE SITE_FOLDER SCALAR.wasm SIMD128.wasm
//        node bundle.mjs ESBUILD_PACKAGE SITE_FOLDER --service-worker VERSION_LABEL FILE...
import { createHash } from 'node:crypto';
import { readFile, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

const [esbuild, site, ...rest] = process.argv.slice(2);
const { build } = createRequire(import.meta.url)(resolve(esbuild));
const classicScript = { bundle: true, format: 'iife', target: 'es2022', charset: 'utf8', legalComments: 'none', logLevel: 'warning' };

if (rest[0] === '--service-worker') {
  const [, version, ...files] = rest;
  const digest = createHash('sha256');
  for (const file of files) digest.update(`${file}\n`).update(await readFile(`${site}/${file}`));
  // The folder itself is what a server gives for the page at its folder's address.
  const paths = ['./', ...files];
  await build({
    ...classicScript,
    entryPoints: ['offline/service_worker.js'],
    outfile: `${site}/service_worker.js`,
    define: { PAGE_VERSION: JSON.stringify(version), PAGE_FILES_DIGEST: JSON.stringify(digest.digest('hex').slice(0, 16)),
              PAGE_FILES: JSON.stringify(paths) },
  });
  process.exit(0);
}
const [scalar, simd128] = rest;

const translationModules = {
  name: 'translation-modules',
  setup(bundle) {
    bundle.onResolve({ filter: /^translation-modules$/ }, (found) => ({ path: found.path, namespace: 'built' }));
    bundle.onLoad({ filter: /.*/, namespace: 'built' }, async () => {
      const bytes = async (path) => `new Uint8Array([${[...await readFile(path)].join(',')}])`;
      return {
        contents: `export const translationModules = { scalar: ${await bytes(scalar)}, simd128: ${await bytes(simd128)} };\n`,
        loader: 'js',
      };
    });
  },
};

for (const [entry, script] of [['main.js', 'page.js'], ['stores/scratch_writer.js', 'scratch_writer.js']]) {
  await build({
    entryPoints: [entry],
    ...classicScript,
    outfile: `${site}/${script}`,
    plugins: [translationModules],
  });
}

// The archive reader's script, archive_reader.js: 7-Zip's WebAssembly, from the pinned 7z-wasm,
// inlined as base64, with the session that drives it, all inside one function,
// archiveReaderMain(scope). The page, which loads the script, starts a worker from that
// function's own text: a worker from a Blob runs where one from a file may not.
// The pinned 7z-wasm, beside the esbuild that builds the page.
const sevenZipPackage = resolve(esbuild, '..', '7z-wasm');
const sevenZipWasm = {
  name: 'seven-zip-wasm',
  setup(bundle) {
    bundle.onResolve({ filter: /^7z-wasm\// }, (found) => ({ path: join(sevenZipPackage, found.path.slice('7z-wasm/'.length)) }));
    bundle.onResolve({ filter: /^seven-zip-wasm$/ }, (found) => ({ path: found.path, namespace: 'built' }));
    bundle.onLoad({ filter: /.*/, namespace: 'built' }, async () => ({
      contents: `export const sevenZipWasm = ${JSON.stringify((await readFile(`${sevenZipPackage}/7zz.wasm`)).toString('base64'))};\n`,
      loader: 'js',
    }));
  },
};
// Emscripten reads a path that 7-Zip passes as UTF-8, and a DOS name is no UTF-8: bytes that are
// not are kept as U+DC80-U+DCFF, one for each, as Python keeps them, where Emscripten would
// make several bytes one letter, the '/' after them included. The session reads them back.
const sevenZipPaths = {
  name: 'seven-zip-paths',
  setup(bundle) {
    bundle.onLoad({ filter: /7z-wasm[\\/]7zz\.es6\.js$/ }, async ({ path }) => {
      const decoder = 'var UTF8ArrayToString=(heapOrArray,idx=0,maxBytesToRead=NaN)=>{var endIdx=idx+maxBytesToRead;' +
        'var endPtr=idx;while(heapOrArray[endPtr]&&!(endPtr>=endIdx))++endPtr;';
      const source = await readFile(path, 'utf8');
      if (source.split(decoder).length !== 2) throw new Error(`${path}: Emscripten's UTF8ArrayToString is not as it was`);
      const kept = 'if(heapOrArray.subarray){var bytes=heapOrArray.subarray(idx,endPtr);try{return new TextDecoder("utf-8",' +
        '{fatal:true}).decode(bytes)}catch{return Array.from(bytes,(b)=>String.fromCharCode(b<128?b:56320|b)).join("")}}';
      return { contents: source.replace(decoder, decoder + kept), loader: 'js' };
    });
  },
};
const reader = await build({
  entryPoints: ['archives/reader/reader_worker.js'],
  ...classicScript,
  globalName: 'archiveReader',
  write: false,
  // 7-Zip's module also runs under Node, whose modules a browser never loads; the page gives it
  // its WebAssembly, so it never looks for a file beside itself.
  external: ['module', 'fs', 'path', 'crypto', 'url'],
  define: { 'import.meta.url': '"about:blank"' },
  plugins: [sevenZipWasm, sevenZipPaths],
});
// The licences of what the site holds: the page's own, and 7-Zip's, as its package gives them.
await writeFile(`${site}/licenses.txt`, [
  'cp866to1251: the page and the program', '', await readFile('../LICENSE', 'utf8'), '',
  '7-Zip, in archive_reader.js, which reads RAR, LZH, CAB and 7z archives for the page', '',
  await readFile(`${sevenZipPackage}/License.txt`, 'utf8'), '', await readFile(`${sevenZipPackage}/unRarLicense.txt`, 'utf8'),
].join('\n'));
await writeFile(`${site}/archive_reader.js`, '// 7-Zip (C) Igor Pavlov, GNU LGPL with the unRAR restriction: see licenses.txt beside this page.\n' +
  `function archiveReaderMain(scope) {\n${reader.outputFiles[0].text}archiveReader.startArchiveReader(scope);\n}\n`);
