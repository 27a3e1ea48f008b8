// The game on a phone: Chromium's touch emulation at phone sizes, played with the page's stick
// and Z button, several fingers at once; turned from portrait to landscape while it runs; a
// game played by touch recorded in the page and replayed by the desktop's headless runner; and
// no touch controls where there is no touch screen.
//
//   node touch_test.mjs SITE_DIR NATIVE_HEADLESS_RUNNER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { browserSuite, sleep, waitState } from './browser.mjs';
import * as screen from './screen.mjs';

const site = browserSuite('touch_test.mjs', { runner: true });
const { nativeRunner, shots } = site;

const PORTRAIT = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const LANDSCAPE = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const TABLET = { width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const SMALL_LANDSCAPE = { width: 667, height: 375, deviceScaleFactor: 2, isMobile: true, hasTouch: true };


// Where the canvas and the controls are on the page, in CSS pixels; null for a hidden control.
function layout() {
  const box = (id) => {
    const element = document.getElementById(id);
    if (element.closest('[hidden]') || getComputedStyle(element).display === 'none') return null;
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  const controls = document.querySelectorAll('.control');
  const buttons = Array.from(document.querySelectorAll('#toolbar button'), (b) => ({ id: b.id, ...box(b.id) })).filter((b) => b.width);
  const legend = box('legend');
  return {
    buttons,
    legend,
    legendText: legend ? Array.from(document.querySelectorAll('#legend li'), (li) => li.textContent) : [],
    viewport: { width: window.innerWidth, height: window.innerHeight },
    canvas: box('canvas'),
    stick: box('stick'),
    z: box('button-z'),
    giveUp: box('give-up'),
    end: box('end'),
    opacity: Array.from(controls, (c) => Number(getComputedStyle(c).opacity)),
    rendering: getComputedStyle(document.getElementById('canvas')).imageRendering,
    mode: window.perumia.touchLayout,
  };
}

const centre = (r) => ({ x: (r.left + r.right) / 2, y: (r.top + r.bottom) / 2 });
const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const inside = (a, b) => a.left >= b.left - 0.5 && a.right <= b.right + 0.5 && a.top >= b.top - 0.5 && a.bottom <= b.bottom + 0.5;

// The picture fills the viewport along one side, keeps 4:3, is drawn pixelated, and lies
// wholly on the page; the controls are on the page, half transparent.
function assertFitted(l, what) {
  const c = l.canvas;
  assert.ok(c, `${what}: the canvas is shown`);
  assert.ok(Math.abs(c.width / c.height - 4 / 3) < 0.01, `${what}: 4:3 kept: ${JSON.stringify(c)}`);
  assert.ok(Math.abs(c.width - l.viewport.width) < 1 || Math.abs(c.height - l.viewport.height) < 1,
            `${what}: as large as the page allows: ${JSON.stringify(l)}`);
  assert.ok(inside(c, { left: 0, top: 0, right: l.viewport.width, bottom: l.viewport.height }), `${what}: on the page`);
  assert.equal(l.rendering, 'pixelated');
  for (const control of [l.stick, l.z]) {
    assert.ok(control, `${what}: the controls are shown: ${JSON.stringify(l)}`);
    assert.ok(inside(control, { left: 0, top: 0, right: l.viewport.width, bottom: l.viewport.height }), `${what}: controls on the page`);
  }
  assert.deepEqual(l.opacity, [0.5, 0.5, 0.5, 0.5], `${what}: half transparent`);
}

// A finger on the stick, pushed towards (dx, dy) (a unit direction) as far as the knob goes.
async function pushStick(page, dx, dy) {
  const l = await page.evaluate(layout);
  const c = centre(l.stick);
  const reach = l.stick.width / 4;
  return page.touchscreen.touchStart(c.x + dx * reach, c.y + dy * reach);
}

async function tapZ(page) {
  const l = await page.evaluate(layout);
  const c = centre(l.z);
  const finger = await page.touchscreen.touchStart(c.x, c.y);
  await sleep(100);
  await finger.end();
}

describe('on a phone, by touch', { concurrency: false }, () => {
  let page;
  let start;

  before(async () => {
    page = await site.tab();
    await page.setViewport(PORTRAIT);
  });

  after(async () => {
    await page.close();
  });

  test('a tap starts the game; in portrait the picture fits the width and the controls sit below it', async () => {
    await page.goto(site.url);
    await waitState(page, 'ready');
    assert.equal(await page.evaluate(() => document.getElementById('status').textContent), 'Tap or press a key to play');
    assert.equal((await page.evaluate(layout)).stick, null, 'no controls before the game runs');
    await page.touchscreen.tap(195, 420);
    await waitState(page, 'running');
    await page.waitForFunction(() => window.perumia.frames >= 3, { timeout: 10000 });
    await sleep(100);
    const l = await page.evaluate(layout);
    await page.screenshot({ path: join(shots, 'perumia-web-touch-portrait.png') });
    assertFitted(l, 'portrait');
    assert.equal(l.mode, 'below');
    assert.ok(Math.abs(l.canvas.width - 390) < 1, `the width: ${JSON.stringify(l.canvas)}`);
    for (const control of [l.stick, l.z]) {
      assert.ok(!overlaps(control, l.canvas), `outside the picture: ${JSON.stringify(l)}`);
      assert.ok(control.top >= l.canvas.bottom, `below the picture: ${JSON.stringify(l)}`);
    }
    assert.ok(l.stick.right < l.z.left, 'the stick on the left, Z on the right');
    // The legend tells what the touch controls do, between the picture and them.
    assert.deepEqual(l.legendText, ['stickwalk', 'Zreverse the belt you stand on', 'hold Ogive up', 'hold ESCend the game',
                                    'New gamestart again']);
    for (const other of [l.canvas, l.stick, l.z, ...l.buttons]) assert.ok(!overlaps(l.legend, other), JSON.stringify(l));
    start = await page.evaluate(screen.playerCentre);
    assert.ok(start, 'the player is on the canvas');
    assert.deepEqual(page.errors, []);
  });

  test('a held stick walks the player, each way', async () => {
    const from = await page.evaluate(screen.playerCentre);
    let finger = await pushStick(page, 1, 0);
    await sleep(300);
    await finger.end();
    await sleep(100);
    const right = await page.evaluate(screen.playerCentre);
    assert.ok(right.x > from.x + 30 && Math.abs(right.y - from.y) <= 1, `${JSON.stringify(from)} -> ${JSON.stringify(right)}`);
    finger = await pushStick(page, -1, 0);
    await screen.walkUntil(page, (c) => c.x <= from.x);
    await finger.end();
    await sleep(100);
    const back = await page.evaluate(screen.playerCentre);
    assert.ok(back.x < right.x - 30, `${JSON.stringify(right)} -> ${JSON.stringify(back)}`);
    // The knob pushed a little off the centre (short of half its travel) walks nobody.
    const l = await page.evaluate(layout);
    const c = centre(l.stick);
    finger = await page.touchscreen.touchStart(c.x + l.stick.width / 12, c.y);
    await sleep(300);
    const rested = await page.evaluate(screen.playerCentre);
    await finger.end();
    assert.deepEqual(rested, back);
  });

  test('a tap on Z over a belt reverses it', async () => {
    const before = await page.evaluate(screen.beltColours);
    assert.deepEqual(before.map((b) => b.carrying), ['right', 'right', 'right', 'right']);
    const finger = await pushStick(page, 0, -1);
    await screen.walkUntil(page, (c) => c.y <= start.y - 80);
    await finger.end();
    await sleep(100);
    await tapZ(page);
    await sleep(300);
    const after = await page.evaluate(screen.beltColours);
    await page.screenshot({ path: join(shots, 'perumia-web-touch-belt.png') });
    assert.deepEqual(after.map((b) => b.carrying), ['left', 'right', 'right', 'right']);
  });

  test('a tap on Z of any length reverses the belt, even one let go before the next frame', async () => {
    // The top belt carries left now, after the tap above; each tap turns it again.
    const l = await page.evaluate(layout);
    const c = centre(l.z);
    let carrying = 'left';
    for (const ms of [0, 30, 60]) {
      for (let i = 0; i < 4; ++i) {
        const finger = await page.touchscreen.touchStart(c.x, c.y);
        if (ms) await sleep(ms);
        await finger.end();
        await sleep(150);
        carrying = carrying === 'left' ? 'right' : 'left';
        const belts = (await page.evaluate(screen.beltColours)).map((b) => b.carrying);
        assert.deepEqual(belts, [carrying, 'right', 'right', 'right'], `a tap of ${ms} ms, the ${i + 1}th`);
      }
    }
  });

  test('a flick of the stick of any length walks the player', async () => {
    // Down and up again, so that the player stays on the belt for the next test.
    for (const ms of [0, 30, 60]) {
      for (const dy of [1, -1, 1, -1]) {
        const from = await page.evaluate(screen.playerCentre);
        const finger = await pushStick(page, 0, dy);
        if (ms) await sleep(ms);
        await finger.end();
        await sleep(100);
        const to = await page.evaluate(screen.playerCentre);
        assert.ok((to.y - from.y) * dy > 0, `a flick of ${ms} ms, ${dy > 0 ? 'down' : 'up'}: ${JSON.stringify(from)} -> ${JSON.stringify(to)}`);
      }
    }
  });

  test('a second finger presses Z while the first holds the stick', async () => {
    const from = await page.evaluate(screen.playerCentre);
    const walking = await pushStick(page, -1, 0);
    await sleep(120);
    const l = await page.evaluate(layout);
    const c = centre(l.z);
    const second = await page.touchscreen.touchStart(c.x, c.y);
    await sleep(100);
    const pressed = await page.evaluate(screen.playerCentre);
    await second.end();
    await sleep(150);
    const later = await page.evaluate(screen.playerCentre);
    await walking.end();
    await sleep(200);
    const belts = await page.evaluate(screen.beltColours);
    assert.deepEqual(belts.map((b) => b.carrying), ['right', 'right', 'right', 'right'], 'Z reversed the belt back');
    assert.ok(pressed.x < from.x && later.x < pressed.x, `walking left throughout: ${from.x} ${pressed.x} ${later.x}`);
  });

  test('a turn to landscape re-fits the picture without restarting the game; the controls go beside it', async () => {
    await page.evaluate(() => { window.sameGame = true; });
    const framesBefore = await page.evaluate(() => window.perumia.frames);
    const placeBefore = await page.evaluate(screen.playerCentre);
    await page.setViewport(LANDSCAPE);
    await sleep(300);
    const l = await page.evaluate(layout);
    await page.screenshot({ path: join(shots, 'perumia-web-touch-landscape.png') });
    assertFitted(l, 'landscape');
    assert.equal(l.mode, 'beside');
    assert.ok(Math.abs(l.canvas.height - 390) < 1, `the height: ${JSON.stringify(l.canvas)}`);
    assert.ok(l.stick.right <= l.canvas.left && l.z.left >= l.canvas.right, `beside the picture: ${JSON.stringify(l)}`);
    const still = await page.evaluate(() => ({ sameGame: window.sameGame, state: window.perumia.state, frames: window.perumia.frames }));
    assert.equal(still.sameGame, true, 'the same page');
    assert.equal(still.state, 'running');
    assert.ok(still.frames > framesBefore, 'the game went on');
    assert.deepEqual(await page.evaluate(screen.playerCentre), placeBefore, 'the player where it was');
    // And it still plays by touch.
    const finger = await pushStick(page, 0, 1);
    await screen.walkUntil(page, (c) => c.y >= placeBefore.y + 40);
    await finger.end();
    // And back to portrait.
    await page.setViewport(PORTRAIT);
    await sleep(300);
    const back = await page.evaluate(layout);
    assertFitted(back, 'portrait again');
    assert.equal(back.mode, 'below');
    assert.deepEqual(page.errors, []);
  });
});

describe('a game played by touch records and replays like any other', { concurrency: false }, () => {
  test('recorded in the page (?record), the desktop\'s headless runner replays it to the same play', async () => {
    const page = await site.tab();
    await page.setViewport(PORTRAIT);
    await page.goto(`${site.url}?record`);
    await waitState(page, 'ready');
    await page.touchscreen.tap(195, 420);
    await page.waitForFunction(() => window.perumia.frames >= 3, { timeout: 10000 });
    const from = await page.evaluate(screen.playerCentre);
    let finger = await pushStick(page, 1, 0);
    await screen.walkUntil(page, (c) => c.x >= from.x + 30);
    await finger.end();
    finger = await pushStick(page, 0, -1);
    await screen.walkUntil(page, (c) => c.y <= from.y - 80);
    await finger.end();
    await sleep(100);
    await tapZ(page);
    await sleep(300);
    const belts = (await page.evaluate(screen.beltColours)).map((b) => b.carrying);
    assert.deepEqual(belts, ['left', 'right', 'right', 'right']);
    const to = await page.evaluate(screen.playerCentre);
    // Escape ends the game; the page offers the recording.
    await page.keyboard.press('Escape');
    await waitState(page, 'ended');
    await page.waitForSelector('#replay:not([hidden])', { timeout: 5000 });
    const replay = await page.evaluate(() => fetch(document.getElementById('replay').href).then((r) => r.text()));
    await page.close();

    const dir = mkdtempSync(join(tmpdir(), 'perumia-touch-replay-'));
    try {
      writeFileSync(join(dir, 'touch.replay'), replay);
      execFileSync(nativeRunner, ['--replay', join(dir, 'touch.replay'), '--log', join(dir, 'touch.jsonl')]);
      const log = readFileSync(join(dir, 'touch.jsonl'), 'utf8').trim().split('\n').map((line) => JSON.parse(line));
      const first = log[0];
      const last = log[log.length - 1];
      // The same walk: the player's way on the desktop is its way on the phone's canvas (to a
      // pixel or two: the sprite's outline turns with it), and the same belt reversed.
      const walked = { x: last.player.x - first.player.x, y: last.player.y - first.player.y };
      const seen = { x: to.x - from.x, y: to.y - from.y };
      assert.ok(Math.abs(walked.x - seen.x) <= 2 && Math.abs(walked.y - seen.y) <= 2,
                `replayed ${JSON.stringify(walked)}, played ${JSON.stringify(seen)}`);
      assert.ok(walked.x >= 30 && walked.y <= -80, JSON.stringify(walked));
      assert.deepEqual(last.belts.slice(1), first.belts.slice(1));
      assert.equal(last.belts[0], -first.belts[0], `the top belt reversed: ${first.belts} -> ${last.belts}`);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

// Where the counters and the burner line are on the page: the frame's top left 124 × 48
// pixels and the visible burner along the left half of its floor, scaled as the canvas is.
function keptClear(canvas) {
  const s = canvas.width / 640;
  const at = (x0, y0, x1, y1) => ({ left: canvas.left + x0 * s, top: canvas.top + y0 * s,
                                    right: canvas.left + x1 * s, bottom: canvas.top + y1 * s });
  return { counters: at(0, 0, 124, 48), burner: at(0, 430, 324, 464) };
}

// A tab at `viewport`, its game started by a tap in the middle and three frames drawn; with the
// page's layout then.
async function startByTap(viewport) {
  const page = await site.tab();
  await page.setViewport(viewport);
  await page.goto(site.url);
  await waitState(page, 'ready');
  await page.touchscreen.tap(viewport.width / 2, viewport.height / 2);
  await page.waitForFunction(() => window.perumia.frames >= 3, { timeout: 10000 });
  await sleep(100);
  return { page, l: await page.evaluate(layout) };
}

describe('where no bar holds the controls, the picture shrinks to leave them one', { concurrency: false }, () => {
  // A tablet, whose picture would fill the screen, and a small phone on its side, whose bars
  // are too narrow for a thumb's stick.
  for (const [name, viewport, mode] of [['tablet', TABLET, 'below'], ['small phone', SMALL_LANDSCAPE, 'beside']]) {
    test(`${name}: no control covers the picture, its counters or its burner; New game is at hand`, async () => {
      const { page, l } = await startByTap(viewport);
      await page.screenshot({ path: join(shots, `perumia-web-touch-${name.replace(' ', '-')}.png`) });
      assert.equal(l.mode, mode);
      assert.ok(Math.abs(l.canvas.width / l.canvas.height - 4 / 3) < 0.01, `4:3 kept: ${JSON.stringify(l.canvas)}`);
      const clear = keptClear(l.canvas);
      for (const control of [l.stick, l.z]) {
        assert.ok(control && inside(control, { left: 0, top: 0, right: l.viewport.width, bottom: l.viewport.height }), JSON.stringify(l));
        assert.ok(!overlaps(control, l.canvas), `beside the picture: ${JSON.stringify(l)}`);
      }
      for (const control of [l.stick, l.z, ...l.buttons]) {
        assert.ok(!overlaps(control, clear.counters) && !overlaps(control, clear.burner),
                  `clear of the counters and the burner: ${JSON.stringify({ control, clear })}`);
      }
      const from = await page.evaluate(screen.playerCentre);
      const finger = await pushStick(page, 1, 0);
      await screen.walkUntil(page, (c) => c.x >= from.x + 30);
      await finger.end();
      // New game by a tap.
      const button = l.buttons.find((b) => b.id === 'new-game');
      await page.touchscreen.tap((button.left + button.right) / 2, (button.top + button.bottom) / 2);
      await page.waitForFunction(() => window.perumia.games === 2 && window.perumia.frames >= 3, { timeout: 10000 });
      const compared = await page.evaluate(screen.comparePlayfield, site.nativeStartFrame());
      assert.ok(compared.counters.ok && compared.player.ok, `a fresh field: ${JSON.stringify(compared)}`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

describe('give up and end by touch, each held a second; a tap at the game over starts again', { concurrency: false }, () => {
  const PHONE_PORTRAIT = { width: 375, height: 667, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  for (const [name, viewport] of [['667 × 375', SMALL_LANDSCAPE], ['375 × 667', PHONE_PORTRAIT]]) {
    test(`${name}: beside the other controls, never on the picture; a short touch does nothing`, async () => {
      const { page, l } = await startByTap(viewport);
      await page.screenshot({ path: join(shots, `perumia-web-touch-hold-${viewport.width}x${viewport.height}.png`) });
      const page_ = { left: 0, top: 0, right: l.viewport.width, bottom: l.viewport.height };
      for (const button of [l.giveUp, l.end]) {
        assert.ok(button && inside(button, page_), `on the page: ${JSON.stringify(l)}`);
        assert.ok(button.width >= 44 && button.height >= 44, `a thumb's size: ${JSON.stringify(button)}`);
        for (const other of [l.canvas, l.stick, l.z, l.legend, ...l.buttons].filter(Boolean)) {
          assert.ok(!overlaps(button, other), `clear of the rest: ${JSON.stringify({ button, other })}`);
        }
      }
      assert.ok(!overlaps(l.giveUp, l.end));
      // On the phone on its side no region holds the legend: a tap on its button shows it, a
      // tap anywhere hides it.
      const legendAt = () => page.evaluate(() => window.perumia.legendLayout);
      if (viewport.width > viewport.height) {
        assert.equal(await legendAt(), 'folded');
        const keys = l.buttons.find((b) => b.id === 'keys');
        assert.ok(keys, `a button for the legend: ${JSON.stringify(l.buttons)}`);
        await page.touchscreen.tap(...Object.values(centre(keys)));
        await sleep(200);
        assert.equal(await legendAt(), 'asked');
        await page.screenshot({ path: join(shots, `perumia-web-touch-legend-${viewport.width}x${viewport.height}.png`) });
        await page.touchscreen.tap(viewport.width / 2, viewport.height / 2);
        await sleep(200);
        assert.equal(await legendAt(), 'folded');
      }
      const hold = async (box, ms) => {
        const c = centre(box);
        const finger = await page.touchscreen.touchStart(c.x, c.y);
        await sleep(ms);
        await finger.end();
      };
      // Short touches, on both: the game goes on.
      await hold(l.giveUp, 150);
      await hold(l.end, 150);
      await sleep(1200);
      assert.deepEqual(await page.evaluate(() => [window.perumia.state, window.perumia.gameOvers]), ['running', 0]);
      // Held: give up.
      await hold(l.giveUp, 1200);
      await waitState(page, 'over', 3000);
      await page.waitForFunction(screen.bannerShown, { timeout: 5000 });
      await page.screenshot({ path: join(shots, `perumia-web-touch-over-${viewport.width}x${viewport.height}.png`) });
      // A tap on the field starts again.
      await page.touchscreen.tap(l.canvas.left + 20, l.canvas.top + l.canvas.height * 0.3);
      await page.waitForFunction(() => window.perumia.games === 2 && window.perumia.state === 'running' &&
                                       window.perumia.frames >= 3, { timeout: 10000 });
      // Held: end.
      const again = await page.evaluate(layout);
      await hold(again.end, 1200);
      await waitState(page, 'ended', 3000);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

describe('without a touch screen', { concurrency: false }, () => {
  test('a desktop shows no touch controls', async () => {
    const page = await site.tab();
    await page.setViewport({ width: 800, height: 600 });
    await site.startGame(page, 400, 300);
    assert.equal(await page.evaluate(() => navigator.maxTouchPoints), 0);
    const l = await page.evaluate(layout);
    assert.equal(l.stick, null);
    assert.equal(l.z, null);
    assert.equal(l.mode, null);
    assert.deepEqual(l.canvas, { left: 80, top: 60, right: 720, bottom: 540, width: 640, height: 480 });
    await page.close();
  });
});
