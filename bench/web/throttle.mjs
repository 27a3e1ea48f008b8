// The browser build on a slow processor: Chromium's CPU throttling (DevTools' "low-end mobile"
// is 6×) over the built site, 1280 × 800, at each rate given. For each: the player's click to
// the first frame, then a fixed play that fills the field (the player rides the top belt and
// reverses it now and then, as bench_game's busy play), and over 10 s of the busy field the
// game's frames a second and the frames that came more than 20 ms after the one before; then,
// over the next 10 s, the main thread's idle share, with the functions that took most of its
// time. The profile has a window of its own: starting V8's profiler holds the page's thread for
// about 100 ms at 6× (it parses the scripts again for their source positions), which in the
// frames' window would count as a late frame and cost five or six frames. The frames of the
// profiled window are given too, as a check on what the profiler's sampling costs. Last, in the
// same browser at the same rate, the floor: a page that does nothing but put a still frame of
// the game's size on a canvas scaled to the window's height, on the game's 16 ms beat, timed the
// same way over 10 s (after a second to settle). Chromium's throttling halts the page's thread
// now and then for several milliseconds whatever the page does, so such a page has late frames
// of its own.
//
//   node bench/web/throttle.mjs SITE_DIR [RATES] [BUSY_FRAME]
// RATES is a comma list (1,4,6,8 unless given); the 10 s start at game frame BUSY_FRAME (2000).
// The field is filled unthrottled, to save time; the click and the 10 s are throttled.
// (puppeteer-core from PERUMIA_WEB_MODULES, as tests/web/run.sh installs it.)
import { serve } from '../../scripts/static-server.mjs';
import { launch } from '../../tests/web/browser.mjs';

const [site, ratesArg, busyArg] = process.argv.slice(2);
if (!site) {
  console.error('usage: node bench/web/throttle.mjs SITE_DIR [RATES] [BUSY_FRAME]');
  process.exit(2);
}
const rates = (ratesArg || '1,4,6,8').split(',').map(Number);
const busyFrame = Number(busyArg || 2000);
const WINDOW_MS = 10000;
const LATE_MS = 20;
const GAME_PERIOD_MS = 16;
const SETTLE_MS = 1000;

// Before the page's script: every frame the page counts is timed, by a setter on the count.
function timeFrames() {
  window.frameTimes = [];
  let shown;
  Object.defineProperty(window, 'perumia', {
    configurable: true,
    get: () => shown,
    set: (value) => {
      shown = value;
      let frames = value.frames;
      Object.defineProperty(value, 'frames', {
        get: () => frames,
        set: (n) => {
          frames = n;
          window.frameTimes.push(performance.now());
        },
      });
    },
  });
}

// The floor's page: a still frame on the beat, with each frame's time where the game's are kept.
function showStillFrames(periodMs) {
  document.body.style.cssText = 'margin: 0; background: #000';
  const canvas = document.createElement('canvas');
  canvas.width = 640;
  canvas.height = 480;
  canvas.style.cssText = `width: ${Math.round(innerHeight * 4 / 3)}px; height: ${innerHeight}px; image-rendering: pixelated`;
  document.body.appendChild(canvas);
  const context = canvas.getContext('2d', { alpha: false });
  const image = new ImageData(640, 480);
  window.frameTimes = [];
  let due = Math.ceil(performance.now()) + periodMs;
  const frame = () => {
    const left = due - performance.now();
    if (left > 0) {
      setTimeout(frame, Math.ceil(left));
      return;
    }
    context.putImageData(image, 0, 0);
    window.frameTimes.push(performance.now());
    due += periodMs;
    setTimeout(frame, Math.max(0, Math.ceil(due - performance.now())));
  };
  setTimeout(frame, periodMs);
}

// The play: up onto the top belt, then Z every 577 frames, from the page's own frame count.
async function playUntil(page, frame) {
  const script = [[10, 'down', 'ArrowUp'], [25, 'up', 'ArrowUp']];
  for (let f = 400; f < 100000; f += 577) script.push([f, 'press', 'KeyZ']);
  for (const [at, what, key] of script) {
    if (at >= frame) break;
    await page.waitForFunction((n) => window.perumia.frames >= n, { timeout: 600000, polling: 50 }, at);
    if (what === 'down') await page.keyboard.down(key);
    else if (what === 'up') await page.keyboard.up(key);
    else await page.keyboard.press(key);
  }
  await page.waitForFunction((n) => window.perumia.frames >= n, { timeout: 600000, polling: 50 }, frame);
}

// The page's frame times in the window of WINDOW_MS from `from`.
function framesFrom(page, from) {
  return page.evaluate((t0, span) => window.frameTimes.filter((t) => t >= t0 && t < t0 + span), from, WINDOW_MS);
}

// Frames a second, the late frames and the worst, and the spread of the periods.
function periods(times) {
  const gaps = times.slice(1).map((t, i) => t - times[i]);
  const sorted = [...gaps].sort((a, b) => a - b);
  const at = (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
  return {
    fps: (times.length - 1) / ((times[times.length - 1] - times[0]) / 1000),
    late: gaps.filter((g) => g > LATE_MS).length, worst: Math.max(...gaps),
    median: at(0.5), p90: at(0.9), p99: at(0.99), over: gaps.filter((g) => g > 16.5).length, count: gaps.length,
  };
}

// Self time by function over the profile, and the idle share.
function summarise(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  let total = 0;
  for (let i = 0; i < profile.samples.length; ++i) {
    const dt = profile.timeDeltas[i + 1] ?? 0;
    const node = byId.get(profile.samples[i]);
    const f = node.callFrame;
    const name = f.functionName || '(anonymous)';
    const where = f.url ? ` ${f.url.replace(/^.*\//, '').replace(/\?.*$/, '')}` : '';
    const key = `${name}${where}`;
    self.set(key, (self.get(key) || 0) + dt);
    total += dt;
  }
  const idle = (self.get('(idle)') || 0) / total;
  const top = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12)
    .map(([name, t]) => `${(100 * t / total).toFixed(1).padStart(5)} % ${name}`);
  return { idle, top };
}

const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const rows = [];
for (const rate of rates) {
  const browser = await launch(['--window-size=1280,800', '--autoplay-policy=no-user-gesture-required']);
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.evaluateOnNewDocument(timeFrames);
  const cdp = await page.createCDPSession();
  await page.goto(url);
  await page.waitForFunction(() => window.perumia.state === 'ready', { timeout: 120000 });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await page.mouse.click(640, 400);
  await page.waitForFunction(() => window.perumia.frames > 0, { timeout: 120000 });
  const firstFrame = await page.evaluate(() => window.perumia.firstFrameAt - window.perumia.gestureAt);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await playUntil(page, busyFrame);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  const from = await page.evaluate(() => performance.now());
  await new Promise((resolve) => setTimeout(resolve, WINDOW_MS));
  const frames = periods(await framesFrom(page, from));
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  const profiledFrom = await page.evaluate(() => performance.now());
  await new Promise((resolve) => setTimeout(resolve, WINDOW_MS));
  const { profile } = await cdp.send('Profiler.stop');
  const profiled = periods(await framesFrom(page, profiledFrom));
  const { idle, top } = summarise(profile);
  await page.close();
  const still = await browser.newPage();
  await still.setViewport({ width: 1280, height: 800 });
  const stillCdp = await still.createCDPSession();
  await stillCdp.send('Emulation.setCPUThrottlingRate', { rate });
  await still.evaluate(showStillFrames, GAME_PERIOD_MS);
  const stillFrom = await still.evaluate((settle) => performance.now() + settle, SETTLE_MS);
  await new Promise((resolve) => setTimeout(resolve, SETTLE_MS + WINDOW_MS));
  const floor = periods(await framesFrom(still, stillFrom));
  const row = { rate, firstFrame, ...frames, idle, top, profiledLate: profiled.late, profiledWorst: profiled.worst,
                floorLate: floor.late, floorWorst: floor.worst };
  rows.push(row);
  console.log(`== ${rate}x: click to first frame ${firstFrame.toFixed(0)} ms; ${row.fps.toFixed(1)} frames/s over 10 s from frame ${busyFrame}, ` +
              `${row.late} later than ${LATE_MS} ms (worst ${row.worst.toFixed(1)} ms); main thread idle ${(100 * idle).toFixed(0)} %`);
  console.log(`   frame periods: median ${row.median.toFixed(1)} ms, 90th ${row.p90.toFixed(1)}, 99th ${row.p99.toFixed(1)}; ` +
              `${row.over} of ${row.count} over 16.5 ms; with the profiler, in the next 10 s: ${row.profiledLate} later than ` +
              `${LATE_MS} ms (worst ${row.profiledWorst.toFixed(1)} ms)`);
  console.log(`   the floor, a still frame on the beat: ${row.floorLate} later than ${LATE_MS} ms in 10 s (worst ${row.floorWorst.toFixed(1)} ms)`);
  for (const line of top) console.log(`   ${line}`);
  await browser.close();
}
server.close();
console.log('\n| throttle | click → first frame | game frames/s | frames > 20 ms in 10 s (worst) | main thread idle | the floor: a still frame\'s > 20 ms (worst) |');
console.log('|---|---|---|---|---|---|');
for (const r of rows) {
  console.log(`| ${r.rate}× | ${r.firstFrame.toFixed(0)} ms | ${r.fps.toFixed(1)} | ${r.late} (${r.worst.toFixed(1)} ms) | ${(100 * r.idle).toFixed(0)} % | ` +
              `${r.floorLate} (${r.floorWorst.toFixed(1)} ms) |`);
}
