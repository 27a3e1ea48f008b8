// Loads the game's files with a progress bar, waits for the player's click, tap or key press
// (the gesture that lets the page play sound), then starts the game. Also the page's side of
// the browser back end: presenting frames, fullscreen, message boxes, dropped files, the touch
// controls; and it registers the service worker that keeps the site for playing offline.
'use strict';

(() => {
  const FRAME_WIDTH = 640;
  const FRAME_HEIGHT = 480;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('canvas');
  const screen = document.getElementById('screen');
  const status = document.getElementById('status');
  const progress = document.getElementById('progress');
  const fullscreenButton = document.getElementById('fullscreen');
  const dialog = document.getElementById('message');
  const dialogText = document.getElementById('message-text');
  const touch = document.getElementById('touch');
  const stick = document.getElementById('stick');
  const knob = document.getElementById('knob');
  const zButton = document.getElementById('button-z');
  // What web.sh built: each file the game needs, with its size in bytes; and the build's
  // version, which every file after this page is asked for by, so that one build's page never
  // runs with another build's files, from a cache or from the host.
  const files = JSON.parse(document.getElementById('files').textContent);
  const build = document.documentElement.dataset.build;
  const versioned = (name) => `${name}?v=${build}`;

  // What the page tells about itself, for whoever looks (the browser tests do).
  const perumia = (window.perumia = {
    state: 'loading', build, gestureAt: 0, firstFrameAt: 0, frames: 0, touchLayout: null,
  });

  // With ?record in the address the game is recorded, to be saved as a replay file when it ends.
  const RECORDING = 'perumia.replay';
  const recording = new URLSearchParams(window.location.search).has('record');

  // Touch controls on a device with a touch screen (or once a finger touches this one).
  let touchScreen = navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches;

  function fail(text) {
    perumia.state = 'failed';
    perumia.error = text;
    screen.className = 'failed';
    screen.hidden = false;
    progress.hidden = true;
    status.textContent = text;
  }

  // The stick's size: a thumb's reach on a phone, never below what a thumb can aim at.
  const STICK_MIN = 96;
  const STICK_MAX = 150;
  const CONTROL_GAP = 12;

  function place(element, centreX, centreY, size) {
    element.style.width = element.style.height = `${size}px`;
    element.style.left = `${centreX - size / 2}px`;
    element.style.top = `${centreY - size / 2}px`;
  }

  // The picture as large as the page allows: by whole factors of real pixels on a desktop
  // (never smaller than 1:1 unless the page is), to fit exactly on a touch screen. The touch
  // controls go beside the picture (landscape) or below it (portrait) where that leaves room
  // for them, and over its lower corners where it does not.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = stage.clientWidth;
    const height = stage.clientHeight;
    const room = Math.min(width * ratio / FRAME_WIDTH, height * ratio / FRAME_HEIGHT);
    const scale = touchScreen || room < 1 ? room : Math.floor(room);
    const w = FRAME_WIDTH * scale / ratio;
    const h = FRAME_HEIGHT * scale / ratio;
    let top = (height - h) / 2;
    const left = (width - w) / 2;
    const showTouch = touchScreen && perumia.state === 'running';
    touch.hidden = !showTouch;
    perumia.touchLayout = null;
    if (showTouch) {
      const want = Math.min(STICK_MAX, Math.max(STICK_MIN, 0.36 * Math.min(width, height)));
      const side = left - 2 * CONTROL_GAP;
      const below = height - h - 2 * CONTROL_GAP;
      let stickSize, stickX, zX, y;
      if (side >= STICK_MIN) {
        perumia.touchLayout = 'beside';
        stickSize = Math.min(want, side);
        stickX = left / 2;
        zX = width - left / 2;
        y = height - CONTROL_GAP - stickSize / 2;
      } else if (below >= STICK_MIN) {
        perumia.touchLayout = 'below';
        stickSize = Math.min(want, below);
        top = (height - h - stickSize - 2 * CONTROL_GAP) / 2;
        stickX = CONTROL_GAP + stickSize / 2;
        zX = width - CONTROL_GAP - stickSize / 2;
        y = height - CONTROL_GAP - stickSize / 2;
      } else {
        perumia.touchLayout = 'over';
        stickSize = Math.min(want, h / 2);
        stickX = left + CONTROL_GAP + stickSize / 2;
        zX = left + w - CONTROL_GAP - stickSize / 2;
        y = top + h - CONTROL_GAP - stickSize / 2;
      }
      place(stick, stickX, y, stickSize);
      place(zButton, zX, y, stickSize * 0.7);
      zButton.style.fontSize = `${stickSize * 0.3}px`;
    }
    // On whole real pixels, so that a whole factor draws every pixel alike.
    canvas.style.left = `${Math.floor(left * ratio) / ratio}px`;
    canvas.style.top = `${Math.floor(top * ratio) / ratio}px`;
    canvas.style.width = `${w}px`;
    canvas.style.height = `${h}px`;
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
      throw new Error(`Could not load ${file.name}: the connection failed. Reload the page to try again.`);
    }
    if (!response.ok) {
      throw new Error(`Could not load ${file.name}: the server answered ${response.status} ${response.statusText}. Reload the page to try again.`);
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
      script.onerror = () => reject(new Error(`Could not load ${name}. Reload the page to try again.`));
      document.body.appendChild(script);
    });
  }

  let context = null;
  let image = null;

  function present(pixels, width, height, frame) {
    if (!context) context = canvas.getContext('2d', { alpha: false });
    if (!image || image.width !== width || image.height !== height) image = new ImageData(width, height);
    image.data.set(pixels);
    context.putImageData(image, 0, 0);
    perumia.frames = frame;
    if (!perumia.firstFrameAt) perumia.firstFrameAt = performance.now();
  }

  function showMessage(text) {
    return new Promise((resolve) => {
      dialogText.textContent = text;
      dialog.addEventListener('close', () => resolve(), { once: true });
      dialog.showModal();
    });
  }

  function dropFiles(names) {
    if (perumia.state !== 'running' || names.length === 0) return;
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

  // Keys that start the game: not those the browser keeps (Tab, its shortcuts, the function keys).
  const startsGame = (event) => event.type !== 'keydown' ||
    (!event.ctrlKey && !event.altKey && !event.metaKey && event.code !== 'Tab' && !/^F\d+$/.test(event.code));

  function start(event) {
    if (perumia.state !== 'ready' || !startsGame(event)) return;
    window.removeEventListener('pointerdown', start);
    window.removeEventListener('keydown', start);
    perumia.state = 'running';
    perumia.gestureAt = performance.now();
    screen.hidden = true;
    // The gesture gives the game the keyboard too, in a frame of another site's page as well.
    window.focus();
    fit();
    window.Module.callMain(recording ? ['--record', RECORDING] : []);
  }

  // The recording, from the game's file system to a link that saves it.
  function offerRecording() {
    const M = window.Module;
    const size = M._malloc(4);
    const name = M._malloc(M.lengthBytesUTF8(RECORDING) + 1);
    M.stringToUTF8(RECORDING, name, M.lengthBytesUTF8(RECORDING) + 1);
    const bytes = M._web_read_file(name, size);
    if (bytes) {
      const link = document.getElementById('replay');
      link.href = URL.createObjectURL(new Blob([M.HEAPU8.slice(bytes, bytes + M.HEAPU32[size >> 2])], { type: 'text/plain' }));
      link.hidden = false;
      M._free(bytes);
    }
    M._free(name);
    M._free(size);
  }

  // The service worker keeps this build for playing with no network; registered once the
  // game's own files are in, so that it never slows the first load.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  async function run() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('This browser cannot run the game: it has no WebAssembly. A current Chrome, Firefox, Safari or Edge plays it.');
      return;
    }
    const total = files.reduce((sum, file) => sum + file.bytes, 0);
    let loaded = 0;
    const buffers = {};
    status.textContent = 'Loading…';
    try {
      await Promise.all(files.filter((file) => !file.name.endsWith('.js')).map(async (file) => {
        buffers[file.name] = await fetchFile(file, (bytes) => {
          loaded += bytes;
          progress.value = Math.min(1, loaded / total);
        });
      }));
    } catch (e) {
      fail(e.message);
      return;
    }
    const ready = new Promise((resolve) => {
      window.Module = {
        noInitialRun: true,
        canvas,
        wasmBinary: buffers['perumia.wasm'],
        getPreloadedPackage: (name) => buffers[name] || null,
        print: (text) => console.log(text),
        printErr: (text) => console.error(text),
        onAbort: (what) => fail(`The game stopped with an error (${what}). Reload the page to try again.`),
        onRuntimeInitialized: resolve,
        // The back end's hooks.
        openWindow: (caption) => { document.title = caption; },
        showWindow: () => { canvas.hidden = false; fit(); },
        present,
        toggleFullscreen,
        showMessage,
        gameEnded: () => {
          perumia.state = 'ended';
          screen.className = '';
          screen.hidden = false;
          progress.hidden = true;
          status.textContent = 'The game has ended. Reload the page to play again.';
          if (recording) offerRecording();
          fit();
        },
      };
    });
    try {
      await loadScript(versioned('perumia.js'));
    } catch (e) {
      fail(e.message);
      return;
    }
    await ready;
    progress.value = 1;
    perumia.state = 'ready';
    screen.className = 'ready';
    progress.hidden = true;
    status.textContent = touchScreen ? 'Tap or press a key to play' : 'Click or press a key to play';
    window.addEventListener('pointerdown', start);
    window.addEventListener('keydown', start);
    keepOffline();
  }

  // Keys that scroll a page scroll neither this one nor a page that embeds it in a frame: the
  // game takes them once it runs, and this keeps them from the browser before and after. While
  // the message box is open it has the keys, not the game.
  const SCROLL_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space',
                               'PageUp', 'PageDown', 'Home', 'End']);
  window.addEventListener('keydown', (event) => {
    if (dialog.open) {
      event.stopImmediatePropagation();
      return;
    }
    if (SCROLL_KEYS.has(event.code) && !event.ctrlKey && !event.altKey && !event.metaKey) event.preventDefault();
  }, true);
  // A click on the game takes the keyboard back from the page around it.
  window.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch' && !touchScreen) {
      touchScreen = true;
      fit();
    }
    if (!document.hasFocus()) window.focus();
  }, true);

  // A turn of the device, a resize of the window or of the frame, fullscreen: all re-fit.
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
  if (window.screen.orientation) window.screen.orientation.addEventListener('change', fit);
  // Where the page may not go fullscreen (a frame that does not allow it), no button.
  fullscreenButton.hidden = !document.fullscreenEnabled;
  fullscreenButton.addEventListener('click', () => {
    toggleFullscreen();
    fullscreenButton.blur();  // keys go on to the game, not to the button
  });
  fullscreenButton.addEventListener('pointerdown', (event) => event.stopPropagation());
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    dropFiles(Array.from(event.dataTransfer ? event.dataTransfer.files : [], (file) => file.name));
  });
  fit();
  run();
})();
