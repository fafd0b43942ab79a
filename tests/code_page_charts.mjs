// The mapping as the published charts give it, independent of the table under test: Node
// decodes both code pages, and box drawing follows the documented rule.
export function chartTable() {
  const fromDos = new TextDecoder('ibm866');
  const fromWindows = new TextDecoder('windows-1251');
  const windowsByte = new Map();
  for (let byte = 0x80; byte < 0x100; ++byte) windowsByte.set(fromWindows.decode(Uint8Array.of(byte)), byte);
  const toBar = '│║┤╡╢╣├╞╟╠┼╬╫╪';
  const toUnderscore = '─═┴┬╩╦╧╨╤╥';
  const table = Uint8Array.from({ length: 256 }, (_, byte) => byte);
  for (let byte = 0x80; byte < 0x100; ++byte) {
    const character = fromDos.decode(Uint8Array.of(byte));
    if (toBar.includes(character)) table[byte] = 0x7c;
    else if (toUnderscore.includes(character)) table[byte] = 0x5f;
    else if ((character >= 'А' && character <= 'я') || character === 'Ё' || character === 'ё')
      table[byte] = windowsByte.get(character);
    else table[byte] = 0x20;
  }
  return table;
}

// Bytes from a small generator with a fixed seed, so that a failure repeats.
export function randomBytes(count, seed) {
  const bytes = new Uint8Array(count);
  let state = seed;
  for (let i = 0; i < count; ++i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}
