// What is wrong with an archive or one of its members, whatever its format. reason: a key of the
// words' failures; detail: what that sentence needs, a method's name or a part's number.
export class ArchiveError extends Error {
  constructor(reason, detail = null) {
    super(reason);
    this.name = 'ArchiveError';
    this.reason = reason;
    this.detail = detail;
  }
}
