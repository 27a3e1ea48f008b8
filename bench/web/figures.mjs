// The browser build's figures: what the site costs to transfer (gzip, as a static host sends
// it), how long from the player's click to the first frame, over several fresh loads, and,
// given both headless runners, their frames per second on the same 10,000-frame game.
//
//   node bench/web/figures.mjs SITE_DIR [LOADS [NATIVE_RUNNER WEB_RUNNER]]
// (puppeteer-core from PERUMIA_WEB_MODULES, as tests/web/run.sh installs it.)
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { serve } from '../../scripts/static-server.mjs';
import { launch } from '../../tests/web/browser.mjs';

const [site, loadsArg, nativeRunner, webRunner] = process.argv.slice(2);
if (!site || (nativeRunner && !webRunner)) {
  console.error('usage: node bench/web/figures.mjs SITE_DIR [LOADS [NATIVE_RUNNER WEB_RUNNER]]');
  process.exit(2);
}
const loads = Number(loadsArg || 5);

let raw = 0;
let gzipped = 0;
for (const name of readdirSync(site)) {
  const bytes = readFileSync(join(site, name));
  const packed = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gzipped += packed;
  console.log(`${name.padEnd(14)} ${String(bytes.length).padStart(9)} bytes, ${String(packed).padStart(9)} gzipped`);
}
console.log(`site           ${String(raw).padStart(9)} bytes, ${String(gzipped).padStart(9)} gzipped (${(gzipped / 1e6).toFixed(2)} MB)`);

const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const firstFrames = [];
for (let i = 0; i < loads; ++i) {
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.perumia.state === 'ready', { timeout: 60000 });
  await page.mouse.click(400, 300);
  await page.waitForFunction(() => window.perumia.frames > 0, { timeout: 60000 });
  firstFrames.push(await page.evaluate(() => window.perumia.firstFrameAt - window.perumia.gestureAt));
  await browser.close();
}
server.close();
firstFrames.sort((a, b) => a - b);
console.log(`click to first frame over ${loads} loads: median ${firstFrames[loads >> 1].toFixed(0)} ms, ` +
            `range ${firstFrames[0].toFixed(0)}-${firstFrames[loads - 1].toFixed(0)} ms`);

// The best of five runs each, start-up included, one after the other so that neither slows
// the other.
if (nativeRunner) {
  for (const [name, runner] of [['native', nativeRunner], ['WebAssembly', webRunner]]) {
    let best = Infinity;
    for (let i = 0; i < 5; ++i) {
      const start = process.hrtime.bigint();
      execFileSync(runner, ['--frames', '10000'], { stdio: 'ignore' });
      best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
    }
    console.log(`${name.padEnd(12)} runner, a 10,000-frame game: ${(10000 / best).toFixed(0)} frames a second (${best.toFixed(2)} s)`);
  }
}
