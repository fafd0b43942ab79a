// The page's service worker, registered where the page is served from a secure origin: the page
// works offline once visited. A new version installs beside the one in use and waits; it takes
// over only when a page asks (the user chose to reload), so that no conversion is cut short.
// The bundle defines the version, the digest of the page's files and their paths.
import { OfflineCache } from './offline_cache.js';

/* global PAGE_VERSION, PAGE_FILES_DIGEST, PAGE_FILES */
const offline = new OfflineCache({
  caches, fetch: (request) => fetch(request), scope: registration.scope,
  version: PAGE_VERSION, files: PAGE_FILES_DIGEST, paths: PAGE_FILES,
});

addEventListener('install', (event) => event.waitUntil(offline.fill()));
addEventListener('activate', (event) => event.waitUntil(offline.removeOthers().then(() => clients.claim())));
addEventListener('fetch', (event) => event.respondWith(offline.answer(event.request)));
addEventListener('message', (event) => {
  if (event.data === 'take over') skipWaiting();
});
