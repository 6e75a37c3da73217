// SPDX-License-Identifier: GPL-3.0-or-later
// The page's service worker: keeps the page and the WebAssembly core so that the page opens and
// reads sources with no network after the first visit. Nothing is sent anywhere; it only
// answers the page's own requests from its cache. scripts/web stamps VERSION with a hash of
// the site's files, so a new build replaces the whole cache at once.
'use strict';

const VERSION = 'dev';
const CACHE = `quorvel-${VERSION}`;
const FILES = ['./', 'index.html', 'style.css', 'main.js', 'worker.js', 'quorvel-core.js', 'quorvel-core.wasm',
  'icon.svg', 'manifest.webmanifest'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('quorvel-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The cache first (it holds one build's files, all matching); the network for anything else.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const hit = await cache.match(request, { ignoreSearch: true }) ||
      (request.mode === 'navigate' ? await cache.match('./') : undefined);
    return hit || fetch(request);
  }));
});
