// The page's service worker under Node: its cache's name, what it keeps and answers from the
// cache, which caches it removes; and the built worker itself, run with the events a browser
// gives it, keeping every file of the built site.
// Usage: node page_service_worker_test.mjs SITE_FOLDER
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';

import { OfflineCache, cacheName } from '../page/offline/offline_cache.js';

const [site] = process.argv.slice(2);
const scope = 'https://example.org/cp866to1251/';

// A CacheStorage of the browser's kind, holding for each request its URL and its cache mode.
class Caches {
  constructor(names = []) {
    this.held = new Map(names.map((name) => [name, new Map()]));
  }

  async open(name) {
    if (!this.held.has(name)) this.held.set(name, new Map());
    const entries = this.held.get(name);
    return {
      async addAll(requests) {
        for (const request of requests) entries.set(request.url, { url: request.url, mode: request.cache });
      },
      async match(request, { ignoreSearch = false } = {}) {
        const url = new URL(request.url);
        if (ignoreSearch) url.search = '';
        return entries.get(url.href);
      },
    };
  }

  async keys() {
    return [...this.held.keys()];
  }

  async delete(name) {
    return this.held.delete(name);
  }
}

function offlineCache(caches, fetched = []) {
  return new OfflineCache({
    caches, scope, version: '1.2.0', files: '0123456789abcdef', paths: ['./', 'index.html', 'page.js'],
    fetch: async (request) => {
      fetched.push(`${request.method} ${request.url}`);
      return { url: request.url, fromNetwork: true };
    },
  });
}

test('the cache is named by the version, the files and the scope', () => {
  const names = [cacheName('1.2.0', 'aaaa', scope), cacheName('1.2.1', 'aaaa', scope), cacheName('1.2.0', 'bbbb', scope),
                 cacheName('1.2.0', 'aaaa', 'https://example.org/other/')];
  assert.equal(new Set(names).size, names.length);
  assert.equal(names[0], 'cp866to1251 1.2.0 aaaa https://example.org/cp866to1251/');
});

test('the page\'s files are kept past the HTTP cache, and answered from the cache before the network', async () => {
  const caches = new Caches();
  const fetched = [];
  const offline = offlineCache(caches, fetched);
  await offline.fill();
  assert.deepEqual([...caches.held.get(offline.name).values()], [
    { url: scope, mode: 'reload' },
    { url: `${scope}index.html`, mode: 'reload' },
    { url: `${scope}page.js`, mode: 'reload' },
  ]);
  // A launch or a link may add a query: the file is the same.
  for (const url of [scope, `${scope}index.html`, `${scope}index.html?from=desktop`, `${scope}page.js`])
    assert.deepEqual(await offline.answer(new Request(url)), { url: url.replace('?from=desktop', ''), mode: 'reload' });
  assert.deepEqual(fetched, []);
  // What the cache does not hold, and what is not a read, go to the network.
  await offline.answer(new Request(`${scope}other.txt`));
  await offline.answer(new Request(`${scope}index.html`, { method: 'POST', body: 'x' }));
  assert.deepEqual(fetched, [`GET ${scope}other.txt`, `POST ${scope}index.html`]);
});

test('taking over removes the caches of this page\'s other versions at its scope, and nothing else', async () => {
  const own = cacheName('1.2.0', '0123456789abcdef', scope);
  const kept = [own, cacheName('1.2.0', '0123456789abcdef', 'https://example.org/another-copy/'), 'another page 1.0',
                `another page 2.0 ${scope}`, `cp866to1251 1.1.0 ffff ${scope}other/`];
  const removed = [cacheName('1.1.0', 'ffff', scope), cacheName('1.2.0', 'eeee', scope)];
  const caches = new Caches([...kept, ...removed]);
  await offlineCache(caches).removeOthers();
  assert.deepEqual((await caches.keys()).sort(), kept.sort());
});

test('the built worker keeps every file of the site, takes over only when asked, and then removes the rest', async () => {
  const caches = new Caches([cacheName('0.9.0', 'ffff', scope)]);
  const listeners = {};
  const calls = [];
  const until = [];
  const worker = {
    caches, Request, URL,
    registration: { scope },
    clients: { claim: async () => calls.push('claim') },
    skipWaiting: () => calls.push('skipWaiting'),
    fetch: async () => assert.fail('the worker fetched past the cache'),
    addEventListener: (type, listener) => {
      listeners[type] = listener;
    },
  };
  const event = (fields = {}) => ({ ...fields, waitUntil: (promise) => until.push(promise), respondWith: (promise) => until.push(promise) });
  vm.runInNewContext(readFileSync(join(site, 'service_worker.js'), 'utf8'), worker);
  listeners.install(event());
  await Promise.all(until.splice(0));
  const [name] = [...caches.held.keys()].filter((name) => !name.startsWith('cp866to1251 0.9.0'));
  const siteFiles = readdirSync(site).filter((file) => file !== 'service_worker.js');
  assert.deepEqual([...caches.held.get(name).keys()].sort(), [scope, ...siteFiles.map((file) => `${scope}${file}`)].sort());
  assert.ok(siteFiles.includes('manifest.webmanifest') && siteFiles.includes('page.js'));

  let answered;
  listeners.fetch({ request: new Request(`${scope}page.js`), respondWith: (promise) => {
    answered = promise;
  } });
  assert.equal((await answered).url, `${scope}page.js`);

  listeners.message({ data: 'something else' });
  assert.deepEqual(calls, []);
  listeners.message({ data: 'take over' });
  assert.deepEqual(calls, ['skipWaiting']);
  listeners.activate(event());
  await Promise.all(until.splice(0));
  assert.deepEqual(await caches.keys(), [name]);
  assert.deepEqual(calls, ['skipWaiting', 'claim']);
});
