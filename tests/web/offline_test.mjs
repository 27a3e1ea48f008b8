// The site offline and installed: the first visit keeps the whole build in the browser (a
// cache named by the build's version); with the host gone and the browser offline, a reload
// starts the game and it plays; a rebuilt site is played on the next online visit and replaces
// the kept build whole, never a mix of the two; the browser finds the site installable.
//
//   node offline_test.mjs SITE_DIR       (SITE_DIR inside the web build, as scripts/web.sh makes it)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { appendFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { browserSuite, sleep, waitState } from './browser.mjs';
import * as screen from './screen.mjs';

let work;
let hosted;
// The host serves a copy of the site, on one port throughout, stopped and started again at will.
const site = browserSuite('offline_test.mjs', {
  host: (siteDir) => {
    work = mkdtempSync(join(tmpdir(), 'perumia-offline-'));
    hosted = join(work, 'host');
    host(siteDir);
    return hosted;
  },
});
const { siteDir, shots } = site;
const source = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const versionOf = (site) => /data-build="([0-9a-f]+)"/.exec(readFileSync(join(site, 'index.html'), 'utf8'))[1];

// What the service worker should keep of a site: the page as the folder and by name, every
// other file but itself by its versioned address; each with the SHA-256 of its bytes.
function expectedKept(site) {
  const version = versionOf(site);
  const page = sha256(readFileSync(join(site, 'index.html')));
  const entries = { '': page, 'index.html': page };
  for (const name of readdirSync(site)) {
    if (name !== 'index.html' && name !== 'sw.js') entries[`${name}?v=${version}`] = sha256(readFileSync(join(site, name)));
  }
  return { [`perumia-${version}`]: entries };
}

// What the browser keeps for the site, read in the page: each cache, each entry's digest.
async function keptFiles() {
  const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
  const kept = {};
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    kept[name] = {};
    for (const request of await cache.keys()) {
      const body = await (await cache.match(request)).arrayBuffer();
      const url = new URL(request.url);
      kept[name][url.pathname.slice(1) + url.search] = hex(await crypto.subtle.digest('SHA-256', body));
    }
  }
  return kept;
}

// The service worker has settled: the build's cache is made and no worker is installing or
// activating, so none deletes a cache any more. Looked at before that, a cache could be opened
// to read it just as the worker deletes it, which makes it anew, empty, for good.
async function settled(name) {
  const registration = await navigator.serviceWorker.getRegistration();
  return Boolean(registration && !registration.installing && !registration.waiting &&
    registration.active?.state === 'activated' && (await caches.keys()).includes(name));
}

async function waitKept(page, expected, timeout = 60000) {
  const end = Date.now() + timeout;
  let kept;
  while (Date.now() < end) {
    if (!(await page.evaluate(settled, Object.keys(expected)[0]))) {
      await sleep(200);
      continue;
    }
    kept = await page.evaluate(keptFiles);
    if (JSON.stringify(kept, Object.keys(kept).sort()) === JSON.stringify(expected, Object.keys(expected).sort())) break;
    await sleep(200);
  }
  kept ??= await page.evaluate(keptFiles);
  for (const name of Object.keys(kept)) kept[name] = Object.fromEntries(Object.entries(kept[name]).sort());
  for (const name of Object.keys(expected)) expected[name] = Object.fromEntries(Object.entries(expected[name]).sort());
  assert.deepEqual(kept, expected);
}

async function stopHost() {
  await site.stopHost();
  await assert.rejects(fetch(site.url), 'the host is really gone');
}

function host(site) {
  rmSync(hosted, { recursive: true, force: true });
  cpSync(site, hosted, { recursive: true });
}

// A rebuild of the game: the same web build with its script changed, laid out by the site
// script again, so that it has a version of its own.
function rebuiltSite() {
  const build = join(work, 'rebuild');
  mkdirSync(join(build, 'data'), { recursive: true });
  const original = dirname(siteDir);
  for (const name of ['perumia.js', 'perumia.wasm', 'perumia.data', 'data/perumia.png', 'notices.txt']) {
    cpSync(join(original, name), join(build, name));
  }
  appendFileSync(join(build, 'perumia.js'), '\nwindow.perumiaRebuilt = true;\n');
  execFileSync('bash', [join(source, 'scripts/web-site.sh'), build], { stdio: 'ignore' });
  return join(build, 'www');
}

after(async () => {
  if (work) rmSync(work, { recursive: true, force: true });
});

describe('the site offline and installed', { concurrency: false }, () => {
  let page;
  const first = versionOf(siteDir);

  before(async () => {
    page = await site.tab();
  });

  test('the first visit keeps the whole build, in a cache named by its version', async () => {
    await page.goto(site.url);
    await waitState(page, 'ready');
    assert.equal(await page.evaluate(() => window.perumia.build), first);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await waitKept(page, expectedKept(siteDir));
    assert.deepEqual(page.errors, []);
  });

  test('the browser finds the site installable: name, the game\'s icons, fullscreen, landscape', async () => {
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const { data } = await session.send('Page.getAppManifest');
    await session.detach();
    const manifest = JSON.parse(data);
    assert.equal(manifest.name, 'ぺるみあ');
    assert.equal(manifest.display, 'fullscreen');
    assert.equal(manifest.orientation, 'landscape');
    assert.deepEqual(manifest.icons.map((icon) => icon.sizes), ['192x192', '512x512']);
    // The icons are the game's own, by whole pixels: the same colours, no new ones between.
    const colours = await page.evaluate(async (icons) => {
      const sets = [];
      for (const src of icons) {
        const bitmap = await createImageBitmap(await (await fetch(src)).blob());
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        const { data: pixels } = context.getImageData(0, 0, bitmap.width, bitmap.height);
        const seen = new Set();
        for (let i = 0; i < pixels.length; i += 4) seen.add(pixels.slice(i, i + 4).join());
        sets.push({ width: bitmap.width, colours: [...seen].sort() });
      }
      return sets;
    }, manifest.icons.map((icon) => icon.src));
    assert.deepEqual(colours.map((c) => c.width), [192, 512]);
    assert.deepEqual(colours[0].colours, colours[1].colours);
    assert.ok(colours[0].colours.length <= 16, `a 16-colour icon: ${colours[0].colours.length} colours`);
  });

  test('with the host gone and the browser offline, a reload starts the game and it plays', async () => {
    await stopHost();
    await page.setOfflineMode(true);
    await page.reload();
    await waitState(page, 'ready');
    assert.equal(await page.evaluate(() => window.perumia.build), first);
    await page.mouse.click(400, 300);
    await page.waitForFunction(() => window.perumia.frames >= 60, { timeout: 10000 });
    const from = await page.evaluate(screen.playerCentre);
    await page.keyboard.down('ArrowRight');
    await screen.walkUntil(page, (c) => c.x >= from.x + 30);
    await page.keyboard.up('ArrowRight');
    await page.screenshot({ path: join(shots, 'perumia-web-offline.png') });
  });

  test('offline, the page\'s link opens the notices page, kept with the build', async () => {
    const href = await page.evaluate(() => document.querySelector('#notices a').href);
    const notices = await site.browser.newPage();
    await notices.setOfflineMode(true);
    const response = await notices.goto(href);
    assert.ok(response.fromServiceWorker(), 'the notices page comes from the kept build');
    const text = await notices.evaluate(() => document.querySelector('pre').textContent);
    await notices.close();
    assert.match(text, /^Linked: .*libz\.a/m);
    assert.match(text, /^==== emscripten /m);
  });

  test('a rebuilt site is played on the next online visit and replaces the kept build whole', async () => {
    const rebuilt = rebuiltSite();
    const second = versionOf(rebuilt);
    assert.notEqual(second, first);
    host(rebuilt);
    await site.startHost();
    await page.setOfflineMode(false);
    await page.goto(site.url);
    await waitState(page, 'ready');
    assert.deepEqual(await page.evaluate(() => [window.perumia.build, window.perumiaRebuilt]), [second, true]);
    await waitKept(page, expectedKept(rebuilt));
    // And offline again, the rebuilt game.
    await stopHost();
    await page.setOfflineMode(true);
    await page.reload();
    await waitState(page, 'ready');
    assert.deepEqual(await page.evaluate(() => [window.perumia.build, window.perumiaRebuilt]), [second, true]);
    await page.mouse.click(400, 300);
    await page.waitForFunction(() => window.perumia.frames >= 60, { timeout: 10000 });
  });
});
