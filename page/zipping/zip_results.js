// A zip of results, made where the store keeps results: "Download all", or an archive's own.
// It touches no element of the page: what it gives is offered by the page.
import { failureOf } from '../words/failures.js';
import { readableOrThrow } from '../stores/kept_results.js';
import { writeZip } from './zip.js';

// store: the store now; names: the list's ResultNames; entries: results as the zip takes them;
// path: an archive's, whose own zip this is (its name as the store gives it), or null for the zip
// of all. Gives {blob, name} to be offered, or {message} where the store saved the zip itself, or
// {message, failed} where it could not be made.
export async function zipOfResults(store, names, entries, path = null) {
  let name = 'converted-1251.zip';
  try {
    name = await store.zipName(names, path);
    const result = await store.create(name, entries.reduce((sum, entry) => sum + entry.file.size, 0));
    let offer;
    try {
      await writeZip(entries, result);
      offer = store.zipOffer(await readableOrThrow(await result.finish()), name);
    } catch (error) {
      await result.abandon();
      throw error;
    }
    return offer.message ? { message: offer.message } : { blob: offer.blob, name };
  } catch (error) {
    return { message: store.zipFailure(failureOf('keep', error, name) === 'full'), failed: true };
  }
}
