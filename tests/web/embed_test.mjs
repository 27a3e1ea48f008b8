// The game embedded in another site's page, as a game portal shows it: the host page on a
// second 127.0.0.1 port holds the site in an iframe, in a process of its own. The first click gives the game the keyboard, a click on the host takes
// it away and one click gives it back; keys never scroll the host; fullscreen from the frame
// keeps them; Tab and the browser's keys stay the browser's.
//
//   node embed_test.mjs SITE_DIR
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { serve } from '../../scripts/static-server.mjs';
import { browserSuite, sleep, waitState } from './browser.mjs';
import * as screen from './screen.mjs';

// A portal's page: text above, the game's frame, a button after it, and far more page below,
// so that anything that scrolls it shows. It notes every key and every scroll it sees.
function hostPage(gameUrl, width = 800, height = 600) {
  return `<!doctype html>
<html><head><meta charset="utf-8"><title>A game portal</title><link rel="icon" href="data:,">
<style>body { margin: 0; font: 16px sans-serif; } #more { height: 4000px; }</style></head>
<body>
<p id="above">A game portal's page, with the game below.</p>
<iframe id="game" src="${gameUrl}" width="${width}" height="${height}" allow="fullscreen; autoplay; gamepad"></iframe>
<p><button id="next">After the game</button></p>
<div id="more">More of the portal.</div>
<script>
  window.hostKeys = [];
  window.maxScroll = 0;
  addEventListener('keydown', (event) => hostKeys.push(event.code));
  addEventListener('scroll', () => { maxScroll = Math.max(maxScroll, scrollX, scrollY); });
</script>
</body></html>
`;
}

let hostServer;
let hostDir;
let gameUrl;
let hostUrl;

// The portal, served once the game is.
async function servePortal({ url }) {
  gameUrl = url;
  hostDir = mkdtempSync(join(tmpdir(), 'perumia-portal-'));
  writeFileSync(join(hostDir, 'index.html'), hostPage(gameUrl));
  writeFileSync(join(hostDir, 'small.html'), hostPage(gameUrl, 720, 560));
  hostServer = await serve(hostDir);
  // The host by the name localhost: 127.0.0.1 still, but another site to the browser, which
  // runs the game's frame in a process of its own, as it runs a portal's.
  hostUrl = `http://localhost:${hostServer.address().port}/`;
}

const site = browserSuite('embed_test.mjs', { setUp: servePortal });
const { shots } = site;

after(async () => {
  if (hostServer) hostServer.close();
  if (hostDir) rmSync(hostDir, { recursive: true, force: true });
});

describe('the game in a frame of another site\'s page', { concurrency: false }, () => {
  let page;
  let game;
  let frameBox;

  const hostState = () => page.evaluate(() => ({
    scrollX: window.scrollX, scrollY: window.scrollY, maxScroll: window.maxScroll, keys: window.hostKeys.slice(),
  }));
  const gameHasKeys = () => game.evaluate(() => document.hasFocus());
  // A click on the game; a player's next key comes a moment later, once the frame has the focus.
  async function clickGame() {
    await page.mouse.click(frameBox.x + 400, frameBox.y + 300);
    await game.waitForFunction(() => document.hasFocus(), { timeout: 5000 });
    await sleep(100);
  }

  // A click on an element of the game's page, where the frame is.
  async function clickInGame(selector) {
    const frame = await page.evaluate(() => {
      const f = document.getElementById('game');
      const r = f.getBoundingClientRect();
      return { x: r.left + f.clientLeft, y: r.top + f.clientTop };
    });
    const inside = await game.evaluate((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return { x: (r.left + r.right) / 2, y: (r.top + r.bottom) / 2 };
    }, selector);
    await page.mouse.click(frame.x + inside.x, frame.y + inside.y);
  }

  // Holds a key until the player has walked `distance` pixels its way (or fails after 3 s).
  async function walk(key, distance) {
    const from = await game.evaluate(screen.playerCentre);
    const sign = key === 'ArrowRight' || key === 'ArrowDown' ? 1 : -1;
    const along = key === 'ArrowRight' || key === 'ArrowLeft' ? 'x' : 'y';
    await page.keyboard.down(key);
    try {
      return await screen.walkUntil(game, (c) => sign * (c[along] - from[along]) >= distance);
    } finally {
      await page.keyboard.up(key);
      await sleep(100);
    }
  }

  before(async () => {
    page = await site.tab();
    await page.setViewport({ width: 1000, height: 800 });
  });

  after(async () => {
    await page.close();
  });

  test('the first click on the frame starts the game and gives it the keyboard', async () => {
    await page.goto(hostUrl);
    const frame = await page.waitForFrame((f) => f.url().startsWith(gameUrl));
    game = frame;
    // A frame in a process of its own talks to puppeteer through a session of its own.
    assert.notEqual(game.client, page.mainFrame().client, 'the frame runs in a process of its own');
    await waitState(game, 'ready');
    frameBox = await (await page.$('#game')).boundingBox();
    await clickGame();
    await waitState(game, 'running');
    await game.waitForFunction(() => window.perumia.frames >= 3, { timeout: 10000 });
    assert.equal(await gameHasKeys(), true);
    await walk('ArrowRight', 30);
    assert.deepEqual(await hostState(), { scrollX: 0, scrollY: 0, maxScroll: 0, keys: [] });
    await page.screenshot({ path: join(shots, 'perumia-web-embedded.png') });
    assert.deepEqual(page.errors, []);
  });

  test('a click on the host page takes the keyboard; one click on the game gives it back', async () => {
    await page.click('#above');
    assert.equal(await gameHasKeys(), false);
    const from = await game.evaluate(screen.playerCentre);
    await page.keyboard.down('ArrowLeft');
    await sleep(300);
    await page.keyboard.up('ArrowLeft');
    await sleep(100);
    assert.deepEqual(await game.evaluate(screen.playerCentre), from, 'nobody walks while the host has the keys');
    assert.deepEqual((await hostState()).keys, ['ArrowLeft'], 'the host had the key');
    await clickGame();
    assert.equal(await gameHasKeys(), true);
    await walk('ArrowLeft', 30);
    assert.deepEqual((await hostState()).keys, ['ArrowLeft'], 'and has no more since');
  });

  test('while the game has the keys, arrows, space, Page Down, End and Z never scroll the host page', async () => {
    await walk('ArrowDown', 20);
    await walk('ArrowUp', 20);
    for (const key of ['Space', 'PageDown', 'End', 'ArrowDown', 'KeyZ', 'PageUp']) {
      await page.keyboard.press(key);
      await sleep(50);
    }
    await sleep(200);
    assert.deepEqual(await hostState(), { scrollX: 0, scrollY: 0, maxScroll: 0, keys: ['ArrowLeft'] });
    // Nor the game's own page.
    assert.deepEqual(await game.evaluate(() => [window.scrollX, window.scrollY, document.scrollingElement.scrollTop]), [0, 0, 0]);
  });

  test('fullscreen from inside the frame and back: the keys still walk', async () => {
    // The frame fills the screen (the whole viewport here), or is back at its own size.
    const frameIs = async (fullscreen) => {
      await page.waitForFunction((want) => (document.fullscreenElement !== null &&
                                            document.fullscreenElement.id === 'game') === want,
                                 { timeout: 10000 }, fullscreen);
      const size = fullscreen ? [1000, 800] : [800, 600];
      await game.waitForFunction((w, h) => window.innerWidth === w && window.innerHeight === h,
                                 { timeout: 10000 }, ...size);
      await sleep(200);
    };
    const altEnter = async () => {
      await page.keyboard.down('AltLeft');
      await page.keyboard.press('Enter');
      await page.keyboard.up('AltLeft');
    };
    await altEnter();
    await frameIs(true);
    assert.equal(await game.evaluate(() => document.fullscreenElement && document.fullscreenElement.tagName), 'HTML');
    await page.screenshot({ path: join(shots, 'perumia-web-embedded-fullscreen.png') });
    await walk('ArrowRight', 30);
    // Out again by the game's own button. (Clicked from the page: headless Chromium sends a
    // click on a frame that has just gone fullscreen to the host page now and then.)
    await game.$eval('#fullscreen', (button) => button.click());
    await frameIs(false);
    assert.equal(await gameHasKeys(), true);
    await walk('ArrowLeft', 30);
    // In by the button, out by Alt+Enter.
    await clickInGame('#fullscreen');
    await frameIs(true);
    await walk('ArrowRight', 30);
    await altEnter();
    await frameIs(false);
    await walk('ArrowLeft', 30);
    assert.deepEqual(await hostState(), { scrollX: 0, scrollY: 0, maxScroll: 0, keys: ['ArrowLeft'] });
  });

  test('Tab, F5 and the browser\'s shortcuts stay the browser\'s', async () => {
    // Which keys the game's page leaves to the browser: a key event it does not cancel.
    const leftAlone = await game.evaluate(() => {
      const keys = [
        ['Tab', {}], ['F5', {}], ['F11', {}], ['F12', {}], ['KeyR', { ctrlKey: true }], ['KeyW', { ctrlKey: true }],
        ['KeyT', { ctrlKey: true }], ['KeyL', { ctrlKey: true }], ['Tab', { ctrlKey: true }],
        ['ArrowLeft', { altKey: true }], ['KeyI', { ctrlKey: true, shiftKey: true }], ['BrowserBack', {}],
        ['AudioVolumeUp', {}], ['ArrowUp', {}], ['Space', {}], ['KeyX', {}],
      ];
      return keys.map(([code, modifiers]) => {
        const init = { code, key: code, bubbles: true, cancelable: true, ...modifiers };
        const kept = document.body.dispatchEvent(new KeyboardEvent('keydown', init));
        document.body.dispatchEvent(new KeyboardEvent('keyup', init));
        return `${Object.keys(modifiers).join('+')}${Object.keys(modifiers).length ? '+' : ''}${code}: ${kept ? 'browser' : 'game'}`;
      });
    });
    assert.deepEqual(leftAlone, [
      'Tab: browser', 'F5: browser', 'F11: browser', 'F12: browser', 'ctrlKey+KeyR: browser', 'ctrlKey+KeyW: browser',
      'ctrlKey+KeyT: browser', 'ctrlKey+KeyL: browser', 'ctrlKey+Tab: browser', 'altKey+ArrowLeft: browser',
      'ctrlKey+shiftKey+KeyI: browser', 'BrowserBack: browser', 'AudioVolumeUp: browser',
      'ArrowUp: game', 'Space: game', 'KeyX: game',
    ]);
    // And Tab really takes the focus on, out of the frame to the host's button.
    for (let i = 0; i < 8 && (await page.evaluate(() => document.activeElement.id)) !== 'next'; ++i) {
      await page.keyboard.press('Tab');
      await sleep(100);
    }
    assert.equal(await page.evaluate(() => document.activeElement.id), 'next', 'Tab leads out of the game');
    assert.equal(await gameHasKeys(), false);
  });

  test('back in the game, O brings the banner; the host saw none of the game\'s keys', async () => {
    await clickGame();
    await page.keyboard.press('KeyO');
    await game.waitForFunction(screen.bannerShown, { timeout: 5000 });
    const host = await hostState();
    assert.deepEqual(host, { scrollX: 0, scrollY: 0, maxScroll: 0, keys: ['ArrowLeft'] });
    await page.screenshot({ path: join(shots, 'perumia-web-embedded-banner.png') });
    assert.deepEqual(page.errors, []);
  });
});

describe('in a frame of 720 × 560', { concurrency: false }, () => {
  test('the buttons over the picture fade after 2 s and come back on a move; H shows the folded legend', async () => {
    const page = await site.tab();
    await page.setViewport({ width: 1000, height: 800 });
    await page.goto(`${hostUrl}small.html`);
    const game = await page.waitForFrame((f) => f.url().startsWith(gameUrl));
    await waitState(game, 'ready');
    const box = await (await page.$('#game')).boundingBox();
    await page.mouse.click(box.x + 200, box.y + 300);
    await game.waitForFunction(() => window.perumia.frames >= 3 && document.hasFocus(), { timeout: 10000 });
    const bar = () => game.evaluate(() => ({
      layout: window.perumia.toolbarLayout,
      opacity: Number(getComputedStyle(document.getElementById('toolbar')).opacity),
      legend: window.perumia.legendLayout,
    }));
    await sleep(300);
    assert.deepEqual(await bar(), { layout: 'over', opacity: 1, legend: 'folded' });
    await sleep(2600);
    assert.equal((await bar()).opacity, 0, 'faded');
    await page.screenshot({ path: join(shots, 'perumia-web-embedded-720x560.png') });
    await page.mouse.move(box.x + 300, box.y + 200);
    await sleep(400);
    assert.equal((await bar()).opacity, 1, 'back on a move');
    await page.keyboard.press('KeyH');
    await sleep(200);
    assert.equal((await bar()).legend, 'asked');
    await page.keyboard.press('KeyH');
    await sleep(200);
    assert.equal((await bar()).legend, 'folded');
    assert.deepEqual(await page.evaluate(() => window.hostKeys), [], 'the host saw none of the keys');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
