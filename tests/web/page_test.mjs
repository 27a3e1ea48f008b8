// The browser build in a real browser: Debian's chromium, headless, on the site as a static
// host serves it. One game is played in one tab through all the checks that need it running.
//
//   node page_test.mjs SITE_DIR NATIVE_HEADLESS_RUNNER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { gzipSync } from 'node:zlib';

import { browserSuite, waitState } from './browser.mjs';
import * as screen from './screen.mjs';

const site = browserSuite('page_test.mjs', { runner: true });
const { siteDir, shots } = site;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What a player's first visit costs: every file of the site, gzipped as a static host sends it.
const kSiteBudget = 2.5e6;

describe('the site', () => {
  test('its files, gzipped, stay within 2.5 MB', () => {
    const sizes = Object.fromEntries(readdirSync(siteDir).map(
      (name) => [name, gzipSync(readFileSync(join(siteDir, name)), { level: 9 }).length]));
    const total = Object.values(sizes).reduce((a, b) => a + b, 0);
    console.log(`# the site gzipped: ${total} bytes`);
    assert.ok(total <= kSiteBudget, `${total} bytes gzipped: ${JSON.stringify(sizes)}`);
  });

  test('no text of the page is written in its code: every one is in its table of texts', () => {
    const page = readFileSync(join(siteDir, 'index.html'), 'utf8');
    const table = JSON.parse(page.match(/<script id="texts" type="application\/json">(.*?)<\/script>/s)[1]);
    assert.deepEqual(Object.keys(table).sort(), ['en', 'ja']);
    assert.deepEqual(Object.keys(table.ja).sort(), Object.keys(table.en).sort(), 'every text in both languages');
    // The page and its script, less the table, the words it puts in <noscript>, and the comments.
    const code = [page.replace(/<script id="texts".*?<\/script>/s, '').replace(/<noscript>.*?<\/noscript>/s, ''),
                  readFileSync(join(siteDir, 'page.js'), 'utf8')].join('\n')
      .replace(/\/\*.*?\*\//gs, '').replace(/^\s*\/\/.*$|\s\/\/ .*$/gm, '');
    for (const [language, texts] of Object.entries(table)) {
      for (const [key, text] of Object.entries(texts)) {
        const words = text.split('{')[0].trim();
        // Words, not a name the code may use for something else ("stick", "keys").
        const wording = /\s/.test(words) || /[^\x00-\x7F]/.test(words);
        if (words.length > 4 && wording) assert.ok(!code.includes(words), `${language} ${key} written in the code: "${words}"`);
      }
    }
  });
});

describe('the game in the page', { concurrency: false }, () => {
  let page;
  let startCentre;

  before(async () => {
    page = await site.tab();
    // Taps the page's sound output where it reaches the speakers, to read its level.
    await page.evaluateOnNewDocument(screen.tapAudioOutput);
    await page.evaluateOnNewDocument(screen.defineVisible);
  });

  after(async () => {
    await page.close();  // and with it its hold on the game's lock
  });

  test('the page loads with no console error and waits for a click or a key', async () => {
    await page.goto(site.url);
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
    // Before the click the page says the game has sound, and offers to mute it.
    const sound = await page.evaluate(() => ({
      note: visible(document.getElementById('sound-note')) && document.getElementById('sound-note').textContent,
      mute: visible(document.getElementById('mute')) && document.getElementById('mute').getAttribute('aria-label'),
      legend: visible(document.getElementById('legend')),
    }));
    assert.match(sound.note || '', /music and sound/);
    assert.equal(sound.mute, 'Mute');
    assert.equal(sound.legend, true, 'the keys are shown on the call to play');
    await page.screenshot({ path: join(shots, 'perumia-web-ready.png') });
    assert.deepEqual(page.errors, []);
  });

  test('the click starts the game and the canvas shows the playfield where the desktop game has it', async () => {
    await page.mouse.click(400, 300);
    await page.waitForFunction(() => window.perumia.frames >= 3, { timeout: 10000 });
    const firstFrameMs = await page.evaluate(() => window.perumia.firstFrameAt - window.perumia.gestureAt);
    console.log(`# first frame ${firstFrameMs.toFixed(0)} ms after the click`);
    const compared = await page.evaluate(screen.comparePlayfield, site.nativeStartFrame());
    await page.screenshot({ path: join(shots, 'perumia-web-start.png') });
    for (const [name, result] of Object.entries(compared)) {
      assert.ok(result.ok, `${name}: ${JSON.stringify(result)}`);
    }
    startCentre = await page.evaluate(screen.playerCentre);
    assert.ok(startCentre, 'the player is on the canvas');
    // The link to the licences and notices goes with the screen, never over a game.
    assert.equal(await page.evaluate(() => visible(document.querySelector('#notices a'))), false);
    assert.deepEqual(page.errors, []);
  });

  test('the key legend names the keys as the game\'s key-name table does, beside the picture, never on it', async () => {
    const shown = await page.evaluate(screen.legendAndTable);
    const names = (codes) => codes.map((code) => shown.table[code]);
    assert.equal(shown.visible, true);
    assert.deepEqual(shown.rows, [
      [...names([0xC8, 0xD0, 0xCB, 0xCD]), 'walk'],
      [...names([0x2C]), 'reverse the belt you stand on'],
      [...names([0x18]), 'give up'],
      [...names([0x01]), 'end the game'],
      ['New game', 'start again'],
    ].map((row) => row.join(' ')));
    assert.deepEqual(shown.rows.slice(0, 4).map((row) => row.split(' ')[0]), ['UP', 'Z', 'O', 'ESC']);
    assert.ok(!screen.overlaps(shown.legend, shown.canvas), `outside the picture: ${JSON.stringify(shown)}`);
    assert.ok(shown.legend.top >= shown.canvas.bottom, `below it: ${JSON.stringify(shown)}`);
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

  test('a key held when the page loses the focus reads up; a second tab says at once that the game runs elsewhere', async () => {
    const from = await page.evaluate(screen.playerCentre);
    await page.keyboard.down('ArrowDown');
    await sleep(100);
    const second = await site.tab();
    await second.goto(site.url);
    await second.bringToFront();  // the first tab loses the focus with the key still held
    await waitState(second, 'waiting');
    const shown = await second.evaluate(() => ({
      text: document.getElementById('game-text').textContent,
      frames: window.perumia.frames,
      canvasHidden: document.getElementById('canvas').hidden,
      dialog: document.getElementById('message').open,
    }));
    assert.deepEqual(shown, { text: '多重起動ですよ！', frames: 0, canvasHidden: true, dialog: false });
    await second.keyboard.press('Space');  // a key starts nothing here
    await sleep(300);
    assert.equal(await second.evaluate(() => window.perumia.state), 'waiting');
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

  test('a new pixel density without a resize re-fits the picture to whole real pixels', async () => {
    const cdp = await page.createCDPSession();
    const metrics = (deviceScaleFactor) => cdp.send('Emulation.setDeviceMetricsOverride', {
      width: 800, height: 600, deviceScaleFactor, mobile: false, screenOrientation: { type: 'landscapePrimary', angle: 0 },
    });
    const placed = () => page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      // In real pixels (the page lays out in 64ths of a CSS pixel).
      return { ratio: window.devicePixelRatio, x: Math.round(r.left * window.devicePixelRatio), w: Math.round(r.width * window.devicePixelRatio) };
    });
    await metrics(1);
    await sleep(200);
    assert.deepEqual(await placed(), { ratio: 1, x: 80, w: 640 });
    await metrics(1.5);
    await sleep(300);
    // 800 CSS pixels are 1200 real ones: the frame at 1:1, on whole real pixels.
    assert.deepEqual(await placed(), { ratio: 1.5, x: 280, w: 640 });
    await metrics(2.5);
    await sleep(300);
    assert.deepEqual(await placed(), { ratio: 2.5, x: 40, w: 1920 });
    await cdp.send('Emulation.clearDeviceMetricsOverride');
    await page.setViewport({ width: 800, height: 600 });
    await sleep(300);
    assert.deepEqual(await placed(), { ratio: 1, x: 80, w: 640 });
    await cdp.detach();
  });

  test('O brings the banner; the game tells the page, which offers a new game below it while the game runs on', async () => {
    assert.ok((await page.evaluate(screen.bannerPixels)) < 100, 'no banner before');
    assert.equal(await page.evaluate(() => window.perumia.gameOvers), 0);
    // The frame shown when the game tells its game over, and when the page changes for it.
    await page.evaluate(() => {
      const p = window.perumia;
      const at = window.gameOverAt = {};
      for (const key of ['gameOvers', 'state']) {
        let value = p[key];
        Object.defineProperty(p, key, {
          configurable: true, enumerable: true, get: () => value,
          set: (v) => { value = v; if (key === 'gameOvers' || v === 'over') at[key] ??= p.frames; },
        });
      }
    });
    await page.keyboard.press('KeyO');
    await page.waitForFunction(screen.bannerShown, { timeout: 5000 });
    await waitState(page, 'over', 2000);
    await sleep(200);
    await page.screenshot({ path: join(shots, 'perumia-web-banner.png') });
    const shown = await page.evaluate(() => {
      const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
      return {
        told: window.perumia.gameOvers,
        newGame: visible(document.getElementById('new-game')),
        status: document.getElementById('status').textContent,
        panel: box(document.getElementById('panel')),
        canvas: box(document.getElementById('canvas')),
        screenBackground: getComputedStyle(document.getElementById('screen')).backgroundColor,
        notices: visible(document.querySelector('#notices a')),
        frames: window.perumia.frames,
      };
    });
    assert.equal(shown.told, 1, 'told once');
    const at = await page.evaluate(() => window.gameOverAt);
    assert.ok(at.state > at.gameOvers, `the page changes after the frame that told it is shown: ${JSON.stringify(at)}`);
    assert.equal(shown.notices, false, 'no notices link over the field, which plays on');
    assert.equal(shown.newGame, true, 'New game offered');
    assert.equal(shown.status, 'Game over');
    assert.equal(shown.screenBackground, 'rgba(0, 0, 0, 0)', 'the field is not dimmed');
    // The banner (the frame's 170-470 × 200-252) is clear of the panel, and shows on the page
    // in the game's full white.
    const s = (shown.canvas.right - shown.canvas.left) / 640;
    const banner = { left: shown.canvas.left + 170 * s, top: shown.canvas.top + 200 * s,
                     right: shown.canvas.left + 470 * s, bottom: shown.canvas.top + 252 * s };
    assert.ok(!screen.overlaps(shown.panel, banner), `the panel clear of GAMEOVER: ${JSON.stringify({ banner, panel: shown.panel })}`);
    const shot = await page.screenshot({ encoding: 'base64', clip: { x: banner.left, y: banner.top, width: 300 * s, height: 52 * s } });
    assert.equal(await page.evaluate(screen.brightestOf, shot), 255, 'GAMEOVER as the game draws it');
    await sleep(300);
    assert.ok((await page.evaluate(() => window.perumia.frames)) > shown.frames + 10, 'the game runs on');
    assert.equal(await page.evaluate(() => window.perumia.state), 'over');
    assert.deepEqual(page.errors, []);
  });

  test('after Escape the end screen dims the last frame behind its message and offers a new game', async () => {
    await page.keyboard.press('Escape');
    await waitState(page, 'ended');
    await sleep(200);
    const shown = await page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      button: visible(document.getElementById('new-game')) && document.activeElement.id,
      canvasShown: !document.getElementById('canvas').hidden,
    }));
    assert.deepEqual(shown, { status: 'The game has ended.', button: 'new-game', canvasShown: true });
    // The banner is on the canvas still; the counters' white, which no text of the page's
    // covers, is dimmed on the screen.
    assert.ok(await page.evaluate(screen.bannerShown), 'the last frame stays on the canvas');
    const shot = await page.screenshot({ encoding: 'base64', clip: { x: 80 + 4, y: 60 + 6, width: 110, height: 38 } });
    const brightest = await page.evaluate(screen.brightestOf, shot);
    await page.screenshot({ path: join(shots, 'perumia-web-ended.png') });
    assert.ok(brightest < 110, `the frame is dimmed behind the message: brightest ${brightest}`);
    // Its words stand on a panel through which nothing of the frame shows, the legend with
    // them; New game in the legend is named as the button it is, not as a key.
    const panel = await page.evaluate(() => {
      const inside = (e, p) => { const a = e.getBoundingClientRect(), b = p.getBoundingClientRect();
        return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom; };
      const p = document.getElementById('panel');
      const again = document.querySelector('#legend li:last-child');
      return {
        background: getComputedStyle(p).backgroundColor,
        holds: ['status', 'new-game', 'legend'].map((id) => inside(document.getElementById(id), p)),
        again: again.querySelector('kbd') === null && again.querySelector('.button-name') !== null,
      };
    });
    assert.deepEqual(panel, { background: 'rgb(17, 17, 17)', holds: [true, true, true], again: true });
  });

  test('the end screen links the licences and notices, in small print below its message', async () => {
    const link = await page.evaluate(() => {
      const a = document.querySelector('#notices a');
      const box = a.getBoundingClientRect();
      const message = document.getElementById('status').getBoundingClientRect();
      return { shown: visible(a), href: a.getAttribute('href'), target: a.target, below: box.top >= message.bottom,
               size: parseFloat(getComputedStyle(a).fontSize) };
    });
    assert.deepEqual({ ...link, href: link.href.replace(/=[0-9a-f]+$/, '=') },
                     { shown: true, href: 'notices.html?v=', target: '_blank', below: true, size: 12 });
    // The page it opens: the game's licence, then every library's notice.
    const text = await page.evaluate(async (href) => (await fetch(href)).text(), link.href);
    assert.match(text, /No licence has been granted for the game/);
    assert.match(text, /^==== zlib /m);
  });

  test('New game from the keyboard, after GAMEOVER: a fresh field, the counters at their start', async () => {
    await page.keyboard.press('Enter');  // the end screen's New game has the focus
    await waitState(page, 'running');
    await page.waitForFunction(() => window.perumia.games === 2 && window.perumia.frames >= 3, { timeout: 10000 });
    const compared = await page.evaluate(screen.comparePlayfield, site.nativeStartFrame());
    await page.screenshot({ path: join(shots, 'perumia-web-new-game.png') });
    for (const [name, result] of Object.entries(compared)) {
      assert.ok(result.ok, `${name}: ${JSON.stringify(result)}`);
    }
    assert.ok((await page.evaluate(screen.bannerPixels)) < 100, 'no banner');
    const audio = await page.evaluate(screen.audioLevel, 2000);
    assert.ok(audio.state === 'running' && audio.peakRms > 0.01, `the music plays again: ${JSON.stringify(audio)}`);
    assert.deepEqual(page.errors, []);
  });

  test('New game while a game runs ends it as closing the window does, and starts a fresh one', async () => {
    await page.evaluate(() => {
      window.firstAudio = window.testAudio;
      window.endedGame = new WeakRef(window.Module);
    });
    await page.keyboard.press('KeyO');
    await page.waitForFunction(screen.bannerShown, { timeout: 5000 });
    await waitState(page, 'over', 2000);
    await page.click('#new-game');
    await page.waitForFunction(() => window.perumia.games === 3 && window.perumia.frames >= 3, { timeout: 10000 });
    const compared = await page.evaluate(screen.comparePlayfield, site.nativeStartFrame());
    for (const [name, result] of Object.entries(compared)) {
      assert.ok(result.ok, `${name}: ${JSON.stringify(result)}`);
    }
    // The game that ended tore its sound down, as the desktop game does when its window closes.
    assert.equal(await page.evaluate(() => window.firstAudio.state), 'closed');
    // And nothing holds on to its program: the browser frees all of it.
    await page.evaluate(() => { window.firstAudio = null; });
    const cdp = await page.createCDPSession();
    for (let i = 0; i < 3; ++i) {
      await cdp.send('HeapProfiler.collectGarbage');
      await sleep(200);
    }
    await cdp.detach();
    assert.equal(await page.evaluate(() => window.endedGame.deref() === undefined), true, 'the ended game\'s program is freed');
    assert.equal(await page.evaluate(() => document.activeElement.id), '', 'the click leaves the keys with the game');
    const from = await page.evaluate(screen.playerCentre);
    await page.keyboard.down('ArrowRight');
    await screen.walkUntil(page, (c) => c.x >= from.x + 30);
    await page.keyboard.up('ArrowRight');
    assert.deepEqual(page.errors, []);
  });

  test('at the game over Space starts a new game, as Enter and a click do', async () => {
    for (const [how, games] of [['Space', 4], ['Enter', 5], ['click', 6]]) {
      await page.keyboard.press('KeyO');
      await waitState(page, 'over', 2000);
      if (how === 'click') await page.mouse.click(400, 500);
      else await page.keyboard.press(how);
      await page.waitForFunction((n) => window.perumia.games === n && window.perumia.state === 'running' &&
                                        window.perumia.frames >= 3, { timeout: 10000 }, games);
      assert.ok((await page.evaluate(screen.bannerPixels)) < 100, `${how}: a fresh field`);
    }
    assert.deepEqual(page.errors, []);
  });
});

describe('one copy of the game per site', { concurrency: false }, () => {
  test('a second tab says so at once, in the game\'s words drawn by the packed face, and starts by itself when the first tab closes', async () => {
    const first = await site.tab();
    await site.startGame(first, 400, 300);

    const second = await site.tab();
    await second.goto(site.url);
    await waitState(second, 'waiting');  // no click, no key
    await second.evaluate(() => document.fonts.ready);
    const shown = await second.evaluate(() => ({
      text: document.getElementById('game-text').textContent,
      status: document.getElementById('status').textContent,
    }));
    assert.equal(shown.text, '多重起動ですよ！');
    assert.match(shown.status, /running in another tab of this site.*starts here by itself/);
    const fonts = await screen.fontsOf(second, '#game-text');
    assert.ok(fonts.length > 0 && fonts.every((f) => f.isCustomFont), `drawn by the packed face: ${JSON.stringify(fonts)}`);
    assert.equal(fonts.reduce((n, f) => n + f.glyphCount, 0), [...'多重起動ですよ！'].length);
    await second.screenshot({ path: join(shots, 'perumia-web-second.png') });

    await first.close();
    await waitState(second, 'running');
    await second.waitForFunction(() => window.perumia.frames >= 3, { timeout: 10000 });
    assert.equal(await second.evaluate(() => window.perumia.gestureAt), 0, 'started with no gesture');
    const compared = await second.evaluate(screen.comparePlayfield, site.nativeStartFrame());
    assert.ok(compared.counters.ok && compared['hole 1'].ok, JSON.stringify(compared));

    // Its game ended, the tab frees the lock: a third tab is asked to play at once.
    await second.bringToFront();
    await second.keyboard.press('Escape');
    await waitState(second, 'ended');
    const third = await site.tab();
    await site.startGame(third, 400, 300);

    // New game in the tab whose game ended, while the third plays: it says so, and waits.
    await second.bringToFront();
    await second.click('#new-game');
    await waitState(second, 'waiting');
    assert.deepEqual(await second.evaluate(() => ({
      text: document.getElementById('game-text').textContent,
      newGame: document.getElementById('new-game').hidden,
      replay: document.getElementById('replay').hidden,
    })), { text: '多重起動ですよ！', newGame: true, replay: true });
    await third.close();
    await waitState(second, 'running');
    await second.waitForFunction(() => window.perumia.games === 2 && window.perumia.frames >= 3, { timeout: 10000 });
    assert.deepEqual([...second.errors, ...third.errors], []);
    await second.close();
  });
});

describe('the sound\'s mute', { concurrency: false }, () => {
  test('silences the output and is remembered on reload', async () => {
    const page = await site.tab();
    await page.evaluateOnNewDocument(screen.tapAudioOutput);
    await page.goto(site.url);
    await waitState(page, 'ready');
    await page.mouse.click(400, 300);
    await waitState(page, 'running');
    assert.ok((await page.evaluate(screen.audioLevel, 3000)).peakRms > 0.01, 'audible first');
    await page.click('#mute');
    assert.equal(await page.evaluate(() => document.getElementById('mute').getAttribute('aria-pressed')), 'true');
    await sleep(200);  // what the analyser heard before
    const muted = await page.evaluate(screen.audioLevel, 2000);
    assert.deepEqual([muted.state, muted.peakRms], ['running', 0]);

    await page.reload();
    await waitState(page, 'ready');
    assert.equal(await page.evaluate(() => document.getElementById('mute').getAttribute('aria-pressed')), 'true');
    await page.mouse.click(400, 300);
    await page.waitForFunction(() => window.perumia.frames >= 3, { timeout: 10000 });
    const still = await page.evaluate(screen.audioLevel, 2000);
    assert.deepEqual([still.state, still.peakRms], ['running', 0]);
    await page.screenshot({ path: join(shots, 'perumia-web-muted.png') });
    await page.click('#mute');
    assert.ok((await page.evaluate(screen.audioLevel, 3000)).peakRms > 0.01, 'audible again');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('below the picture\'s own size', { concurrency: false }, () => {
  test('at 500 × 400 the picture is smoothed, and its counters read as a smooth downscale of the frame', async () => {
    const page = await site.tab();
    await page.setViewport({ width: 500, height: 400 });
    await site.startGame(page, 250, 200);
    const placed = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height, rendering: getComputedStyle(c).imageRendering };
    });
    assert.deepEqual(placed, { x: 0, y: 12, w: 500, h: 375, rendering: 'auto' });
    // With no bar to hold them, the page's buttons stand over the picture right of its holes
    // (the right-hand one ends at x 501 of the frame) and above its belts (y 155 and below).
    const buttons = await page.evaluate(() => {
      const r = document.getElementById('toolbar').getBoundingClientRect();
      return { left: r.left, bottom: r.bottom, layout: window.perumia.toolbarLayout };
    });
    const scale = 500 / 640;
    assert.equal(buttons.layout, 'over');
    assert.ok(buttons.left >= placed.x + 501 * scale && buttons.bottom <= placed.y + 155 * scale,
              `the buttons clear the holes and the belts: ${JSON.stringify(buttons)}`);
    // The counters on the screen, and the frame's counters at the moment of the shot.
    const clip = { x: 0, y: 12, width: 100, height: 40 };
    let shot = null;
    let frame = null;
    for (let attempt = 0; attempt < 20 && !shot; ++attempt) {
      const before = await page.evaluate(screen.countersOfFrame);
      const taken = await page.screenshot({ encoding: 'base64', clip });
      if (before === await page.evaluate(screen.countersOfFrame)) [shot, frame] = [taken, before];
    }
    assert.ok(shot, 'the counters held still for a shot');
    const diff = await page.evaluate(screen.compareDownscaled, shot, frame, 500 / 640);
    await page.screenshot({ path: join(shots, 'perumia-web-500x400.png') });
    console.log(`# counters at 500 x 400: ${JSON.stringify(diff)}`);
    assert.ok(diff.smooth < 3, `as a smooth downscale: ${JSON.stringify(diff)}`);
    assert.ok(diff.dropped > 2 * diff.smooth, `and unlike rows and columns dropped: ${JSON.stringify(diff)}`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('the page\'s buttons and legend where no bar beside the picture holds them', { concurrency: false }, () => {
  // What the page's buttons and legend are doing, and whether a point on each button reaches it.
  const toolState = () => {
    const bar = document.getElementById('toolbar');
    const buttons = Array.from(bar.querySelectorAll('button'), (b) => b).filter((b) => !b.hidden);
    const reached = buttons.every((b) => {
      const r = b.getBoundingClientRect();
      return bar.contains(document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    });
    const legend = document.getElementById('legend');
    const l = legend.getBoundingClientRect();
    const c = document.getElementById('canvas').getBoundingClientRect();
    return {
      layout: window.perumia.toolbarLayout, legendLayout: window.perumia.legendLayout,
      opacity: Number(getComputedStyle(bar).opacity), reached,
      keys: visible(document.getElementById('keys')),
      legend: visible(legend) && l.width > 0, legendOverPicture: l.left < c.right && c.left < l.right && l.top < c.bottom && c.top < l.bottom,
      frames: window.perumia.frames, focused: bar.contains(document.activeElement),
    };
  };
  // The sizes where the buttons stand over the picture (a frame of a portal's page among them)
  // and where they have a bar of their own; the legend folded away at all but the last.
  for (const [w, h, ratio, fades] of [[500, 400, 1, true], [640, 480, 1, true], [720, 560, 1, true], [1280, 800, 1.25, false]]) {
    test(`${w} × ${h} at ${ratio}: ${fades ? 'the buttons fade after 2 s, back on a move or Tab; ' : ''}the legend on demand, the game running on`, async () => {
      const page = await site.tab();
      await page.evaluateOnNewDocument(screen.defineVisible);
      await page.setViewport({ width: w, height: h, deviceScaleFactor: ratio });
      await site.startGame(page, w / 4, h / 2);
      await sleep(300);
      let s = await page.evaluate(toolState);
      assert.equal(s.layout === 'over', fades, JSON.stringify(s));
      assert.deepEqual([s.opacity, s.reached], [1, true], `shown at first: ${JSON.stringify(s)}`);
      await sleep(2600);
      s = await page.evaluate(toolState);
      await page.screenshot({ path: join(shots, `perumia-web-${w}x${h}-idle.png`) });
      if (fades) {
        assert.deepEqual([s.opacity, s.reached], [0, false], `faded, and no click lands on them: ${JSON.stringify(s)}`);
        await page.mouse.move(w / 3, h / 3);
        await sleep(400);
        s = await page.evaluate(toolState);
        assert.deepEqual([s.opacity, s.reached], [1, true], `back on a move: ${JSON.stringify(s)}`);
        await sleep(2600);
        assert.equal((await page.evaluate(toolState)).opacity, 0);
        await page.keyboard.press('Tab');
        await sleep(400);
        s = await page.evaluate(toolState);
        assert.deepEqual([s.focused, s.opacity], [true, 1], `back with the focus: ${JSON.stringify(s)}`);
        await page.evaluate(() => document.activeElement.blur());
      } else {
        assert.equal(s.opacity, 1, `a bar of their own: they stay: ${JSON.stringify(s)}`);
      }
      // The legend: folded away, the key and the button bring it over the dimmed picture.
      assert.deepEqual([s.legendLayout, s.legend, s.keys], ['folded', false, true], JSON.stringify(s));
      await page.keyboard.press('KeyH');
      await sleep(200);
      s = await page.evaluate(toolState);
      await page.screenshot({ path: join(shots, `perumia-web-${w}x${h}-legend.png`) });
      assert.deepEqual([s.legendLayout, s.legend, s.legendOverPicture], ['asked', true, true], JSON.stringify(s));
      const shade = await page.evaluate(() => getComputedStyle(document.getElementById('shade')).backgroundColor);
      assert.equal(shade, 'rgba(0, 0, 0, 0.72)');
      const frames = s.frames;
      await sleep(500);
      assert.ok((await page.evaluate(toolState)).frames >= frames + 20, 'the game runs on');
      await page.keyboard.press('KeyH');
      await sleep(200);
      assert.equal((await page.evaluate(toolState)).legend, false, 'H hides it again');
      await page.mouse.move(w / 2, h / 2);
      await page.click('#keys');
      await sleep(200);
      assert.equal((await page.evaluate(toolState)).legend, true, 'the button shows it');
      await page.mouse.click(w / 2, h / 2);
      await sleep(200);
      s = await page.evaluate(toolState);
      assert.equal(s.legend, false, 'a click hides it');
      assert.equal(await page.evaluate(() => window.perumia.state), 'running', 'and nothing reached the game');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('800 × 600: the legend has its region below the picture; no button for it', async () => {
    const page = await site.tab();
    await page.evaluateOnNewDocument(screen.defineVisible);
    await page.setViewport({ width: 800, height: 600 });
    await site.startGame(page, 400, 300);
    await sleep(2600);
    const s = await page.evaluate(toolState);
    assert.deepEqual([s.layout, s.opacity, s.legendLayout, s.legend, s.keys], ['top', 1, 'below', true, false], JSON.stringify(s));
    await page.keyboard.press('KeyH');
    await sleep(200);
    assert.equal((await page.evaluate(toolState)).legendLayout, 'below');
    await page.close();
  });
});

describe('the page in the player\'s language', { concurrency: false }, () => {
  // A tab whose browser speaks `languages` (its Accept-Language, and so navigator.languages).
  async function tabSpeaking(languages, viewport = { width: 800, height: 600 }) {
    const page = await site.tab();
    await page.evaluateOnNewDocument(screen.defineVisible);
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setUserAgentOverride', { userAgent: await site.browser.userAgent(), acceptLanguage: languages });
    await page.setViewport(viewport);
    await page.goto(site.url);
    await waitState(page, 'ready');
    return page;
  }
  const tableOf = (page) => page.evaluate(() => JSON.parse(document.getElementById('texts').textContent));

  test('the first of the browser\'s languages the page has: Japanese or English, else English', async () => {
    for (const [languages, expected] of [['ja-JP,ja', 'ja'], ['fr-FR,fr', 'en'], ['de-DE,de,en', 'en'], ['fr-FR,ja', 'ja'],
                                         ['en-GB,ja', 'en'], ['ja', 'ja']]) {
      const page = await tabSpeaking(languages);
      const table = await tableOf(page);
      const shown = await page.evaluate(() => ({
        language: window.perumia.language, lang: document.documentElement.lang,
        status: document.getElementById('status').textContent,
      }));
      assert.deepEqual(shown, { language: expected, lang: expected, status: table[expected]['start-click'] }, languages);
      await page.close();
    }
  });

  // Every word the page shows or names (its text, its buttons' titles and labels), at a stage.
  const wordsShown = () => [document.body.innerText,
    ...Array.from(document.querySelectorAll('[title], [aria-label]'), (e) => [e.title, e.getAttribute('aria-label')]).flat()]
    .filter(Boolean);
  // The English words a Japanese page must not show: every English text of the table that is
  // not the same in Japanese (key names such as Z), up to its first {value}.
  function assertNoEnglish(words, table, stage) {
    const english = Object.keys(table.en).filter((k) => table.en[k] !== table.ja[k])
      .map((k) => table.en[k].split('{')[0].trim()).filter((text) => text.length > 3);
    for (const text of english) {
      assert.ok(!words.some((w) => w.includes(text)), `${stage}: "${text}" in ${JSON.stringify(words)}`);
    }
  }

  for (const [name, viewport] of [['a desktop', { width: 640, height: 480 }],
                                  ['a phone', { width: 667, height: 375, deviceScaleFactor: 2, isMobile: true, hasTouch: true }]]) {
    test(`Japanese on ${name}, at every stage: no English word, every Japanese one drawn by the packed face`, async () => {
      const page = await tabSpeaking('ja-JP,ja', viewport);
      const table = await tableOf(page);
      const touch = viewport.hasTouch;
      await page.evaluate(() => document.fonts.ready);
      assertNoEnglish(await page.evaluate(wordsShown), table, 'ready');
      assert.equal(await page.evaluate(() => document.getElementById('status').textContent), table.ja[touch ? 'start-tap' : 'start-click']);
      const fonts = await screen.fontsOf(page, '#status');
      assert.ok(fonts.length > 0 && fonts.every((f) => f.isCustomFont), `drawn by the packed face: ${JSON.stringify(fonts)}`);
      await page.screenshot({ path: join(shots, `perumia-web-ja-${viewport.width}x${viewport.height}-ready.png`) });
      if (touch) await page.touchscreen.tap(viewport.width / 2, viewport.height / 2);
      else await page.mouse.click(viewport.width / 2, viewport.height / 2);
      await page.waitForFunction(() => window.perumia.frames >= 3, { timeout: 10000 });
      assertNoEnglish(await page.evaluate(wordsShown), table, 'running');
      if (!touch) {
        // A second tab, while this one plays: the page's words in Japanese beside the game's.
        const other = await site.tab();
        const cdp = await other.createCDPSession();
        await cdp.send('Emulation.setUserAgentOverride', { userAgent: await site.browser.userAgent(), acceptLanguage: 'ja' });
        await other.goto(site.url);
        await waitState(other, 'waiting');
        assert.equal(await other.evaluate(() => document.getElementById('status').textContent), table.ja.waiting);
        assertNoEnglish(await other.evaluate(() => [document.body.innerText]), table, 'second tab');
        await other.close();
        await page.bringToFront();
      }
      // The legend on demand, its note; then the game over, then its end.
      if (touch) await page.touchscreen.tap(...await page.evaluate(() => {
        const r = document.getElementById('keys').getBoundingClientRect();
        return [(r.left + r.right) / 2, (r.top + r.bottom) / 2];
      }));
      else await page.keyboard.press('KeyH');
      await sleep(200);
      assert.equal(await page.evaluate(() => window.perumia.legendLayout), 'asked');
      const legendWords = await page.evaluate(wordsShown);
      assertNoEnglish(legendWords, table, 'legend');
      for (const key of ['legend.walk', 'legend.reverse', 'legend.give-up', 'legend.end', 'legend.again']) {
        assert.ok(legendWords[0].includes(table.ja[key]), `${key} in the legend: ${legendWords[0]}`);
      }
      await page.screenshot({ path: join(shots, `perumia-web-ja-${viewport.width}x${viewport.height}-legend.png`) });
      if (touch) await page.touchscreen.tap(viewport.width / 2, viewport.height / 2);
      else await page.keyboard.press('KeyH');
      await sleep(200);
      await page.keyboard.press('KeyO');
      await waitState(page, 'over', 3000);
      assertNoEnglish(await page.evaluate(wordsShown), table, 'game over');
      assert.equal(await page.evaluate(() => document.getElementById('hint').textContent), table.ja[touch ? 'over-hint-touch' : 'over-hint-keys']);
      await page.screenshot({ path: join(shots, `perumia-web-ja-${viewport.width}x${viewport.height}-over.png`) });
      await page.keyboard.press('Escape');
      await waitState(page, 'ended', 3000);
      assertNoEnglish(await page.evaluate(wordsShown), table, 'ended');
      assert.equal(await page.evaluate(() => document.getElementById('status').textContent), table.ja.ended);
      await page.screenshot({ path: join(shots, `perumia-web-ja-${viewport.width}x${viewport.height}-ended.png`) });
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('the packed face has a glyph for every character of every Japanese text of the page and of the game', async () => {
    const page = await tabSpeaking('ja');
    const table = await tableOf(page);
    await page.close();
    const wanted = new Set([...Object.values(table.ja).join(''), ...'多重起動ですよ！'].filter((c) => c.codePointAt(0) > 0x7F));
    // The face's character map, as fonttools' ttx (which cut it) reads it.
    const cmap = execFileSync('ttx', ['-q', '-t', 'cmap', '-o', '-', join(siteDir, 'ja.woff')], { encoding: 'utf8', maxBuffer: 1 << 24 });
    const has = new Set(Array.from(cmap.matchAll(/<map code="0x([0-9a-f]+)"/g), (m) => parseInt(m[1], 16)));
    const missing = [...wanted].filter((c) => !has.has(c.codePointAt(0)));
    assert.ok(wanted.size > 100, `${wanted.size} characters`);
    assert.deepEqual(missing, []);
  });
});

describe('the page while it loads', { concurrency: false }, () => {
  test('a progress bar fills as the files arrive, and gives way to the call to play', async () => {
    const page = await site.tab();
    await page.setBypassServiceWorker(true);  // from the host, not from the copy kept offline
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    // About 2.5 s for the site's 5 MB, so that the bar can be watched on its way.
    await cdp.send('Network.emulateNetworkConditions',
                   { offline: false, latency: 0, downloadThroughput: 2e6, uploadThroughput: -1 });
    await page.goto(site.url, { waitUntil: 'domcontentloaded' });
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
    const page = await site.tab();
    await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
    await page.goto(site.url);
    await waitState(page, 'failed');
    const status = await page.evaluate(() => document.getElementById('status').textContent);
    assert.match(status, /no WebAssembly/);
    await page.close();
  });

  test('a file that fails to load', async () => {
    const page = await site.tab();
    await page.setBypassServiceWorker(true);  // the host's answer, not the copy kept offline
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.endsWith('/perumia.data')) request.respond({ status: 404, body: 'Not found' });
      else request.continue();
    });
    await page.goto(site.url);
    await waitState(page, 'failed');
    const status = await page.evaluate(() => document.getElementById('status').textContent);
    assert.match(status, /Could not load perumia\.data: the server answered 404/);
    await page.screenshot({ path: join(shots, 'perumia-web-failed.png') });
    await page.close();
  });
});
