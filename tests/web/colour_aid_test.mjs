// The colour aid in the page: the toggle on the screens before and after a game, remembered on
// the device like the mute; the legend's two kinds of sweet as the game draws them, with the
// aid's look when it is on; and the game drawing with it, or without it after a toggle.
//
//   node colour_aid_test.mjs SITE_DIR NATIVE_HEADLESS_RUNNER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { browserSuite, waitState } from './browser.mjs';
import * as screen from './screen.mjs';

const site = browserSuite('colour_aid_test.mjs', { runner: true });
const { nativeRunner, shots } = site;

// Frame 458 from 1000 ms with no input, by the desktop's runner, with the aid or without: the
// PNG (base64) and the sweets on it (a green one and a brown one) from the game's log.
function nativeFrame(aid) {
  const dir = mkdtempSync(join(tmpdir(), 'perumia-web-aid-'));
  try {
    execFileSync(nativeRunner, ['--start-ms', '1000', '--frames', '458', '--shot', `458:${dir}/f.png`,
      '--log', `${dir}/f.jsonl`, ...(aid ? ['--colour-aid'] : [])]);
    const last = readFileSync(`${dir}/f.jsonl`, 'utf8').trim().split('\n').pop();
    return { png: readFileSync(`${dir}/f.png`).toString('base64'), sweets: JSON.parse(last).sweets };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// In the page: how many pixels of each legend sweet's middle (12 pixels round it) differ from
// the sweet of its kind on the native frame. The legend's picture is the game's sweet placed at
// (22, 22); the same texels land on the same pixels where the quads' corners differ by whole
// pixels.
async function legendAgainstFrame({ png, sweets }) {
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
  const frame = new OffscreenCanvas(640, 480).getContext('2d');
  frame.drawImage(bitmap, 0, 0);
  const ref = frame.getImageData(0, 0, 640, 480).data;
  const images = Array.from(document.querySelectorAll('#legend li.sweet img'));
  const result = { kinds: images.map((image) => image.parentNode.textContent) };
  for (const sweet of sweets) {
    const image = images[sweet.brown ? 1 : 0];
    await image.decode();
    const c = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
    c.getContext('2d').drawImage(image, 0, 0);
    const got = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const dx = Math.trunc(sweet.x - 66) - Math.trunc(22 - 66), dy = Math.trunc(sweet.y - 66) - Math.trunc(22 - 66);
    let differ = 0, compared = 0;
    for (let y = 0; y < c.height; ++y) {
      for (let x = 0; x < c.width; ++x) {
        if ((x - 20) ** 2 + (y - 20) ** 2 > 144) continue;
        ++compared;
        const i = (y * c.width + x) * 4, j = ((y + dy) * 640 + x + dx) * 4;
        differ += got[i] !== ref[j] || got[i + 1] !== ref[j + 1] || got[i + 2] !== ref[j + 2];
      }
    }
    result[sweet.brown ? 'brown' : 'green'] = { differ, compared, width: c.width };
  }
  return result;
}

// In the page: whether the game's canvas holds a whole-grown sweet drawn as a legend picture
// (of `look`, each kind's middle pixels), somewhere on it.
function canvasShows(look) {
  const got = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 480).data;
  const pictures = look.map((rgba) => Uint8ClampedArray.from(rgba));
  const offsets = [];
  for (let y = -10; y <= 10; ++y)
    for (let x = -10; x <= 10; ++x) if (x * x + y * y <= 100) offsets.push([x, y]);
  for (const p of pictures) {
    const at = (x, y) => ((20 + y) * 40 + 20 + x) * 4;
    for (let cy = 10; cy < 470; ++cy) {
      for (let cx = 10; cx < 630; ++cx) {
        const i = (cy * 640 + cx) * 4, c = at(0, 0);
        if (got[i] !== p[c] || got[i + 1] !== p[c + 1] || got[i + 2] !== p[c + 2]) continue;
        let same = 0;
        for (const [x, y] of offsets) {
          const j = ((cy + y) * 640 + cx + x) * 4, k = at(x, y);
          same += got[j] === p[k] && got[j + 1] === p[k + 1] && got[j + 2] === p[k + 2];
        }
        if (same >= 0.9 * offsets.length) return true;
      }
    }
  }
  return false;
}

// The legend's sweets, each as its RGBA bytes.
async function legendPictures() {
  return Promise.all(Array.from(document.querySelectorAll('#legend li.sweet img'), async (image) => {
    await image.decode();
    const c = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
    c.getContext('2d').drawImage(image, 0, 0);
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  }));
}
const pressed = () => document.getElementById('colour-aid').getAttribute('aria-pressed');
const stored = () => window.localStorage.getItem('perumia.colourAid');


describe('the colour aid', { concurrency: false }, () => {
  test('is off at first; its toggle is remembered on reload, and the legend shows the sweets as the game draws them', async () => {
    const plainFrame = nativeFrame(false);
    const aidedFrame = nativeFrame(true);
    const page = await site.tab();
    await page.evaluateOnNewDocument(screen.defineVisible);
    await page.goto(site.url);
    await waitState(page, 'ready');
    assert.equal(await page.evaluate(pressed), 'false');
    assert.equal(await page.evaluate(() => visible(document.getElementById('colour-aid'))), true);
    const plain = await page.evaluate(legendAgainstFrame, plainFrame);
    assert.deepEqual(plain.kinds, ['green: into the burner', 'brown: past it']);
    for (const kind of ['green', 'brown']) {
      assert.equal(plain[kind].width, 40, JSON.stringify(plain));
      assert.ok(plain[kind].compared > 400 && plain[kind].differ === 0, `${kind}: ${JSON.stringify(plain)}`);
    }
    const plainLook = await page.evaluate(legendPictures);

    await page.click('#colour-aid');
    assert.deepEqual([await page.evaluate(pressed), await page.evaluate(stored)], ['true', '1']);
    const aided = await page.evaluate(legendAgainstFrame, aidedFrame);
    for (const kind of ['green', 'brown']) {
      assert.ok(aided[kind].compared > 400 && aided[kind].differ === 0, `${kind}: ${JSON.stringify(aided)}`);
    }
    await page.screenshot({ path: join(shots, 'perumia-web-colour-aid-ready.png') });

    await page.reload();
    await waitState(page, 'ready');
    assert.equal(await page.evaluate(pressed), 'true', 'remembered');
    const again = await page.evaluate(legendAgainstFrame, aidedFrame);
    for (const kind of ['green', 'brown']) assert.equal(again[kind].differ, 0, `${kind}: ${JSON.stringify(again)}`);
    const aidedLook = await page.evaluate(legendPictures);
    assert.notDeepEqual(aidedLook, plainLook);

    // The game started with it draws its sweets so, and beside it the legend has the keys alone.
    // The first sweet is whole-grown some 250 frames in.
    await page.mouse.click(60, 560);  // clear of the screen's panel and its buttons
    await waitState(page, 'running');
    assert.equal(await page.evaluate(() => visible(document.getElementById('colour-aid'))), false);
    await page.waitForFunction(canvasShows, { timeout: 20000, polling: 100 }, aidedLook);
    await page.screenshot({ path: join(shots, 'perumia-web-colour-aid-game.png') });
    assert.equal(await page.evaluate(canvasShows, plainLook), false, 'no sweet in the plain look');
    assert.equal(await page.evaluate(() => document.querySelectorAll('#legend li.sweet').length), 0);

    // Turned off on the screen after the game, the next game draws its sweets as without it.
    await page.keyboard.press('Escape');
    await waitState(page, 'ended');
    assert.equal(await page.evaluate(() => visible(document.querySelector('#legend li.sweet img'))), true);
    await page.click('#colour-aid');
    assert.deepEqual([await page.evaluate(pressed), await page.evaluate(stored)], ['false', '0']);
    const back = await page.evaluate(legendAgainstFrame, plainFrame);
    for (const kind of ['green', 'brown']) assert.equal(back[kind].differ, 0, `${kind}: ${JSON.stringify(back)}`);
    await page.screenshot({ path: join(shots, 'perumia-web-colour-aid-ended.png') });
    await page.click('#new-game');
    await waitState(page, 'running');
    await page.waitForFunction(canvasShows, { timeout: 20000, polling: 100 }, plainLook);
    assert.equal(await page.evaluate(canvasShows, aidedLook), false, 'no sweet in the aid\'s look');

    await page.reload();
    await waitState(page, 'ready');
    assert.equal(await page.evaluate(pressed), 'false', 'remembered off');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
