// Bundles the page's modules into the classic scripts that a page opened from a folder can run
// (browsers load no module from file://): page.js from main.js, and the worker's
// scratch_writer.js. The translation's two WebAssembly builds come in as the module
// 'translation-modules', their bytes inlined. Run from page/, so that the paths the bundles
// name are the same in every clone.
// Usage: node bundle.mjs ESBUILD_PACKAGE SITE_FOLDER SCALAR.wasm SIMD128.wasm
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';

const [esbuild, site, scalar, simd128] = process.argv.slice(2);
const { build } = createRequire(import.meta.url)(resolve(esbuild));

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

for (const [entry, script] of [['main.js', 'page.js'], ['scratch_writer.js', 'scratch_writer.js']]) {
  await build({
    entryPoints: [entry],
    outfile: `${site}/${script}`,
    bundle: true,
    format: 'iife',
    target: 'es2022',
    charset: 'utf8',
    legalComments: 'none',
    plugins: [translationModules],
    logLevel: 'warning',
  });
}
