// Debian's chromium, headless, driven by puppeteer-core: no browser is downloaded.
import { execFileSync } from 'node:child_process';
import { accessSync, constants, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import { serve } from '../../scripts/static-server.mjs';

// puppeteer-core as `npm ci` installed it from the lock file: in PERUMIA_WEB_MODULES (a folder
// of the build, see run.sh), or beside this file.
const modules = process.env.PERUMIA_WEB_MODULES || dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(join(modules, 'package.json'))('puppeteer-core');

// PERUMIA_CHROMIUM names the browser; otherwise the first chromium on the PATH.
export function findChromium() {
  if (process.env.PERUMIA_CHROMIUM) return process.env.PERUMIA_CHROMIUM;
  const dirs = (process.env.PATH || '').split(delimiter).concat(['/usr/bin']);
  for (const dir of dirs) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  throw new Error('no chromium found: install the Debian package chromium, or name it in PERUMIA_CHROMIUM');
}

// `extraArgs` go to chromium's command line besides.
export async function launch(extraArgs = []) {
  const profile = mkdtempSync(join(tmpdir(), 'perumia-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    '--window-size=800,600',
    ...extraArgs,
  ];
  // Chromium's sandbox cannot start for root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    defaultViewport: { width: 800, height: 600 },
    protocolTimeout: 60000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A tab that records every console error and uncaught exception.
export async function openTab(browser) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
  page.on('pageerror', (error) => page.errors.push(error.message));
  return page;
}

// Waits for the game's page (a tab or a frame) to reach a state: loading, ready, running,
// ended or failed.
export async function waitState(pageOrFrame, state, timeout = 30000) {
  await pageOrFrame.waitForFunction((s) => window.perumia && window.perumia.state === s, { timeout }, state);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The desktop game's third frame, from the native headless runner, as a base64 PNG: the
// playfield as it stands at the start. Its background moves, and from about frame 40 the
// counters' text drifts over it, so a page's frame is compared with it just after its third.
export function nativeStartFrame(nativeRunner) {
  const dir = mkdtempSync(join(tmpdir(), 'perumia-web-'));
  try {
    const shot = join(dir, 'start.png');
    execFileSync(nativeRunner, ['--frames', '4', '--shot', `3:${shot}`]);
    return readFileSync(shot).toString('base64');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// What every browser test file starts with: SITE_DIR (and NATIVE_HEADLESS_RUNNER where `runner`
// is set) from the command line; before the file's tests, the site served on a free 127.0.0.1
// port and one chromium; after them, both closed. `host(siteDir)` may name another folder to
// serve (made before the host starts); `setUp(suite)` does the file's own set-up once both are
// up (a file's own top-level `before` would run beside this one, not after it); `stopHost()`
// takes the host away, closing its open connections, and `startHost()` brings it back on the
// same port.
export function browserSuite(file, { runner = false, host = (siteDir) => siteDir, setUp = async () => {} } = {}) {
  const [siteArg, nativeRunner] = process.argv.slice(2);
  if (!siteArg || (runner && !nativeRunner)) {
    console.error(`usage: node ${file} SITE_DIR${runner ? ' NATIVE_HEADLESS_RUNNER' : ''}`);
    process.exit(2);
  }
  let hosted;
  let port = 0;
  // Made before any game starts: a run of the native runner between a game's third frame and
  // the comparison (slow on a loaded machine) would let the page's game move on too far.
  const startFrame = runner ? nativeStartFrame(nativeRunner) : null;
  const suite = {
    siteDir: resolve(siteArg),
    nativeRunner,
    // Screenshots of each stage, to look at.
    shots: process.env.PERUMIA_WEB_SHOTS || tmpdir(),
    server: null,
    url: null,
    browser: null,
    async startHost() {
      suite.server = await serve(hosted, port);
      port = suite.server.address().port;
      suite.url = `http://127.0.0.1:${port}/`;
    },
    async stopHost() {
      const { server } = suite;
      suite.server = null;
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
    },
    // A tab of the suite's browser, recording its errors (see openTab).
    tab: () => openTab(suite.browser),
    // Loads the site in `page` and starts a game with a click at (x, y): back once it has drawn
    // its third frame.
    async startGame(page, x, y) {
      await page.goto(suite.url);
      await waitState(page, 'ready');
      await page.mouse.click(x, y);
      await page.waitForFunction(() => window.perumia.frames >= 3, { timeout: 10000 });
    },
    nativeStartFrame: () => startFrame,
  };
  before(async () => {
    hosted = host(suite.siteDir);
    await suite.startHost();
    suite.browser = await launch();
    await setUp(suite);
  });
  after(async () => {
    if (suite.browser) await suite.browser.close();
    if (suite.server) suite.server.close();
  });
  return suite;
}
