// A .zip of files stored as they are (text this small gains little from deflate, and storing
// needs no library): each file's local header and bytes, then the central directory.
'use strict';

var crcTable = (function () {
  var table = new Uint32Array(256);
  for (var n = 0; n < 256; ++n) {
    var c = n;
    for (var k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

async function crc32Of(blob) {
  var crc = 0xffffffff;
  var step = 1 << 22;
  for (var offset = 0; offset < blob.size; offset += step) {
    var bytes = new Uint8Array(await blob.slice(offset, offset + step).arrayBuffer());
    for (var i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// entries: [{name, blob}]; names are stored as UTF-8. Files and the whole archive must stay
// under 4 GiB, as in any zip without its 64-bit extension.
async function makeZip(entries) {
  var parts = [];
  var directory = [];
  var offset = 0;
  var now = new Date();
  var time = (now.getHours() << 11) | (now.getMinutes() << 5) | (now.getSeconds() >> 1);
  var date = ((now.getFullYear() - 1980) << 9) | ((now.getMonth() + 1) << 5) | now.getDate();
  // The fields a member's local header and its directory entry share, from at onwards.
  function writeSharedFields(header, at, crc, size, nameLength) {
    header.setUint16(at, 20, true); // version needed: 2.0
    header.setUint16(at + 2, 0x0800, true); // the name is UTF-8
    header.setUint16(at + 4, 0, true); // stored
    header.setUint16(at + 6, time, true);
    header.setUint16(at + 8, date, true);
    header.setUint32(at + 10, crc, true);
    header.setUint32(at + 14, size, true); // compressed
    header.setUint32(at + 18, size, true);
    header.setUint16(at + 22, nameLength, true);
  }
  var used = new Set();
  for (var index = 0; index < entries.length; ++index) {
    var entry = entries[index];
    var name = entry.name;
    // Two files of one name would overwrite each other when unpacked.
    for (var copy = 2; used.has(name); ++copy) name = entry.name.replace(/(\.[^.]*)?$/, '-' + copy + '$1');
    used.add(name);
    var nameBytes = new TextEncoder().encode(name);
    var crc = await crc32Of(entry.blob);
    var size = entry.blob.size;
    var local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    writeSharedFields(local, 4, crc, size, nameBytes.length);
    parts.push(local, nameBytes, entry.blob);

    var central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(4, 20, true); // made by: 2.0
    writeSharedFields(central, 6, crc, size, nameBytes.length);
    central.setUint32(42, offset, true);
    directory.push(central, nameBytes);
    offset += 30 + nameBytes.length + size;
  }
  var directorySize = directory.reduce(function (sum, part) {
    return sum + part.byteLength;
  }, 0);
  var end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, directorySize, true);
  end.setUint32(16, offset, true);
  return new Blob(parts.concat(directory, [end]), { type: 'application/zip' });
}
