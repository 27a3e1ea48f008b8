// The browser build in a real browser: Debian's chromium, headless, on the site as a static
// host serves it. One game is played in one tab through all the checks that need it running.
//
//   node page_test.mjs SITE_DIR NATIVE_HEADLESS_RUNNER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launch, openTab, waitState } from './browser.mjs';
import { serve } from '../../scripts/static-server.mjs';
import * as screen from './screen.mjs';

const [siteDir, nativeRunner] = process.argv.slice(2);
if (!siteDir || !nativeRunner) {
  console.error('usage: node page_test.mjs SITE_DIR NATIVE_HEADLESS_RUNNER');
  process.exit(2);
}

// Screenshots of each stage, to look at.
const shots = process.env.PERUMIA_WEB_SHOTS || tmpdir();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The desktop game's third frame, from the native headless runner: the playfield as it stands
// before anything moves.
function nativeFirstFrame() {
  const dir = mkdtempSync(join(shots, 'perumia-web-'));
  try {
    const shot = join(dir, 'start.png');
    execFileSync(nativeRunner, ['--frames', '4', '--shot', `3:${shot}`]);
    return readFileSync(shot).toString('base64');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

let server;
let url;
let browser;

before(async () => {
  server = await serve(siteDir);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

describe('the game in the page', { concurrency: false }, () => {
  let page;
  let startCentre;

  before(async () => {
    page = await openTab(browser);
    // Taps the page's sound output where it reaches the speakers, to read its level.
    await page.evaluateOnNewDocument(screen.tapAudioOutput);
  });

  test('the page loads with no console error and waits for a click or a key', async () => {
    await page.goto(url);
    await waitState(page, 'ready');
    const shown = await page.evaluate(() => ({
      canvases: document.querySelectorAll('canvas').length,
      status: document.getElementById('status').textContent,
      progress: document.getElementById('progress').value,
      canvasHidden: document.getElementById('canvas').hidden,
      frames: window.perumia.frames,
    }));
    assert.equal(shown.canvases, 1, 'the game\'s canvas is the page\'s only canvas');
    assert.equal(shown.status, 'Click or press a key to play');
    assert.equal(shown.progress, 1);
    assert.equal(shown.canvasHidden, true, 'nothing is shown before the gesture');
    assert.equal(shown.frames, 0, 'the game waits for the gesture');
    await page.screenshot({ path: join(shots, 'perumia-web-ready.png') });
    assert.deepEqual(page.errors, []);
  });

  test('the click starts the game and the canvas shows the playfield where the desktop game has it', async () => {
    await page.mouse.click(400, 300);
    await page.waitForFunction(() => window.perumia.frames >= 3, { timeout: 10000 });
    const firstFrameMs = await page.evaluate(() => window.perumia.firstFrameAt - window.perumia.gestureAt);
    console.log(`# first frame ${firstFrameMs.toFixed(0)} ms after the click`);
    const compared = await page.evaluate(screen.comparePlayfield, nativeFirstFrame());
    await page.screenshot({ path: join(shots, 'perumia-web-start.png') });
    for (const [name, result] of Object.entries(compared)) {
      assert.ok(result.ok, `${name}: ${JSON.stringify(result)}`);
    }
    startCentre = await page.evaluate(screen.playerCentre);
    assert.ok(startCentre, 'the player is on the canvas');
    assert.deepEqual(page.errors, []);
  });

  test('the audio context runs and the music is audible', async () => {
    const audio = await page.evaluate(screen.audioLevel, 3000);
    assert.equal(audio.state, 'running');
    assert.ok(audio.peakRms > 0.01, `the music's level: ${JSON.stringify(audio)}`);
  });

  test('the game\'s frame counter advances 62.5 ± 2 times a second over 5 s; its period is 16 ms over 10 s', async () => {
    // Real time in a browser that shares the machine: a window in which another program held
    // the processor is measured again, up to three windows in all; one must hold both figures.
    const windows = [];
    for (let attempt = 0; attempt < 3; ++attempt) {
      const counted = await page.evaluate(async () => {
        const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
        const f0 = window.perumia.frames;
        const t0 = performance.now();
        await wait(5000);
        const f5 = window.perumia.frames;
        const t5 = performance.now();
        await wait(5000);
        return { f0, t0, f5, t5, f10: window.perumia.frames, t10: performance.now() };
      });
      const rate = ((counted.f5 - counted.f0) * 1000) / (counted.t5 - counted.t0);
      const period = (counted.t10 - counted.t0) / (counted.f10 - counted.f0);
      console.log(`# ${rate.toFixed(2)} frames a second over 5 s, a frame every ${period.toFixed(3)} ms over 10 s`);
      windows.push({ rate, period });
      if (Math.abs(rate - 62.5) <= 2 && Math.abs(period - 16) <= 0.5) return;
    }
    assert.fail(`no window held 62.5 ± 2 frames a second and 16 ± 0.5 ms: ${JSON.stringify(windows)}`);
  });

  test('the arrow keys walk the player', async () => {
    const from = await page.evaluate(screen.playerCentre);
    await page.keyboard.down('ArrowRight');
    await sleep(300);
    await page.keyboard.up('ArrowRight');
    await sleep(100);
    const right = await page.evaluate(screen.playerCentre);
    assert.ok(right.x > from.x + 30 && Math.abs(right.y - from.y) <= 1, `${JSON.stringify(from)} -> ${JSON.stringify(right)}`);
    await page.keyboard.down('ArrowLeft');
    await screen.walkUntil(page, (c) => c.x <= from.x);
    await page.keyboard.up('ArrowLeft');
    await sleep(100);
    const back = await page.evaluate(screen.playerCentre);
    assert.ok(back.x < right.x - 30, `${JSON.stringify(right)} -> ${JSON.stringify(back)}`);
  });

  test('a standard gamepad walks the player: d-pad and left stick', async () => {
    await page.evaluate(screen.plugPad);
    const from = await page.evaluate(screen.playerCentre);
    await page.evaluate(() => window.testPad.press(15));  // d-pad right
    await sleep(300);
    await page.evaluate(() => window.testPad.release(15));
    await sleep(100);
    const right = await page.evaluate(screen.playerCentre);
    assert.ok(right.x > from.x + 30, `d-pad right: ${JSON.stringify(from)} -> ${JSON.stringify(right)}`);
    await page.evaluate(() => window.testPad.stick(-1, 0));
    await screen.walkUntil(page, (c) => c.x <= from.x);
    await page.evaluate(() => window.testPad.stick(0, 0));
    await sleep(100);
    const back = await page.evaluate(screen.playerCentre);
    assert.ok(back.x < right.x - 30, `left stick: ${JSON.stringify(right)} -> ${JSON.stringify(back)}`);
    // A stick resting short of half its travel walks nobody.
    await page.evaluate(() => window.testPad.stick(0.4, 0.4));
    await sleep(300);
    const rested = await page.evaluate(screen.playerCentre);
    await page.evaluate(() => window.testPad.stick(0, 0));
    assert.deepEqual(rested, back);
  });

  test('Z on a belt reverses that belt, and only that one', async () => {
    const before = await page.evaluate(screen.beltColours);
    assert.deepEqual(before.map((b) => b.carrying), ['right', 'right', 'right', 'right']);
    // The top belt runs at 80 pixels above the player's start.
    await page.keyboard.down('ArrowUp');
    await screen.walkUntil(page, (c) => c.y <= startCentre.y - 80);
    await page.keyboard.up('ArrowUp');
    await sleep(100);
    await page.keyboard.press('KeyZ');
    await sleep(300);
    const after = await page.evaluate(screen.beltColours);
    await page.screenshot({ path: join(shots, 'perumia-web-belt.png') });
    assert.deepEqual(after.map((b) => b.carrying), ['left', 'right', 'right', 'right']);
    // The pad's south button is Z.
    await page.evaluate(() => window.testPad.press(0));
    await sleep(100);
    await page.evaluate(() => window.testPad.release(0));
    await sleep(300);
    const again = await page.evaluate(screen.beltColours);
    assert.deepEqual(again.map((b) => b.carrying), ['right', 'right', 'right', 'right']);
  });

  test('the game\'s clock is the Unix time in milliseconds cut to 32 bits, so no two games start alike', async () => {
    const { clock, unix } = await page.evaluate(() => ({
      clock: window.Module._web_clock_ms() >>> 0,
      unix: Date.now() % 2 ** 32,
    }));
    assert.ok(Math.abs(clock - unix) <= 50, `${clock} against ${unix}`);
  });

  test('a key held when the page loses the focus reads up; a second tab shows the message and does not start', async () => {
    const from = await page.evaluate(screen.playerCentre);
    await page.keyboard.down('ArrowDown');
    await sleep(100);
    const second = await openTab(browser);
    await second.goto(url);
    await second.bringToFront();  // the first tab loses the focus with the key still held
    await waitState(second, 'ready');
    await second.keyboard.press('Space');  // a key starts the game as well as a click
    await second.waitForSelector('#message[open]', { timeout: 10000 });
    const shown = await second.evaluate(() => ({
      text: document.getElementById('message-text').textContent,
      frames: window.perumia.frames,
      canvasHidden: document.getElementById('canvas').hidden,
    }));
    await second.screenshot({ path: join(shots, 'perumia-web-second.png') });
    assert.deepEqual(shown, { text: '多重起動ですよ！', frames: 0, canvasHidden: true });
    await second.click('#message button');
    await waitState(second, 'ended');
    await second.close();

    await page.bringToFront();
    const left = await page.evaluate(screen.playerCentre);
    await sleep(500);
    const later = await page.evaluate(screen.playerCentre);
    await page.keyboard.up('ArrowDown');
    assert.ok(left.y > from.y, 'the key walked while the tab had the focus');
    assert.deepEqual(later, left, 'nobody walks once the focus has gone, though the key never came up');
  });

  test('files dropped on the page reach the game\'s dropped-file table by name', async () => {
    await page.evaluate(() => {
      const files = new DataTransfer();
      files.items.add(new File(['a'], 'first.txt'));
      files.items.add(new File(['b'], 'ぺるみあ.bmp'));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
    });
    await sleep(200);
    const table = await page.evaluate(() => [0, 1].map((i) => window.Module.UTF8ToString(window.Module._web_dropped_file(i))));
    assert.deepEqual(table, ['first.txt', 'ぺるみあ.bmp']);
  });

  test('the frame is scaled by whole factors, centred on black; Alt+Enter and the button toggle fullscreen', async () => {
    const placement = () => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height };
    };
    assert.deepEqual(await page.evaluate(placement), { x: 80, y: 60, w: 640, h: 480 });
    await page.setViewport({ width: 1400, height: 1000 });
    await sleep(100);
    assert.deepEqual(await page.evaluate(placement), { x: 60, y: 20, w: 1280, h: 960 });
    await page.setViewport({ width: 800, height: 600 });
    await sleep(100);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('canvas')).imageRendering), 'pixelated');

    const fullscreen = () => (document.fullscreenElement ? document.fullscreenElement.tagName : null);
    await page.keyboard.down('AltLeft');
    await page.keyboard.press('Enter');
    await page.keyboard.up('AltLeft');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    assert.equal(await page.evaluate(fullscreen), 'HTML');
    await page.keyboard.down('AltLeft');
    await page.keyboard.press('Enter');
    await page.keyboard.up('AltLeft');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
  });

  test('O brings the banner', async () => {
    assert.ok((await page.evaluate(screen.bannerPixels)) < 100, 'no banner before');
    await page.keyboard.press('KeyO');
    await page.waitForFunction(screen.bannerShown, { timeout: 5000 });
    await page.screenshot({ path: join(shots, 'perumia-web-banner.png') });
    assert.deepEqual(page.errors, []);
  });
});

describe('the page while it loads', { concurrency: false }, () => {
  test('a progress bar fills as the files arrive, and gives way to the call to play', async () => {
    const page = await openTab(browser);
    await page.setBypassServiceWorker(true);  // from the host, not from the copy kept offline
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    // About 2.5 s for the site's 5 MB, so that the bar can be watched on its way.
    await cdp.send('Network.emulateNetworkConditions',
                   { offline: false, latency: 0, downloadThroughput: 2e6, uploadThroughput: -1 });
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    const seen = [];
    for (const end = Date.now() + 30000; Date.now() < end;) {
      const now = await page.evaluate(() => ({
        state: window.perumia.state,
        value: document.getElementById('progress').value,
        shown: !document.getElementById('progress').hidden,
      }));
      seen.push(now);
      if (now.state !== 'loading') break;
      await sleep(100);
    }
    await cdp.send('Network.emulateNetworkConditions',
                   { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    const loading = seen.filter((s) => s.state === 'loading');
    const values = loading.map((s) => s.value);
    assert.ok(loading.every((s) => s.shown), 'the bar is shown while the files load');
    assert.ok(values.some((v) => v > 0.1 && v < 0.9), `the bar on its way: ${values.join(' ')}`);
    assert.ok(values.every((v, i) => i === 0 || v >= values[i - 1]), `the bar never goes back: ${values.join(' ')}`);
    assert.equal(seen.at(-1).state, 'ready');
    assert.equal(await page.evaluate(() => document.getElementById('status').textContent), 'Click or press a key to play');
    await page.close();
  });
});

describe('the page says clearly what stops it', { concurrency: false }, () => {
  test('a browser without WebAssembly', async () => {
    const page = await openTab(browser);
    await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
    await page.goto(url);
    await waitState(page, 'failed');
    const status = await page.evaluate(() => document.getElementById('status').textContent);
    assert.match(status, /no WebAssembly/);
    await page.close();
  });

  test('a file that fails to load', async () => {
    const page = await openTab(browser);
    await page.setBypassServiceWorker(true);  // the host's answer, not the copy kept offline
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.endsWith('/perumia.data')) request.respond({ status: 404, body: 'Not found' });
      else request.continue();
    });
    await page.goto(url);
    await waitState(page, 'failed');
    const status = await page.evaluate(() => document.getElementById('status').textContent);
    assert.match(status, /Could not load perumia\.data: the server answered 404/);
    await page.screenshot({ path: join(shots, 'perumia-web-failed.png') });
    await page.close();
  });
});
