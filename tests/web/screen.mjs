// What the browser tests read from the page. Every function here runs inside the page (it is
// handed to puppeteer's evaluate), so each stands alone and reads the game's canvas itself.

// Connects an AnalyserNode beside whatever the page connects to the speakers. Installed before
// the page's own scripts run.
export function tapAudioOutput() {
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode && !this.context.testAnalyser) {
      const analyser = this.context.createAnalyser();
      analyser.fftSize = 2048;
      connect.call(this, analyser);
      this.context.testAnalyser = analyser;
      window.testAudio = this.context;
    }
    return result;
  };
}

// The loudest 2048-sample stretch heard over `ms` milliseconds, as an RMS level (full scale 1).
// The game's sound may open during that time (its audio worklet loads while the game starts).
export async function audioLevel(ms) {
  const end = performance.now() + ms;
  while (!window.testAudio && performance.now() < end) await new Promise((resolve) => setTimeout(resolve, 20));
  const context = window.testAudio;
  if (!context) return { state: 'no audio context', peakRms: 0 };
  const samples = new Float32Array(context.testAnalyser.fftSize);
  let peakRms = 0;
  while (performance.now() < end) {
    context.testAnalyser.getFloatTimeDomainData(samples);
    let sum = 0;
    for (const s of samples) sum += s * s;
    peakRms = Math.max(peakRms, Math.sqrt(sum / samples.length));
    await new Promise((resolve) => setTimeout(resolve, 40));
  }
  return { state: context.state, peakRms, sampleRate: context.sampleRate };
}

// The middle of the player's sprite, found by the colours only it has (skin, hat, overalls).
export function playerCentre() {
  const { data } = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 480);
  let x0 = 640, y0 = 480, x1 = -1, y1 = -1;
  for (let y = 0; y < 480; ++y) {
    for (let x = 0; x < 640; ++x) {
      const i = (y * 640 + x) * 4;
      const r = data[i], g = data[i + 1], b = data[i + 2];
      if ((r === 250 && g === 210 && b === 170) || (r === 244 && g === 196 && b === 48) ||
          (r === 58 && g === 116 && b === 210)) {
        x0 = Math.min(x0, x); x1 = Math.max(x1, x);
        y0 = Math.min(y0, y); y1 = Math.max(y1, y);
      }
    }
  }
  return x1 < 0 ? null : { x: (x0 + x1) / 2, y: (y0 + y1) / 2 };
}

// Which way each belt carries, by its stripes: pink carries right, light blue carries left.
// Belts in the order top, left, right, bottom.
export function beltColours() {
  const context = document.getElementById('canvas').getContext('2d');
  const belts = [[240, 156], [120, 256], [360, 256], [240, 356]];
  return belts.map(([bx, by]) => {
    const { data } = context.getImageData(bx, by, 160, 8);
    let pink = 0, blue = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === 255 && data[i + 1] === 128 && data[i + 2] === 128) ++pink;
      if (data[i] === 128 && data[i + 1] === 128 && data[i + 2] === 255) ++blue;
    }
    return { pink, blue, carrying: pink > 200 && blue === 0 ? 'right' : blue > 200 && pink === 0 ? 'left' : 'unclear' };
  });
}

// Pure white pixels where the banner stands (above the middle belts).
export function bannerPixels() {
  const { data } = document.getElementById('canvas').getContext('2d').getImageData(170, 200, 300, 52);
  let white = 0;
  for (let i = 0; i < data.length; i += 4) white += data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255;
  return white;
}

export function bannerShown() {
  const { data } = document.getElementById('canvas').getContext('2d').getImageData(170, 200, 300, 52);
  let white = 0;
  for (let i = 0; i < data.length; i += 4) white += data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255;
  return white > 800;
}

// Compares the canvas with the desktop game's first frame (a PNG, base64) where the playfield
// stands still: the holes pixel for pixel, the counters' text by its full-white pixels, the
// belts by their stripes (which scroll), the player by where its sprite is.
export async function comparePlayfield(referencePngBase64) {
  const bytes = Uint8Array.from(atob(referencePngBase64), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
  const offscreen = new OffscreenCanvas(640, 480);
  const refContext = offscreen.getContext('2d');
  refContext.drawImage(bitmap, 0, 0);
  const ref = refContext.getImageData(0, 0, 640, 480).data;
  const got = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 480).data;
  const at = (x, y) => (y * 640 + x) * 4;
  const same = (i) => ref[i] === got[i] && ref[i + 1] === got[i + 1] && ref[i + 2] === got[i + 2];
  const white = (d, i) => d[i] >= 250 && d[i + 1] >= 250 && d[i + 2] >= 250;
  const results = {};

  [139, 299, 459].forEach((hx, n) => {
    let differ = 0, black = 0;
    for (let y = 11; y < 53; ++y) {
      for (let x = hx; x < hx + 42; ++x) {
        differ += !same(at(x, y));
        black += got[at(x, y)] === 0 && got[at(x, y) + 1] === 0 && got[at(x, y) + 2] === 0;
      }
    }
    results[`hole ${n + 1}`] = { ok: differ === 0 && black > 1500, differ, black };
  });

  {
    let refWhite = 0, gotWhite = 0, missing = 0;
    for (let y = 6; y < 44; ++y) {
      for (let x = 4; x < 120; ++x) {
        const i = at(x, y);
        refWhite += white(ref, i);
        gotWhite += white(got, i);
        missing += white(ref, i) && !white(got, i);
      }
    }
    results.counters = { ok: refWhite > 100 && missing === 0 && Math.abs(gotWhite - refWhite) <= refWhite / 10, refWhite, gotWhite, missing };
  }

  [[240, 156], [120, 256], [360, 256], [240, 356]].forEach(([bx, by], n) => {
    let pink = 0, stripeWhite = 0;
    for (let y = by; y < by + 8; ++y) {
      for (let x = bx; x < bx + 160; ++x) {
        const i = at(x, y);
        if (got[i] === 255 && got[i + 1] === 128 && got[i + 2] === 128) ++pink;
        else if (got[i] === 255 && got[i + 1] === 255 && got[i + 2] === 255) ++stripeWhite;
      }
    }
    results[`belt ${n + 1}`] = { ok: pink >= 400 && stripeWhite >= 400 && pink + stripeWhite === 1280, pink, stripeWhite };
  });

  {
    const box = (d) => {
      let x0 = 640, y0 = 480, x1 = -1, y1 = -1;
      for (let y = 0; y < 480; ++y) {
        for (let x = 0; x < 640; ++x) {
          const i = at(x, y);
          if ((d[i] === 250 && d[i + 1] === 210 && d[i + 2] === 170) || (d[i] === 244 && d[i + 1] === 196 && d[i + 2] === 48)) {
            x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
          }
        }
      }
      return [x0, y0, x1, y1];
    };
    const refBox = box(ref), gotBox = box(got);
    results.player = { ok: refBox[2] >= 0 && refBox.join() === gotBox.join(), refBox, gotBox };
  }
  return results;
}

// A standard-layout gamepad, as the Gamepad API would report one plugged in.
export function plugPad() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  const pad = {
    id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
    timestamp: performance.now(), axes: [0, 0, 0, 0], buttons,
  };
  const touch = () => { pad.timestamp = performance.now(); };
  window.testPad = {
    press(b) { buttons[b] = { pressed: true, touched: true, value: 1 }; touch(); },
    release(b) { buttons[b] = { pressed: false, touched: false, value: 0 }; touch(); },
    stick(x, y) { pad.axes[0] = x; pad.axes[1] = y; touch(); },
  };
  navigator.getGamepads = () => [pad, null, null, null];
}

// Polls the player's place until `reached` holds for it (at most 3 s).
export async function walkUntil(page, reached) {
  const end = Date.now() + 3000;
  while (Date.now() < end) {
    const centre = await page.evaluate(playerCentre);
    if (centre && reached(centre)) return centre;
  }
  throw new Error('the player never got there');
}

// `window.visible(element)`: shown on the page, not hidden by itself or a parent. Installed
// before the page's own scripts run.
export function defineVisible() {
  window.visible = (element) => Boolean(element) && !element.closest('[hidden]') &&
    getComputedStyle(element).display !== 'none' && element.getBoundingClientRect().width > 0;
}

export const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// The legend's rows (each key's name, then what it does), where it and the canvas are, and the
// key-name table the game reads (code page 932), line by line, from the game's own files.
export function legendAndTable() {
  const legend = document.getElementById('legend');
  const box = (element) => element.getBoundingClientRect().toJSON();
  const rows = Array.from(legend.children, (item) => [
    ...Array.from(item.querySelectorAll('kbd, .button-name'), (key) => key.textContent),
    Array.from(item.childNodes).filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent).join(''),
  ].join(' '));
  const M = window.Module;
  const path = 'data/commons/diktochar.txt';
  const name = M._malloc(path.length + 1);
  M.stringToUTF8(path, name, path.length + 1);
  const size = M._malloc(4);
  const bytes = M._web_read_file(name, size);
  const text = new TextDecoder('shift_jis').decode(M.HEAPU8.slice(bytes, bytes + M.HEAPU32[size >> 2]));
  M._free(bytes);
  M._free(size);
  M._free(name);
  return {
    visible: !legend.hidden && legend.getBoundingClientRect().width > 0,
    rows, legend: box(legend), canvas: box(document.getElementById('canvas')),
    table: text.split('\r\n'),
  };
}

// The brightest channel of a PNG (base64), 0 to 255.
export async function brightestOf(pngBase64) {
  const bytes = Uint8Array.from(atob(pngBase64), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
  const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
  context.drawImage(bitmap, 0, 0);
  const { data } = context.getImageData(0, 0, bitmap.width, bitmap.height);
  let brightest = 0;
  for (let i = 0; i < data.length; i += 4) brightest = Math.max(brightest, data[i], data[i + 1], data[i + 2]);
  return brightest;
}

// The frame's counters (its top left 128 × 52 pixels), as text to compare and hand back.
export function countersOfFrame() {
  const { data } = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 128, 52);
  return Array.from(data).join(',');
}

// How far a shot of the scaled-down counters (a PNG, base64, one pixel a CSS pixel, from the
// canvas's top left corner) is from the frame's counters (countersOfFrame) scaled by `scale`
// two ways: smoothly (each pixel the average of the frame's pixels it covers) and by dropping
// rows and columns (each pixel the frame's pixel at its centre). Mean difference per channel.
export async function compareDownscaled(pngBase64, counters, scale) {
  const bytes = Uint8Array.from(atob(pngBase64), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
  const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
  context.drawImage(bitmap, 0, 0);
  const shot = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
  const frame = counters.split(',').map(Number);
  const at = (x, y, c) => frame[(y * 128 + x) * 4 + c];
  let smooth = 0;
  let dropped = 0;
  let count = 0;
  for (let y = 0; y < bitmap.height; ++y) {
    for (let x = 0; x < bitmap.width; ++x) {
      const x0 = x / scale, x1 = (x + 1) / scale, y0 = y / scale, y1 = (y + 1) / scale;
      for (let c = 0; c < 3; ++c) {
        let sum = 0;
        let area = 0;
        for (let fy = Math.floor(y0); fy < y1 && fy < 52; ++fy) {
          for (let fx = Math.floor(x0); fx < x1 && fx < 128; ++fx) {
            const w = (Math.min(fx + 1, x1) - Math.max(fx, x0)) * (Math.min(fy + 1, y1) - Math.max(fy, y0));
            sum += w * at(fx, fy, c);
            area += w;
          }
        }
        const got = shot[(y * bitmap.width + x) * 4 + c];
        smooth += Math.abs(got - sum / area);
        dropped += Math.abs(got - at(Math.min(127, Math.floor((x + 0.5) / scale)), Math.min(51, Math.floor((y + 0.5) / scale)), c));
        ++count;
      }
    }
  }
  return { smooth: smooth / count, dropped: dropped / count };
}

// The faces the browser drew an element's text with (Chrome's DevTools protocol): each with
// its family, whether the page brought it, and how many glyphs it drew.
export async function fontsOf(page, selector) {
  const cdp = await page.createCDPSession();
  try {
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root } = await cdp.send('DOM.getDocument');
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    return fonts;
  } finally {
    await cdp.detach();
  }
}
