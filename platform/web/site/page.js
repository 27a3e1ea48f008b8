// Loads the game's files with a progress bar, waits for the player's click or key press (the
// gesture that lets the page play sound), then starts the game. Also the page's side of the
// browser back end: presenting frames, fullscreen, message boxes, dropped files.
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
  // What web.sh built: each file the game needs, with its size in bytes.
  const files = JSON.parse(document.getElementById('files').textContent);

  // What the page tells about itself, for whoever looks (the browser tests do).
  const perumia = (window.perumia = { state: 'loading', gestureAt: 0, firstFrameAt: 0, frames: 0 });

  function fail(text) {
    perumia.state = 'failed';
    perumia.error = text;
    screen.className = 'failed';
    screen.hidden = false;
    progress.hidden = true;
    status.textContent = text;
  }

  // Whole factors only: the largest that fits the page in real pixels, at least 1.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(stage.clientWidth * ratio / FRAME_WIDTH,
                                                  stage.clientHeight * ratio / FRAME_HEIGHT)));
    canvas.style.width = `${FRAME_WIDTH * scale / ratio}px`;
    canvas.style.height = `${FRAME_HEIGHT * scale / ratio}px`;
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
      response = await fetch(file.name);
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

  function start() {
    if (perumia.state !== 'ready') return;
    window.removeEventListener('pointerdown', start);
    window.removeEventListener('keydown', start);
    perumia.state = 'running';
    perumia.gestureAt = performance.now();
    screen.hidden = true;
    window.Module.callMain([]);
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
        },
      };
    });
    try {
      await loadScript('perumia.js');
    } catch (e) {
      fail(e.message);
      return;
    }
    await ready;
    progress.value = 1;
    perumia.state = 'ready';
    screen.className = 'ready';
    progress.hidden = true;
    status.textContent = 'Click or press a key to play';
    window.addEventListener('pointerdown', start);
    window.addEventListener('keydown', start);
  }

  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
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
