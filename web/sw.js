// The page's service worker: each build's files in a cache of its own, so that a second visit starts
// and plays without the network. web/stamp_sw.mjs writes the build's version and files below.
const BUILD = /*BUILD*/ { version: 'unstamped', files: {} } /*BUILD*/;
const CACHE = 'quenbrook-' + BUILD.version;
const SCOPE = new URL('./', self.location).pathname;

const hex = (bytes) => [...new Uint8Array(bytes)].map((b) => b.toString(16).padStart(2, '0')).join('');

// Every file must be this build's or nothing is kept: a deploy caught half done fails the install,
// and the build before it goes on serving.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    try {
      const fetched = await Promise.all(Object.entries(BUILD.files).map(async ([name, sha]) => {
        const response = await fetch(name, { cache: 'no-cache' });
        if (!response.ok) throw new Error(`${name}: ${response.status}`);
        const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
        if (digest !== sha) throw new Error(`${name} is not the file of build ${BUILD.version}`);
        return [name, response];
      }));
      const cache = await caches.open(CACHE);
      for (const [name, response] of fetched) await cache.put(name, response);
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
  })());
});

// The page asks once the running game has fetched all it needs: from then on only the new build.
self.addEventListener('message', (event) => {
  if (event.data === 'qb-take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('quenbrook-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin || !url.pathname.startsWith(SCOPE)) return;
  let name = url.pathname.slice(SCOPE.length);
  if (request.mode === 'navigate' || name === '') name = 'index.html';
  if (!(name in BUILD.files)) return;
  event.respondWith((async () => {
    const hit = await caches.match(name, { cacheName: CACHE });
    return hit || fetch(request);
  })());
});
