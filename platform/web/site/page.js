// Loads the game's files with a progress bar and plays the game: the first game after the
// player's click, tap or key press (the gesture that lets the page play sound), each New game
// in a fresh copy of the program. Also the page's side of the browser back end: the one copy
// per site, presenting frames, fullscreen, message boxes, dropped files, the touch controls,
// the sound's mute and the colour aid; the legend of sweets and keys; and it registers the service worker that keeps the site
// for playing offline.
'use strict';

(() => {
  const FRAME_WIDTH = 640;
  const FRAME_HEIGHT = 480;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('canvas');
  const screen = document.getElementById('screen');
  const panel = document.getElementById('panel');
  const hint = document.getElementById('hint');
  const gameText = document.getElementById('game-text');
  const status = document.getElementById('status');
  const progress = document.getElementById('progress');
  const soundNote = document.getElementById('sound-note');
  const replayLink = document.getElementById('replay');
  const legend = document.getElementById('legend');
  const toolbar = document.getElementById('toolbar');
  const muteButton = document.getElementById('mute');
  const colourAidRow = document.getElementById('colour-aid-row');
  const colourAidButton = document.getElementById('colour-aid');
  const newGameButton = document.getElementById('new-game');
  const fullscreenButton = document.getElementById('fullscreen');
  const keysButton = document.getElementById('keys');
  const shade = document.getElementById('shade');
  const dialog = document.getElementById('message');
  const dialogText = document.getElementById('message-text');
  const touch = document.getElementById('touch');
  const stick = document.getElementById('stick');
  const knob = document.getElementById('knob');
  const zButton = document.getElementById('button-z');
  const holdButtons = [document.getElementById('give-up'), document.getElementById('end')];
  // What web.sh built: each file the game needs, with its size in bytes; and the build's
  // version, which every file after this page is asked for by, so that one build's page never
  // runs with another build's files, from a cache or from the host.
  const files = JSON.parse(document.getElementById('files').textContent);

  // Every word of the page, in each of its languages (texts.json, which web-site.sh puts in the
  // page): the first of the browser's languages that the table has, else English. The game's
  // own texts (its messages, its key names) are its own.
  const TEXTS = JSON.parse(document.getElementById('texts').textContent);
  const language = (() => {
    for (const tag of navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language]) {
      const base = String(tag || '').toLowerCase().split('-')[0];
      if (Object.hasOwn(TEXTS, base)) return base;
    }
    return 'en';
  })();
  // A text by its key, with {name} filled in from `values`.
  const t = (key, values = {}) => (TEXTS[language][key] ?? TEXTS.en[key]).replace(/\{(\w+)\}/g, (all, name) => values[name]);
  document.documentElement.lang = language;
  for (const element of document.querySelectorAll('[data-text]')) element.textContent = t(element.dataset.text);
  for (const element of document.querySelectorAll('[data-title]')) element.title = t(element.dataset.title);
  for (const element of document.querySelectorAll('[data-label]')) element.setAttribute('aria-label', t(element.dataset.label));
  const build = document.documentElement.dataset.build;
  const versioned = (name) => `${name}?v=${build}`;

  // What the page tells about itself, for whoever looks (the browser tests do).
  const perumia = (window.perumia = {
    state: 'loading', build, language, gestureAt: 0, firstFrameAt: 0, frames: 0, games: 0, gameOvers: 0,
    touchLayout: null, legendLayout: null, toolbarLayout: null,
  });

  // With ?record in the address the game is recorded, to be saved as a replay file when it ends.
  const RECORDING = 'perumia.replay';
  const recording = new URLSearchParams(window.location.search).has('record');

  // Touch controls on a device with a touch screen (or once a finger touches this one).
  let touchScreen = navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches;

  // The mute toggle, kept on the device.
  const MUTED = 'perumia.muted';
  let muted = false;
  try { muted = window.localStorage.getItem(MUTED) === '1'; } catch (e) {}
  // The colour aid (the game's --colour-aid: striped green sweets, tints apart in any colour
  // vision), kept on the device like the mute.
  const COLOUR_AID = 'perumia.colourAid';
  let colourAid = false;
  try { colourAid = window.localStorage.getItem(COLOUR_AID) === '1'; } catch (e) {}

  // The game is played (its program runs and reads the keys): before its game over or after.
  const playing = () => perumia.state === 'running' || perumia.state === 'over';

  // One of the screens before, between and after games, over the picture; New game is only on
  // the one after a game and on the game over's, the replay only on the one after a game.
  function showScreen(className) {
    screen.className = className;
    screen.hidden = false;
    progress.hidden = true;
    gameText.hidden = true;
    soundNote.hidden = true;
    replayLink.hidden = true;
    hint.hidden = true;
    colourAidRow.hidden = className !== 'ready' && className !== 'ended';
    const offersNewGame = className === 'ended' || className === 'over';
    newGameButton.hidden = !offersNewGame;
    if (offersNewGame) panel.insertBefore(newGameButton, hint);
    else toolbar.insertBefore(newGameButton, fullscreenButton);
  }

  function fail(text) {
    perumia.state = 'failed';
    perumia.error = text;
    showScreen('failed');
    status.textContent = text;
    fit();
  }

  // The stick's size: a thumb's reach on a phone, never below what a thumb can aim at.
  const STICK_MIN = 96;
  const STICK_MAX = 150;
  const CONTROL_GAP = 12;
  const HOLD_SIZE = 48;  // give up and end, which a thumb seldom wants
  const HOLD_MS = 1000;
  const EDGE = 8;  // between the page's buttons or its legend and whatever they sit beside

  function place(element, centreX, centreY, size) {
    element.style.width = element.style.height = `${size}px`;
    element.style.left = `${centreX - size / 2}px`;
    element.style.top = `${centreY - size / 2}px`;
  }

  // The picture as large as `width` × `height` CSS pixels allow: by whole factors of real
  // pixels on a desktop (never smaller than 1:1 unless the page is), to fit exactly on a touch
  // screen; below 1:1 it is smoothed.
  function pictureIn(width, height, ratio) {
    const room = Math.min(width * ratio / FRAME_WIDTH, height * ratio / FRAME_HEIGHT);
    const scale = touchScreen || room < 1 ? room : Math.floor(room);
    return { w: FRAME_WIDTH * scale / ratio, h: FRAME_HEIGHT * scale / ratio, scale };
  }

  // A rectangle of the page, in CSS pixels.
  const rect = (left, top, right, bottom) => ({ left, top, right, bottom, width: right - left, height: bottom - top });
  const boxOf = (element) => {
    const r = element.getBoundingClientRect();
    return rect(r.left, r.top, r.right, r.bottom);
  };

  // What is left of the free regions once `box` (and a margin round it) is taken: of each
  // region it meets, the largest part beside the box.
  function carve(free, box) {
    const b = rect(box.left - EDGE, box.top - EDGE, box.right + EDGE, box.bottom + EDGE);
    for (const [name, r] of Object.entries(free)) {
      if (!r || b.left >= r.right || b.right <= r.left || b.top >= r.bottom || b.bottom <= r.top) continue;
      const parts = [rect(r.left, r.top, r.right, b.top), rect(r.left, b.bottom, r.right, r.bottom),
                     rect(r.left, r.top, b.left, r.bottom), rect(b.right, r.top, r.right, r.bottom)];
      const best = parts.reduce((a, p) => (p.width > 0 && p.height > 0 && p.width * p.height > a.width * a.height ? p : a),
                                rect(0, 0, 0, 0));
      free[name] = best.width > 0 ? best : null;
    }
  }

  // The page's buttons in the top right corner: in a bar, in a row where it fits, else in a
  // column beside the picture; below the picture on a portrait phone; else over the picture's
  // top right corner, right of the holes and above the belts, where nothing of the game's is but
  // smoke: the small buttons in a row, New game below them (a row of all would cover the
  // right-hand hole, a column of all the top belt).
  function placeToolbar(free, picture) {
    toolbar.classList.remove('column', 'over');
    const row = toolbar.getBoundingClientRect();
    const fits = (r, w, h) => r && r.width >= w + 2 * EDGE && r.height >= h + 2 * EDGE;
    let at = null;
    if (fits(free.top, row.width, row.height)) at = ['top', free.top];
    else if (fits(free.right, row.width, row.height)) at = ['right', free.right];
    if (!at && free.right) {
      toolbar.classList.add('column');
      const column = toolbar.getBoundingClientRect();
      if (fits(free.right, column.width, column.height)) at = ['right', free.right];
      else toolbar.classList.remove('column');
    }
    if (!at && fits(free.below, row.width, row.height)) at = ['below', free.below];
    if (!at) {
      toolbar.classList.add('over');
      at = ['over', picture];
    }
    const size = toolbar.getBoundingClientRect();
    toolbar.style.left = `${at[1].right - EDGE - size.width}px`;
    toolbar.style.top = `${at[1].top + EDGE}px`;
    perumia.toolbarLayout = at[0];
    carve(free, boxOf(toolbar));
  }

  // Over the picture the buttons fade out after FADE_MS without a pointer moving or a touch,
  // and come back on the next, as a video player's do.
  const FADE_MS = 2000;
  let fadeTimer = 0;
  function wakeToolbar() {
    toolbar.classList.remove('faded');
    clearTimeout(fadeTimer);
    fadeTimer = setTimeout(() => toolbar.classList.add('faded'), FADE_MS);
  }

  // The legend on demand (its button, the H key) where no region holds it while the game is
  // played: shown over the dimmed picture until asked away, with the game running on.
  let legendAsked = false;
  function askLegend(shown) {
    legendAsked = shown;
    document.getElementById('shade-note').textContent = t(touchScreen ? 'shade-note-touch' : 'shade-note-keys');
    keysButton.setAttribute('aria-pressed', shown ? 'true' : 'false');
    fit();
  }

  // The legend in the first free region that holds it whole, below the picture first; folded
  // away where none does. On the screens before and after a game it stands on the screen.
  function placeLegend(free) {
    legend.style.left = legend.style.top = legend.style.maxWidth = '';
    if (!legend.firstChild) {
      perumia.legendLayout = null;
      legend.hidden = true;
      return;
    }
    shade.hidden = true;
    legendSweets(!screen.hidden && perumia.state !== 'over');
    if (!screen.hidden && perumia.state !== 'over') {
      if (legend.parentNode !== panel) panel.appendChild(legend);
      // The colour aid's toggle under the sweets it changes.
      if (legend.nextSibling !== colourAidRow) panel.insertBefore(colourAidRow, legend.nextSibling);
      perumia.legendLayout = 'screen';
      legend.hidden = false;
      return;
    }
    if (legend.parentNode !== document.body) document.body.insertBefore(legend, touch);
    legend.hidden = false;
    for (const name of ['below', 'top', 'right', 'left']) {
      const r = free[name];
      if (!r || r.width < 2 * EDGE + 120 || r.height < 2 * EDGE + 16) continue;
      legend.style.maxWidth = `${r.width - 2 * EDGE}px`;
      const box = legend.getBoundingClientRect();
      if (legend.scrollWidth <= legend.clientWidth && box.width <= r.width - 2 * EDGE + 0.5 &&
          box.height <= r.height - 2 * EDGE) {
        legend.style.left = `${r.left + (r.width - box.width) / 2}px`;
        legend.style.top = `${r.top + (r.height - box.height) / 2}px`;
        perumia.legendLayout = name;
        return;
      }
    }
    if (legendAsked && playing()) {
      shade.appendChild(legend);
      shade.hidden = false;
      perumia.legendLayout = 'asked';
      return;
    }
    legend.hidden = true;
    perumia.legendLayout = 'folded';
  }

  // The picture, the touch controls, the page's buttons and the legend, laid out anew for the
  // page's size and pixel density. The touch controls go in the bars beside the picture
  // (landscape) or below it (portrait); where neither bar holds them, the picture shrinks to
  // leave the one that gives it more room. Nothing of the page's covers the picture but the
  // buttons, in its top right corner, where no bar has room for them.
  let fittedRatio = 0;
  let refitting = false;
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    fittedRatio = ratio;
    const width = stage.clientWidth;
    const height = stage.clientHeight;
    const showTouch = touchScreen && playing();
    document.body.classList.toggle('touch', touchScreen);
    touch.hidden = !showTouch;
    perumia.touchLayout = null;
    let roomW = width;
    let roomH = height;
    let stickSize = 0;
    if (showTouch) {
      const want = Math.min(STICK_MAX, Math.max(STICK_MIN, 0.36 * Math.min(width, height)));
      const whole = pictureIn(width, height, ratio);
      const side = (width - whole.w) / 2 - 2 * CONTROL_GAP;
      const below = height - whole.h - 2 * CONTROL_GAP;
      if (side >= STICK_MIN) {
        perumia.touchLayout = 'beside';
        stickSize = Math.min(want, side);
      } else if (below >= STICK_MIN) {
        perumia.touchLayout = 'below';
        stickSize = Math.min(want, below);
      } else {
        const besideRoom = pictureIn(width - 2 * (STICK_MIN + 2 * CONTROL_GAP), height, ratio);
        const belowRoom = pictureIn(width, height - STICK_MIN - 2 * CONTROL_GAP, ratio);
        perumia.touchLayout = besideRoom.scale >= belowRoom.scale ? 'beside' : 'below';
        stickSize = STICK_MIN;
      }
      if (perumia.touchLayout === 'beside') roomW = width - 2 * (stickSize + 2 * CONTROL_GAP);
      else roomH = height - stickSize - 2 * CONTROL_GAP;
    }
    const picture = pictureIn(roomW, roomH, ratio);
    // On whole real pixels, so that a whole factor draws every pixel alike.
    const left = Math.floor((width - picture.w) / 2 * ratio) / ratio;
    const top = Math.floor((roomH - picture.h) / 2 * ratio) / ratio;
    canvas.style.left = `${left}px`;
    canvas.style.top = `${top}px`;
    canvas.style.width = `${picture.w}px`;
    canvas.style.height = `${picture.h}px`;
    canvas.classList.toggle('smooth', picture.scale < 1);
    const shown = rect(left, top, left + picture.w, top + picture.h);
    // The game over's panel below the game's GAMEOVER banner (the frame's middle fifth).
    screen.style.paddingTop = perumia.state === 'over' ? `${Math.round(top + picture.h * 0.6)}px` : '';
    panel.style.maxWidth = perumia.state === 'over' ? `${picture.w}px` : '';

    // The bars round the picture, less what the touch controls and the buttons take of them:
    // the controls stand in the lowest band of the bars beside the picture, or across the page
    // below it.
    let bottom = height;
    let belowLeft = 0;
    let belowRight = width;
    if (showTouch) {
      const y = height - CONTROL_GAP - stickSize / 2;
      const beside = perumia.touchLayout === 'beside';
      place(stick, beside ? left / 2 : CONTROL_GAP + stickSize / 2, y, stickSize);
      place(zButton, beside ? width - left / 2 : width - CONTROL_GAP - stickSize / 2, y, stickSize * 0.7);
      zButton.style.fontSize = `${stickSize * 0.3}px`;
      // Give up and end: above the stick beside the picture; between the stick and Z below it.
      const step = HOLD_SIZE + EDGE;
      const holdAt = beside
        ? (i) => [left / 2, y - stickSize / 2 - CONTROL_GAP - HOLD_SIZE / 2 - i * step]
        : (i) => [width - CONTROL_GAP - stickSize * 0.85 - CONTROL_GAP - HOLD_SIZE / 2, y + step / 2 - i * step];
      holdButtons.forEach((button, i) => place(button, ...holdAt(i), HOLD_SIZE));
      bottom = height - CONTROL_GAP - stickSize;
      if (beside) {
        belowLeft = shown.left;
        belowRight = shown.right;
      }
    }
    let below = rect(belowLeft, shown.bottom, belowRight, height);
    if (perumia.touchLayout === 'below') {
      // Above the controls, or between them, whichever is the larger.
      const above = rect(0, shown.bottom, width, bottom);
      const between = rect(CONTROL_GAP + stickSize, shown.bottom, width - 2 * CONTROL_GAP - stickSize * 0.85, height);
      below = above.width * Math.max(0, above.height) >= between.width * between.height ? above : between;
    }
    const free = {
      top: rect(0, 0, width, shown.top),
      below,
      left: rect(0, 0, shown.left, bottom),
      right: rect(shown.right, 0, width, bottom),
    };
    for (const name of Object.keys(free)) if (free[name].width <= 0 || free[name].height <= 0) free[name] = null;
    if (showTouch) for (const button of holdButtons) carve(free, boxOf(button));
    placeToolbar(free, shown);
    placeLegend(free);
    // The legend's button only where the legend has no region: shown or hidden, the buttons
    // take another size, and the page is laid out once more.
    const wantKeys = playing() && (perumia.legendLayout === 'folded' || perumia.legendLayout === 'asked');
    if (keysButton.hidden === wantKeys && !refitting) {
      keysButton.hidden = !wantKeys;
      refitting = true;
      fit();
      refitting = false;
    }
    if (!wantKeys && legendAsked) legendAsked = false;
  }

  // The stick and the Z button: each finger by its own pointer, so that one walks while another
  // presses Z. They reach the game as one more pad with the standard layout (the stick as its
  // left stick, Z as its south button), so the game reads and records them as any pad.
  const held = { stick: null, z: new Set(), x: 0, y: 0 };

  function sendTouch() {
    const M = window.Module;
    if (M && M._web_touch_pad) M._web_touch_pad(held.z.size > 0 ? 1 : 0, held.x, held.y);
    stick.classList.toggle('held', held.stick !== null);
    zButton.classList.toggle('held', held.z.size > 0);
  }

  // The knob follows the finger up to half the stick's radius, which is full deflection; the
  // game walks from half of that on.
  function moveStick(event) {
    const r = stick.getBoundingClientRect();
    const travel = r.width / 4;
    let x = (event.clientX - (r.left + r.width / 2)) / travel;
    let y = (event.clientY - (r.top + r.height / 2)) / travel;
    const length = Math.hypot(x, y);
    if (length > 1) {
      x /= length;
      y /= length;
    }
    held.x = x;
    held.y = y;
    knob.style.transform = `translate(${x * travel}px, ${y * travel}px)`;
    sendTouch();
  }

  function touchStarted(event) {
    event.preventDefault();
    event.currentTarget.setPointerCapture(event.pointerId);
    if (!document.hasFocus()) window.focus();
  }

  stick.addEventListener('pointerdown', (event) => {
    touchStarted(event);
    held.stick = event.pointerId;
    moveStick(event);
  });
  stick.addEventListener('pointermove', (event) => {
    if (event.pointerId === held.stick) moveStick(event);
  });
  const letGoStick = (event) => {
    if (event.pointerId !== held.stick) return;
    held.stick = null;
    held.x = held.y = 0;
    knob.style.transform = '';
    sendTouch();
  };
  zButton.addEventListener('pointerdown', (event) => {
    touchStarted(event);
    held.z.add(event.pointerId);
    sendTouch();
  });
  const letGoZ = (event) => {
    if (held.z.delete(event.pointerId)) sendTouch();
  };
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    stick.addEventListener(type, letGoStick);
    zButton.addEventListener(type, letGoZ);
  }

  // Give up (O) and end (Escape), pressed once by a finger held on them for HOLD_MS; let go
  // sooner, nothing happens.
  function pressKey(code) {
    const M = window.Module;
    if (!M || !M._web_touch_key || !playing()) return;
    const size = M.lengthBytesUTF8(code) + 1;
    const name = M._malloc(size);
    M.stringToUTF8(code, name, size);
    M._web_touch_key(name);
    M._free(name);
  }
  for (const button of holdButtons) {
    let finger = null;
    let timer = null;
    button.addEventListener('pointerdown', (event) => {
      touchStarted(event);
      if (finger !== null) return;
      finger = event.pointerId;
      button.classList.add('held');
      timer = setTimeout(() => {
        timer = null;
        pressKey(button.dataset.key);
      }, HOLD_MS);
    });
    const letGo = (event) => {
      if (event.pointerId !== finger) return;
      finger = null;
      clearTimeout(timer);
      button.classList.remove('held');
    };
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(type, letGo);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      // The whole page, so that the button stays at hand to come back.
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  async function fetchFile(file, onBytes) {
    let response;
    try {
      response = await fetch(versioned(file.name));
    } catch (e) {
      throw new Error(t('error.connection', { name: file.name }));
    }
    if (!response.ok) {
      throw new Error(t('error.status', { name: file.name, status: `${response.status} ${response.statusText}`.trim() }));
    }
    if (!response.body) {
      const whole = await response.arrayBuffer();
      onBytes(whole.byteLength);
      return whole;
    }
    const reader = response.body.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      length += value.length;
      onBytes(value.length);
    }
    const whole = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      whole.set(chunk, at);
      at += chunk.length;
    }
    return whole.buffer;
  }

  function loadScript(name) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = name;
      script.onload = resolve;
      script.onerror = () => reject(new Error(t('error.script', { name })));
      document.body.appendChild(script);
    });
  }

  let context = null;
  let image = null;

  // The frame in the canvas's byte order, at `offset` in the game's memory (`heap`): the picture
  // goes from there to the canvas with no pass over its pixels here, and with no new object a
  // frame (each would be garbage for the collector, whose pauses hold frames back on a slow
  // processor). The view is made anew only when the memory moved (it grew) or the frame did.
  // The context is not desynchronized, though that would take the page's rendering update off
  // its thread: such a canvas may go straight into the screen's buffer, where every frame
  // could show torn.
  function present(heap, offset, width, height, frame) {
    if (!context) context = canvas.getContext('2d', { alpha: false });
    if (!image || image.data.buffer !== heap.buffer || image.data.byteOffset !== offset ||
        image.width !== width || image.height !== height) {
      image = new ImageData(new Uint8ClampedArray(heap.buffer, offset, width * height * 4), width, height);
    }
    context.putImageData(image, 0, 0);
    perumia.frames = frame;
    if (!perumia.firstFrameAt) perumia.firstFrameAt = performance.now();
    // A new pixel density with the same size (the window moved to another screen) tells no
    // event in every browser: each frame looks.
    if (window.devicePixelRatio !== fittedRatio) fit();
  }

  function showMessage(text) {
    // The game's message that it runs already: on the page, beside the page's own words.
    if (refused) {
      gameText.textContent = text;
      gameText.hidden = false;
      return Promise.resolve();
    }
    return new Promise((resolve) => {
      dialogText.textContent = text;
      dialog.addEventListener('close', () => resolve(), { once: true });
      dialog.showModal();
    });
  }

  function dropFiles(names) {
    if (!playing() || names.length === 0) return;
    const M = window.Module;
    const pointers = names.map((name) => {
      const size = M.lengthBytesUTF8(name) + 1;
      const pointer = M._malloc(size);
      M.stringToUTF8(name, pointer, size);
      return pointer;
    });
    const list = M._malloc(4 * pointers.length);
    pointers.forEach((pointer, i) => { M.HEAPU32[(list >> 2) + i] = pointer; });
    M._web_drop_files(pointers.length, list);
    pointers.forEach((pointer) => M._free(pointer));
    M._free(list);
  }

  // The recording, from the ended game's file system to a link that saves it.
  function offerRecording(M) {
    const size = M._malloc(4);
    const name = M._malloc(M.lengthBytesUTF8(RECORDING) + 1);
    M.stringToUTF8(RECORDING, name, M.lengthBytesUTF8(RECORDING) + 1);
    const bytes = M._web_read_file(name, size);
    if (bytes) {
      if (replayLink.href) URL.revokeObjectURL(replayLink.href);
      replayLink.href = URL.createObjectURL(new Blob([M.HEAPU8.slice(bytes, bytes + M.HEAPU32[size >> 2])], { type: 'text/plain' }));
      replayLink.hidden = false;
      M._free(bytes);
    }
    M._free(name);
    M._free(size);
  }

  // The two kinds of sweet for the legend, as the game draws them, without the colour aid and
  // with it: drawn once, by the first copy of the program before its game starts.
  const SWEETS = ['legend.green', 'legend.brown'];
  let sweetPictures = null;

  function drawSweetPictures(M) {
    if (sweetPictures || !M._web_sweet_picture) return;
    const side = M._web_sweet_picture_side();
    sweetPictures = [0, 1].map((aid) => SWEETS.map((name, brown) => {
      const pixels = M._web_sweet_picture(brown, aid);
      return pixels ? new ImageData(new Uint8ClampedArray(M.HEAPU8.slice(pixels, pixels + side * side * 4)), side) : null;
    }));
    showSweets();
  }

  // The sweets' rows of the legend, as pictures (the game's canvas is the page's only one).
  const sweetRows = SWEETS.map((name) => {
    const item = document.createElement('li');
    item.className = 'sweet';
    item.appendChild(Object.assign(document.createElement('img'), { alt: '' }));
    item.appendChild(document.createTextNode(t(name)));
    return item;
  });

  function showSweets() {
    if (!sweetPictures) return;
    sweetRows.forEach((item, kind) => {
      const picture = sweetPictures[colourAid ? 1 : 0][kind];
      if (!picture) return;
      const c = Object.assign(document.createElement('canvas'), { width: picture.width, height: picture.height });
      c.getContext('2d').putImageData(picture, 0, 0);
      item.firstChild.src = c.toDataURL('image/png');
    });
  }

  // The sweets head the legend on the screens before and after a game, where it has the room;
  // beside a game, and over it, the keys alone.
  function legendSweets(shown) {
    if (!sweetPictures || !legend.firstChild) return;
    sweetRows.forEach((item, kind) => {
      if (shown && item.parentNode !== legend) legend.insertBefore(item, legend.children[kind]);
      if (!shown && item.parentNode === legend) item.remove();
    });
  }

  // The legend, from the rows the game gives: its keys by the names of its own key-name table,
  // or on a touch screen the control that plays as them.
  function makeLegend(text) {
    legend.textContent = '';
    for (const line of text.split('\n').filter((l) => l)) {
      const [does, control, ...keys] = line.split('\t');
      const names = touchScreen ? (control ? [t(`control.${control}`)] : []) : keys;
      if (names.length === 0) continue;
      const item = document.createElement('li');
      for (const name of names) {
        const key = document.createElement('kbd');
        key.textContent = name;
        item.appendChild(key);
      }
      item.appendChild(document.createTextNode(t(`legend.${does}`)));
      legend.appendChild(item);
    }
    const again = document.createElement('li');
    again.appendChild(Object.assign(document.createElement('span'), { className: 'button-name', textContent: newGameButton.textContent }));
    again.appendChild(document.createTextNode(t('legend.again')));
    legend.appendChild(again);
  }

  // One copy per site: the page holds the game's Web Lock for its games, from the first game's
  // start while the tab lives, through every new game, until a game ends.
  const lock = { held: false, release: null };

  function holdLock(name, wait) {
    return new Promise((resolve) => {
      navigator.locks.request(name, wait ? {} : { ifAvailable: true }, (granted) => {
        if (!granted) {
          resolve(false);
          return undefined;
        }
        lock.held = true;
        resolve(true);
        return new Promise((release) => { lock.release = release; });
      }).catch(() => resolve(true));  // a page that may have no locks plays without
    });
  }

  function releaseLock() {
    if (lock.release) lock.release();
    lock.held = false;
    lock.release = null;
  }

  let factory = null;     // perumia.js's createPerumia
  let compiled = null;    // perumia.wasm, compiled once for all games
  let buffers = {};       // the loaded files
  let gestured = false;   // the player has clicked, tapped or pressed a key to play
  let refused = false;    // the game now starting found the lock held in another tab
  let newGameAsked = false;

  // Keys that start the game: not those the browser keeps (Tab, its shortcuts, the function keys).
  const startsGame = (event) => event.type !== 'keydown' ||
    (!event.ctrlKey && !event.altKey && !event.metaKey && event.code !== 'Tab' && !/^F\d+$/.test(event.code));
  // The page's own controls, which keep their clicks and keys.
  const isControl = (element) => element instanceof Element && element.closest('button, a, dialog') !== null;

  let startWith = null;
  function start(event) {
    if (perumia.state !== 'ready' || !startsGame(event) || isControl(event.target)) return;
    window.removeEventListener('pointerdown', start);
    gestured = true;
    perumia.gestureAt = performance.now();
    // The gesture gives the game the keyboard too, in a frame of another site's page as well.
    window.focus();
    startWith();
  }

  // The game asks whether it may run: yes where this page holds the lock or gets it now (and
  // the first game then waits for the gesture); no where another tab holds it, and then this
  // page waits for it and starts a game of its own once it is freed.
  async function acquireLock(name) {
    if (navigator.locks && !lock.held && !(await holdLock(name, false))) {
      refused = true;
      perumia.state = 'waiting';
      showScreen('waiting');
      status.textContent = t('waiting');
      fit();
      const ended = new Promise((resolve) => { afterGame = resolve; });
      holdLock(name, true).then(() => ended).then(() => {
        gestured = true;  // it starts with no gesture; the sound, at the player's first one
        startGame();
      });
      return false;
    }
    if (!gestured) {
      perumia.state = 'ready';
      showScreen('ready');
      status.textContent = t(touchScreen ? 'start-tap' : 'start-click');
      soundNote.hidden = false;
      fit();
      await new Promise((resolve) => {
        startWith = resolve;
        window.addEventListener('pointerdown', start);
      });
    }
    perumia.state = 'running';
    perumia.frames = 0;  // this game's frames: the last game's picture stays until its first
    perumia.games += 1;
    screen.hidden = true;
    newGameButton.hidden = false;
    toolbar.insertBefore(newGameButton, fullscreenButton);
    fit();
    return true;
  }

  // The game's game over, told by the game: the page offers a new game (Enter, Space, a click
  // or a tap, or the button) below the banner, while the game runs on as before until the
  // player starts again or ends it. The page changes in a task of its own, after the game's
  // frame: laying the page out anew takes a slow processor most of a frame's time, which in
  // the frame would hold its picture back by as much.
  function gameOver() {
    perumia.gameOvers += 1;
    const game = perumia.games;
    setTimeout(() => {
      if (perumia.games === game) showGameOver();
    });
  }

  function showGameOver() {
    if (perumia.state !== 'running') return;
    perumia.state = 'over';
    showScreen('over');
    status.textContent = t('over');
    hint.textContent = t(touchScreen ? 'over-hint-touch' : 'over-hint-keys');
    hint.hidden = false;
    fit();
  }

  let afterGame = null;
  function gameEnded() {
    const ended = window.Module;
    image = null;  // a view of the ended program's memory, which would keep all of it
    if (refused) {
      refused = false;
      afterGame();
      return;
    }
    if (newGameAsked) {
      newGameAsked = false;
      // From a task of its own: an error made while the new program starts would keep the
      // stack it was made on, and with it the ended program.
      setTimeout(startGame);
      return;
    }
    releaseLock();
    perumia.state = 'ended';
    showScreen('ended');
    status.textContent = t('ended');
    if (recording) offerRecording(ended);
    fit();
    newGameButton.focus();
  }

  // A program of its own for each game, so that each starts as on a fresh page: its memory, its
  // files and its static state all new.
  async function startGame() {
    let M;
    try {
      M = await factory({
        noInitialRun: true,
        canvas,
        instantiateWasm: (imports, receive) => {
          WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled),
            (e) => fail(t('error.start', { error: e })));
          return {};
        },
        getPreloadedPackage: (name) => buffers[name] || null,
        print: (text) => console.log(text),
        printErr: (text) => console.error(text),
        onAbort: (what) => fail(t('error.stopped', { error: what })),
        // The back end's hooks.
        acquireLock,
        openWindow: (caption) => { document.title = caption; },
        showWindow: () => { canvas.hidden = false; fit(); },
        present,
        toggleFullscreen,
        showMessage,
        soundMuted: () => muted,
        gameOver,
        gameEnded,
      });
    } catch (e) {
      fail(t('error.start', { error: e.message || e }));
      return;
    }
    window.Module = M;
    drawSweetPictures(M);
    if (!legend.firstChild) makeLegend(M.UTF8ToString(M._web_key_legend()));
    M.callMain([...(recording ? ['--record', RECORDING] : []), ...(colourAid ? ['--colour-aid'] : [])]);
  }

  // New game: the running game ends as closing the window ends it, and a new one starts in its
  // place, in this tab's hold of the lock; after a game has ended, a new one starts as the
  // first did, but for the gesture the click on New game was.
  function newGame() {
    if (playing()) {
      newGameAsked = true;
      window.Module._web_close_window();
    } else if (perumia.state === 'ended') {
      perumia.state = 'starting';
      startGame();
    }
  }

  // Before a game (the one waiting for the click takes it at once), or between games.
  function setColourAid(on) {
    colourAid = on;
    colourAidButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    colourAidButton.lastChild.textContent = t(on ? 'colour-aid-on' : 'colour-aid-off');
    try { window.localStorage.setItem(COLOUR_AID, on ? '1' : '0'); } catch (e) {}
    showSweets();
    const M = window.Module;
    if (M && M._web_set_colour_aid) M._web_set_colour_aid(on ? 1 : 0);
  }

  function setMuted(on) {
    muted = on;
    muteButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    muteButton.setAttribute('aria-label', t(on ? 'unmute' : 'mute'));
    try { window.localStorage.setItem(MUTED, on ? '1' : '0'); } catch (e) {}
    const M = window.Module;
    if (M && M._web_set_muted) M._web_set_muted(on ? 1 : 0);
  }

  // The service worker keeps this build for playing with no network; registered once the
  // game's own files are in, so that it never slows the first load.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  async function run() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail(t('error.no-wasm'));
      return;
    }
    const total = files.reduce((sum, file) => sum + file.bytes, 0);
    let loaded = 0;
    status.textContent = t('loading');
    try {
      await Promise.all(files.filter((file) => !file.name.endsWith('.js')).map(async (file) => {
        buffers[file.name] = await fetchFile(file, (bytes) => {
          loaded += bytes;
          progress.value = Math.min(1, loaded / total);
        });
      }));
      await loadScript(versioned('perumia.js'));
      compiled = await WebAssembly.compile(buffers['perumia.wasm']);
    } catch (e) {
      fail(e.message);
      return;
    }
    factory = window.createPerumia;
    progress.value = 1;
    await startGame();
    keepOffline();
  }

  // Keys that scroll a page scroll neither this one nor a page that embeds it in a frame: the
  // game takes them once it runs, and this keeps them from the browser before and after. The
  // game has no keys while the message box is open, while one of the page's buttons has the
  // focus (its keys press it), nor before and after it runs (a key that starts it is not the
  // game's).
  const SCROLL_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space',
                               'PageUp', 'PageDown', 'Home', 'End']);
  window.addEventListener('keydown', (event) => {
    const onControl = dialog.open || isControl(document.activeElement);
    const scrolls = SCROLL_KEYS.has(event.code) && !event.ctrlKey && !event.altKey && !event.metaKey;
    if (scrolls && !(onControl && event.code === 'Space')) event.preventDefault();
    const plain = !event.altKey && !event.ctrlKey && !event.metaKey;
    const startsAgain = ['Enter', 'NumpadEnter', 'Space'].includes(event.code) && plain;
    const legendKey = plain && (event.code === 'KeyH' || (event.code === 'Escape' && legendAsked));
    if (legendKey && !dialog.open && !keysButton.hidden) {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (!event.repeat) askLegend(!legendAsked);
      return;
    }
    if (perumia.state === 'over' && !onControl && startsAgain) {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (!event.repeat) newGame();
      return;
    }
    if (onControl || !playing()) {
      event.stopImmediatePropagation();
      if (!onControl) start(event);
    }
  }, true);
  // A click on the game takes the keyboard back from the page around it.
  window.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch' && !touchScreen) {
      touchScreen = true;
      if (window.Module && window.Module._web_key_legend) makeLegend(window.Module.UTF8ToString(window.Module._web_key_legend()));
      fit();
    }
    if (!document.hasFocus()) window.focus();
  }, true);

  // A turn of the device, a resize of the window or of the frame, fullscreen, a new pixel
  // density: all re-fit.
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
  if (window.screen.orientation) window.screen.orientation.addEventListener('change', fit);
  (function watchDensity() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
      fit();
      watchDensity();
    }, { once: true });
  })();
  // Where the page may not go fullscreen (a frame that does not allow it), no button.
  fullscreenButton.hidden = !document.fullscreenEnabled;
  // The page's buttons: keys and clicks go on to the game afterwards, not to the button.
  const tool = (button, act) => {
    button.addEventListener('click', (event) => {
      act();
      if (event.detail > 0) button.blur();  // a click or a tap; a key press keeps the focus
    });
    button.addEventListener('pointerdown', (event) => event.stopPropagation());
  };
  tool(fullscreenButton, toggleFullscreen);
  tool(muteButton, () => setMuted(!muted));
  tool(newGameButton, newGame);
  tool(keysButton, () => askLegend(!legendAsked));
  shade.addEventListener('pointerdown', (event) => {
    event.stopPropagation();
    askLegend(false);
  });
  for (const type of ['pointermove', 'pointerdown']) window.addEventListener(type, wakeToolbar, { capture: true, passive: true });
  wakeToolbar();
  // At the game over a click or a tap anywhere but on the page's controls starts again.
  screen.addEventListener('pointerdown', (event) => {
    if (perumia.state === 'over' && !isControl(event.target)) newGame();
  });
  setMuted(muted);
  setColourAid(colourAid);
  colourAidButton.addEventListener('click', () => setColourAid(!colourAid));
  colourAidButton.addEventListener('pointerdown', (event) => event.stopPropagation());
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    dropFiles(Array.from(event.dataTransfer ? event.dataTransfer.files : [], (file) => file.name));
  });
  fit();
  run();
})();
