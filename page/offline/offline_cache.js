// What the page's service worker does, apart from the worker's events, so that Node can run it:
// it keeps the page's files in a cache of this version's own, answers from it before the
// network, and once this version takes over, removes the caches of the versions before it.
// caches: a CacheStorage; fetch: the worker's; scope: the registration's, so that two copies of
// the page on one origin (/v1/, /v2/) keep their caches apart.

const prefix = 'cp866to1251 ';

// version: the version label; files: the digest of the page's files, so that a build of other
// files under the same label is a version of its own too.
export function cacheName(version, files, scope) {
  return `${prefix}${version} ${files} ${scope}`;
}

export class OfflineCache {
  // paths: the page's files, relative to the scope ('./' for its folder itself).
  constructor({ caches, fetch, scope, version, files, paths }) {
    this.caches = caches;
    this.fetch = fetch;
    this.scope = scope;
    this.paths = paths;
    this.name = cacheName(version, files, scope);
  }

  // Fetched past the browser's HTTP cache, which may still hold the version before.
  async fill() {
    const cache = await this.caches.open(this.name);
    await cache.addAll(this.paths.map((path) => new Request(new URL(path, this.scope), { cache: 'reload' })));
  }

  // A request for one of the page's files is answered from the cache, a launch's or a link's
  // query left aside; anything else, and a file the cache has lost, from the network.
  async answer(request) {
    if (request.method === 'GET') {
      const cache = await this.caches.open(this.name);
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) return kept;
    }
    return this.fetch(request);
  }

  // Only this page's caches, at this scope: the origin may hold other pages'.
  async removeOthers() {
    for (const name of await this.caches.keys()) {
      if (name.startsWith(prefix) && name.endsWith(` ${this.scope}`) && name !== this.name) await this.caches.delete(name);
    }
  }
}
