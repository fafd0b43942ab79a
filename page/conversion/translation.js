// Loads the translation: the SIMD module where the browser validates it, else the scalar one.
// modules holds the bytes of both builds ({scalar, simd128}).
export async function loadTranslation(modules) {
  const kind = WebAssembly.validate(modules.simd128) ? 'simd128' : 'scalar';
  return loadTranslationModule(modules[kind], kind);
}

export async function loadTranslationModule(bytes, kind) {
  let memory = null;
  const imports = {
    // The C library's start asks for random bytes once; nothing here depends on them.
    wasi_snapshot_preview1: {
      random_get(address, length) {
        crypto.getRandomValues(new Uint8Array(memory.buffer, address, length));
        return 0;
      },
    },
  };
  const { instance } = await WebAssembly.instantiate(bytes, imports);
  /**
   * What translation_module.cpp exports: its memory, the block it translates in place, and the
   * counts of the bytes it makes blanks.
   * @type {{memory: WebAssembly.Memory, _initialize(): void, block_address(): number, block_size(): number,
   *   translate(offset: number, count: number): void, count_blanked(count: number): void, blanked_address(): number,
   *   reset_blanked(): void}}
   */
  const exports = /** @type {any} */ (instance.exports);
  memory = exports.memory;
  exports._initialize();
  const address = exports.block_address();
  const size = exports.block_size();
  return {
    kind,
    blockSize: size,
    // The block as bytes; a new view each time, in case the memory has grown.
    block: () => new Uint8Array(memory.buffer, address, size),
    translate: (offset, count) => exports.translate(offset, count),
    // Counting the bytes 0xF2-0xFF of the block's first count bytes, before they are translated.
    countBlanked: (count) => exports.count_blanked(count),
    // Gives the counts since the last call, each byte from 0xF2 to 0xFF, and starts again.
    takeBlanked: () => {
      const counts = [...new Uint32Array(memory.buffer, exports.blanked_address(), 14)];
      exports.reset_blanked();
      return counts;
    },
  };
}
