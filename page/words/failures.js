// What failed, in the page's own words. The browser's own name and words for it go to the
// console, for whoever looks into a failure; a row shows only the page's.

// step: 'read', 'keep', 'translation' or anything else the page did not expect. Gives the key
// of the words' failures: an archive's own (an ArchiveError) is its reason.
export function failureOf(step, error, path) {
  if (error) console.warn(`${path}: ${error.name}: ${error.message}`);
  if (error?.name === 'ArchiveError') return error.reason;
  if (step === 'read') return error?.name === 'NotFoundError' ? 'gone' : 'unreadable';
  if (step === 'keep' && error?.name === 'WriterStoppedError') return 'stopped';
  if (step === 'keep') return error?.name === 'QuotaExceededError' ? 'full' : 'notKept';
  return step === 'translation' ? 'cannotRun' : 'unexpected';
}

// A sentence followed by the advice of those kinds (words.advice), as one text.
export function withAdvice(sentence, advice) {
  return (words) => [sentence(words), ...advice.map((kind) => words.advice[kind])].join(' ');
}

// The text of a failed row: for a result that could not be kept, with what may help where the
// store keeps results.
export function failureText(step, error, path, store = null) {
  const failure = failureOf(step, error, path);
  // Some sentences take what the archive says: a method, a part's number.
  const sentence = (words) => {
    const text = words.failures[failure];
    return typeof text === 'function' ? text(error.detail) : text;
  };
  return step === 'keep' && store ? withAdvice(sentence, store.advice(failure === 'full')) : sentence;
}
