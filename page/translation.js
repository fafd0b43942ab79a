// Loads the translation: the SIMD module where the browser validates it, else the scalar one.
// Shared by the page and its tests; translationModules comes from translation_modules.js.
var loadTranslation = async function (modules) {
  var kind = WebAssembly.validate(modules.simd128) ? 'simd128' : 'scalar';
  return loadTranslationModule(modules[kind], kind);
};

var loadTranslationModule = async function (bytes, kind) {
  var memory = null;
  var imports = {
    // The C library's start asks for random bytes once; nothing here depends on them.
    wasi_snapshot_preview1: {
      random_get: function (address, length) {
        crypto.getRandomValues(new Uint8Array(memory.buffer, address, length));
        return 0;
      },
    },
  };
  var instance = (await WebAssembly.instantiate(bytes, imports)).instance;
  var exports = instance.exports;
  memory = exports.memory;
  exports._initialize();
  var address = exports.block_address();
  var size = exports.block_size();
  return {
    kind: kind,
    blockSize: size,
    // The block as bytes; a new view each time, in case the memory has grown.
    block: function () { return new Uint8Array(memory.buffer, address, size); },
    translate: function (offset, count) { exports.translate(offset, count); },
  };
};
