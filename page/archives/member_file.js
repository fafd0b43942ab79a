// A member of an archive, of any format, as the list takes a file: its size, its time, its own
// first bytes, and its bytes as a stream, unpacked and checked.

export class MemberFile {
  /** @param {import('./archives.js').ArchiveMember} member as a format's open() gives it */
  constructor(member) {
    this.member = member;
    this.size = member.size;
    this.lastModified = member.modified;
    // What its entry in a zip of the results carries: the archive's own DOS fields unchanged.
    this.zipTimes = { modified: member.modified, dos: member.dos, unixTime: member.unixTime };
    // Read ahead of its turn only where that costs no more than a window of the archive.
    this.readAhead = member.windowed;
  }

  stream() {
    let reader = null;
    const { member } = this;
    return new ReadableStream({
      async start() {
        reader = (await member.stream()).getReader();
      },
      async pull(controller) {
        try {
          const { done, value } = await reader.read();
          if (done) controller.close();
          else controller.enqueue(value);
        } catch (error) {
          controller.error(error);
        }
      },
      cancel: (reason) => reader?.cancel(reason),
    });
  }

  // A small member is read at once; a larger one by hand from its stream (a Response made of
  // the stream would fail with an error of its own, not the stream's, and the reason be lost).
  async arrayBuffer() {
    if (this.member.windowed) {
      const bytes = await this.member.bytes();
      return bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? bytes.buffer : bytes.slice().buffer;
    }
    const bytes = new Uint8Array(this.size);
    let filled = 0;
    const reader = this.stream().getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      bytes.set(value, filled);
      filled += value.length;
    }
    return bytes.buffer;
  }

  // The member's own first bytes, unpacked, for what it is to be judged by: they are read no
  // further than length, however large the member.
  head(length) {
    return this.member.head(Math.min(length, this.size));
  }

  // The whole member, as a reader takes it; or a byte of the archive, which is how a failed read
  // learns whether the archive itself is still there. Never the member's first bytes: those are
  // head's.
  slice(start, end) {
    if (start === 0 && end >= this.size) return this;
    return this.member.probe();
  }
}
