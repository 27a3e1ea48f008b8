// The site's service worker: keeps one build of the game, whole, so that it starts with no
// network after one visit. Each build has a cache of its own, named by its version; a new
// build is fetched whole into its own cache (every file checked against the build's digests)
// and only then replaces the old one, which is deleted. The page asks for its files by its
// build's version, so a page is never served another build's files.
'use strict';

const VERSION = '@VERSION@';
const CACHE = `perumia-${VERSION}`;
// The page itself, as the folder and by name; then each file by its versioned address, with
// the SHA-256 (hex) of its bytes.
const PAGE = ['./', 'index.html'];
const FILES = @SW_FILES@;

async function hex(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

async function keepBuild() {
  const cache = await caches.open(CACHE);
  try {
    // Past the browser's HTTP cache: the host's own files, as they are now.
    await cache.addAll([...PAGE, ...FILES.map((file) => file.url)].map((url) => new Request(url, { cache: 'reload' })));
    for (const file of FILES) {
      const response = await cache.match(file.url);
      if ((await hex(await response.arrayBuffer())) !== file.sha256) throw new Error(`${file.url} is not this build's`);
    }
    for (const url of PAGE) {
      const page = await (await cache.match(url)).text();
      if (!page.includes(`data-build="${VERSION}"`)) throw new Error(`${url} is not this build's`);
    }
  } catch (e) {
    // The host changed under us, or the network went: keep nothing of it, try on the next visit.
    await caches.delete(CACHE);
    throw e;
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepBuild().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('perumia-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page from the host when it can be reached, so that a new build is played on the next
// visit; from the cache when it cannot.
async function page(request) {
  const cached = caches.match(request, { cacheName: CACHE, ignoreSearch: true });
  try {
    const response = await fetch(request);
    if (response.ok) return response;
    return (await cached) || response;
  } catch (e) {
    const hit = await cached;
    if (hit) return hit;
    throw e;
  }
}

// Every other file from this build's cache, or else from the host. Looked up by name rather
// than opened: a worker already replaced, answering a request sent to it before, would open its
// deleted cache anew, empty, beside the new build's.
async function file(request) {
  const hit = await caches.match(request, { cacheName: CACHE });
  return hit || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(request.mode === 'navigate' ? page(request) : file(request));
});
