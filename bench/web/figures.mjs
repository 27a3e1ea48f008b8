// The browser build's figures: what the site costs to transfer (gzip, as a static host sends
// it), and how long from the player's click to the first frame, over several fresh loads.
//
//   node bench/web/figures.mjs SITE_DIR [LOADS]
// (puppeteer-core from PERUMIA_WEB_MODULES, as tests/web/run.sh installs it.)
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { serve } from '../../scripts/static-server.mjs';
import { launch } from '../../tests/web/browser.mjs';

const [site, loadsArg] = process.argv.slice(2);
if (!site) {
  console.error('usage: node bench/web/figures.mjs SITE_DIR [LOADS]');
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
