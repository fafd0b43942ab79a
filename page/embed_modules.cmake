# Writes the page's modules into a classic script as byte arrays: a page opened from a folder
# may run its scripts but not fetch a .wasm file beside them.
function(bytes_of path result)
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," array "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" array "${array}")
  set(${result} "${array}" PARENT_SCOPE)
endfunction()
bytes_of(${SCALAR} scalar)
bytes_of(${SIMD128} simd128)
file(WRITE ${OUTPUT} "// Made by the build from the translation library: do not edit.
var translationModules = {
scalar: new Uint8Array([
${scalar}]),
simd128: new Uint8Array([
${simd128}]),
};
")
