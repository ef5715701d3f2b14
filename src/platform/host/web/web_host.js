// The page's side of the browser host (the module's pre-js). The C++ side calls in through two
// objects: `brevanticPage` does the page's work for its user (the canvas, the page's key and mouse
// events, the start on the first gesture, the sound queue of the AudioWorklet, the end of the
// run); `brevanticTestHooks` only records what tests and measurements read, and holds the page
// at the flips BREVANTIC_HOLD_AT names.
var brevanticTestHooks = (function () {
  var hooks = {
    flips: 0,        // flips shown so far
    held: 0,         // the flip the page holds at, 0 when running
    posted: [],      // {flip, message, wParam, lParam} of every message posted
    shownAt: [],     // performance.now() of the last few thousand frames shown
    readyAt: 0,      // performance.now() when the intro was loaded and ready to start
    startedAt: 0,    // performance.now() of the gesture that started the intro
    audio: { received: 0, played: 0, underruns: 0, peak: 0, started: false, contextRate: 0 },
  };
  var resumeHold = null;

  hooks.noteFlip = function (flip) {
    hooks.flips = flip;
    if (hooks.shownAt.length >= 4096) hooks.shownAt.splice(0, 1024);
    hooks.shownAt.push(performance.now());
  };

  // A test reads the canvas at a held flip and may send input, which then arrives at that flip.
  hooks.hold = function (flip) {
    hooks.held = flip;
    return new Promise(function (wake) { resumeHold = wake; });
  };
  hooks.resume = function () {
    var wake = resumeHold;
    resumeHold = null;
    hooks.held = 0;
    if (wake) wake();
  };

  return hooks;
})();

var brevanticPage = (function () {
  var params = new URLSearchParams(typeof location === 'undefined' ? '' : location.search);
  var hooks = brevanticTestHooks;
  var page = {
    finished: null,  // {exitCode, log, logWritten} once the intro has returned
  };
  var audioRate = 0;
  var element = function (id) { return document.getElementById(id); };
  var events = [];
  var eventWaiters = [];
  var started = false;
  // What the page took for itself while it is held (the gesture that started the intro, Alt+Enter):
  // its release is the page's too, and the intro sees neither half, as on the desktop.
  var heldByPage = { key: {}, button: {}, pointer: {} };
  function holdForPage(kind, id) { heldByPage[kind][id] = true; }
  // True (and forgotten) when the release of `id` belongs to the page.
  function releasedByPage(kind, id) {
    if (!heldByPage[kind][id]) return false;
    delete heldByPage[kind][id];
    return true;
  }
  var startWaiters = [];
  var context = null, node = null, pending = [], pushed = 0, report = { played: 0, at: 0 };
  var workletReady = null;

  // The platform's settings come as BREVANTIC_ parameters of the page's address.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    params.forEach(function (value, name) {
      if (name.indexOf('BREVANTIC_') === 0) ENV[name] = value;
    });
  });

  function wakeEventWaiters() {
    var waiters = eventWaiters;
    eventWaiters = [];
    waiters.forEach(function (wake) { wake(); });
  }

  function start() {
    if (started) return;
    started = true;
    hooks.startedAt = performance.now();
    // Browsers give sound only from a gesture (Safari only in the gesture's own handler): the
    // context is made and resumed in it, at the rate the intro's player opens its output with.
    // A gesture before the intro is ready has no rate yet: the context is made when it is.
    if (page.expectedAudioRate) ensureContext(page.expectedAudioRate);
    element('status').textContent = element('status').dataset.running;
    element('start-prompt').hidden = true;
    startWaiters.forEach(function (wake) { wake(); });
    startWaiters = [];
  }

  function screenPosition(event) {
    var area = element('screen-area').getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    return [Math.round((event.clientX - area.left) * ratio),
            Math.round((event.clientY - area.top) * ratio)];
  }

  function onKey(event) {
    var pressed = event.type === 'keydown';
    if (!pressed && releasedByPage('key', event.code)) {
      event.preventDefault();
      return;
    }
    if (pressed && event.key === 'Enter' && event.altKey) {
      // Alt+Enter belongs to the host, as on the desktop: full screen or not.
      holdForPage('key', event.code);
      if (!event.repeat) toggleFullScreen();
      event.preventDefault();
      return;
    }
    if (!started) {
      if (pressed) {
        holdForPage('key', event.code);
        start();
      }
      event.preventDefault();
      return;
    }
    if (page.finished) return;
    var character = event.key && event.key.length === 1 ? event.key.charCodeAt(0) : 0;
    events.push({ kind: pageEventKind.key, pressed: pressed ? 1 : 0,
                  repeat: event.repeat ? 1 : 0, alt: event.altKey ? 1 : 0,
                  ctrl: event.ctrlKey ? 1 : 0, character: character < 128 ? character : 0,
                  code: event.code });
    event.preventDefault();
    wakeEventWaiters();
  }

  function pushButton(pressed, button, event) {
    var position = screenPosition(event);
    events.push({ kind: pageEventKind.button, pressed: pressed ? 1 : 0, button: button,
                  x: position[0], y: position[1], code: '' });
    wakeEventWaiters();
  }

  // The mouse's buttons, each one as it goes down and up (a pointer event tells only of the
  // first button pressed and the last released).
  function onButton(event) {
    event.preventDefault();
    var pressed = event.type === 'mousedown';
    if (!pressed && releasedByPage('button', event.button)) return;
    if (!started) {
      if (pressed) {
        holdForPage('button', event.button);
        start();
      }
      return;
    }
    if (!page.finished) pushButton(pressed, event.button, event);
  }

  // A finger or a pen is the left button. A touch gives the page sound only when it ends, so
  // the intro starts then, and that tap is the page's. On a phone the screen is small: the tap
  // also asks for all of it, where the browser lets a page have it.
  function onPointer(event) {
    if (event.pointerType === 'mouse' || !event.isPrimary) return;
    event.preventDefault();
    var pressed = event.type === 'pointerdown';
    if (!started) {
      if (pressed) holdForPage('pointer', event.pointerId);
      // A touch the browser took back is no gesture, and gives no sound.
      else if (releasedByPage('pointer', event.pointerId) && event.type === 'pointerup') {
        if (event.pointerType === 'touch') enterFullScreen();
        start();
      }
      return;
    }
    if (!pressed && releasedByPage('pointer', event.pointerId)) return;
    if (!page.finished) pushButton(pressed, 0, event);
  }

  // The screen's area full screen; a browser without the standard call may have WebKit's, and
  // one that refuses (an iPhone's, for anything but a video) leaves the page as it is.
  function enterFullScreen() {
    var area = element('screen-area');
    var request = area.requestFullscreen || area.webkitRequestFullscreen;
    if (!request || document.fullscreenElement) return;
    var asked = request.call(area);
    if (asked && asked.catch) asked.catch(function () {});
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else enterFullScreen();
  }

  // How the picture meets the page: 'whole' or 'sharp', as the intro's BREVANTIC_SCALING says.
  var scaling = 'whole';
  page.setScaling = function (sharp) {
    scaling = sharp ? 'sharp' : 'whole';
    fitScreen();
  };

  // Where the picture lies in a width×height area of device pixels, the whole multiple each pixel
  // of the display first becomes, and whether it is filtered down from that multiple: the C++
  // side's one placement (brevantic_place_picture, picture_place.h), which the SDL host and the
  // capture's video take too. It can be asked once the module's runtime is up.
  var placeReady = false;
  Module.onRuntimeInitialized = function () {
    placeReady = true;
    fitScreen();
  };
  page.placePicture = function (sharp, width, height, displayWidth, displayHeight) {
    var at = Module._brevantic_place_picture(sharp ? 1 : 0, width, height, displayWidth,
                                             displayHeight) >> 2;
    return { x: HEAP32[at], y: HEAP32[at + 1], width: HEAP32[at + 2], height: HEAP32[at + 3],
             block: HEAP32[at + 4], filtered: HEAP32[at + 5] !== 0 };
  };

  // The canvas keeps the display's own 320×240 pixels, centred on black and starting on a whole
  // device pixel. Where its place is a whole multiple, the browser enlarges it, every pixel the
  // same square. Otherwise (`sharp`) the page draws it a whole multiple larger into a second
  // canvas, each pixel a block, and the browser filters that down to the place: at most one
  // blended device pixel between two of the display's.
  var sharpBlock = 0;
  function fitScreen() {
    var canvas = element('screen'), sharp = element('sharp-screen'), area = element('screen-area');
    if (!placeReady) return;
    var ratio = window.devicePixelRatio || 1;
    var width = Math.round(area.clientWidth * ratio), height = Math.round(area.clientHeight * ratio);
    var place = page.placePicture(scaling === 'sharp', width, height, canvas.width, canvas.height);
    var shown = place.filtered ? sharp : canvas;
    shown.style.width = (place.width / ratio) + 'px';
    shown.style.height = (place.height / ratio) + 'px';
    shown.style.left = (place.x / ratio) + 'px';
    shown.style.top = (place.y / ratio) + 'px';
    canvas.style.display = shown === canvas ? 'block' : 'none';
    sharp.style.display = shown === sharp ? 'block' : 'none';
    sharpBlock = shown === sharp ? place.block : 0;
    if (sharpBlock && (sharp.width !== canvas.width * sharpBlock ||
                       sharp.height !== canvas.height * sharpBlock)) {
      sharp.width = canvas.width * sharpBlock;
      sharp.height = canvas.height * sharpBlock;
      sharpContext2d = null;
    }
    if (sharpBlock) drawSharp();
  }

  var sharpContext2d = null;
  function drawSharp() {
    var sharp = element('sharp-screen');
    if (!sharpContext2d) {
      sharpContext2d = sharp.getContext('2d', { alpha: false, willReadFrequently: true });
      sharpContext2d.imageSmoothingEnabled = false;
    }
    sharpContext2d.drawImage(element('screen'), 0, 0, sharp.width, sharp.height);
  }

  page.install = function () {
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    element('screen-area').addEventListener('mousedown', onButton);
    element('screen-area').addEventListener('mouseup', onButton);
    ['pointerdown', 'pointerup', 'pointercancel'].forEach(function (type) {
      element('screen-area').addEventListener(type, onPointer);
    });
    // A touch there starts and ends the intro: it neither scrolls nor zooms the page, and no
    // mouse events are made up from it.
    element('screen-area').addEventListener('touchstart', function (e) { e.preventDefault(); },
                                            { passive: false });
    var prompt = element('start-prompt');
    prompt.textContent = window.matchMedia('(any-pointer: coarse)').matches
                             ? prompt.dataset.touch : prompt.dataset.desktop;
    element('screen-area').addEventListener('contextmenu', function (e) { e.preventDefault(); });
    window.addEventListener('resize', fitScreen);
    window.addEventListener('orientationchange', fitScreen);
    document.addEventListener('fullscreenchange', fitScreen);
    // A hidden page draws nothing and feeds no sound: the sound pauses with the show.
    document.addEventListener('visibilitychange', function () {
      if (!context || !started) return;
      if (document.hidden) context.suspend(); else context.resume();
    });
    screen2d();
    fitScreen();
  };

  page.waitForStart = function (soundRate) {
    page.expectedAudioRate = soundRate;
    hooks.readyAt = performance.now();
    if (started) {
      ensureContext(soundRate);
      return Promise.resolve();
    }
    return new Promise(function (wake) { startWaiters.push(wake); });
  };

  page.animationFrame = function () {
    return new Promise(function (wake) { requestAnimationFrame(wake); });
  };

  // A yield without the clamping of nested timers: a message to ourselves.
  var yieldChannel = new MessageChannel(), yieldWaiters = [];
  yieldChannel.port1.onmessage = function () { var wake = yieldWaiters.shift(); if (wake) wake(); };
  page.yieldToBrowser = function () {
    return new Promise(function (wake) {
      yieldWaiters.push(wake);
      yieldChannel.port2.postMessage(0);
    });
  };

  page.waitForEvent = function () {
    if (events.length) return Promise.resolve();
    return new Promise(function (wake) { eventWaiters.push(wake); });
  };

  // An input record's kinds and 32-bit fields, as the C++ side's page_event names them.
  var pageEventKind = { key: 1, button: 2 };
  var pageEventFields = ['kind', 'pressed', 'repeat', 'alt', 'ctrl', 'character', 'button', 'x', 'y'];

  page.takeEvent = function (record, code, codeSize) {
    var event = events.shift();
    if (!event) return 0;
    pageEventFields.forEach(function (name, i) { HEAP32[(record >> 2) + i] = event[name] || 0; });
    stringToUTF8(event.code, code, codeSize);
    return 1;
  };

  // The canvas is written whole from the processor at every frame and read back by tests: a
  // canvas kept in memory, opaque, takes it at the cost of a copy. A canvas kept on a graphics
  // card that the engine draws in software cost WebKit 4 to 8 ms a frame, and frames with it.
  var context2d = null;
  function screen2d() {
    if (!context2d)
      context2d = element('screen').getContext('2d', { alpha: false, willReadFrequently: true });
    return context2d;
  }

  // The frame's pixels are read where the C++ side wrote them, in the wasm memory: an ImageData
  // over them, made again only when the memory grows or the frame moves.
  var image = null, imageAt = 0;
  page.showFrame = function (address, width, height) {
    var canvas = element('screen');
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fitScreen();
    }
    if (!image || image.data.buffer !== HEAPU8.buffer || imageAt !== address ||
        image.width !== width || image.height !== height) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, address, width * height * 4),
                            width, height);
      imageAt = address;
    }
    screen2d().putImageData(image, 0, 0);
    if (sharpBlock) drawSharp();
  };

  page.clearScreen = function () {
    var canvas = element('screen');
    screen2d().fillStyle = '#000';
    screen2d().fillRect(0, 0, canvas.width, canvas.height);
    if (sharpBlock) drawSharp();
  };

  page.screenWidth = function () { return Math.round(screen.width * (window.devicePixelRatio || 1)); };
  page.screenHeight = function () { return Math.round(screen.height * (window.devicePixelRatio || 1)); };

  page.messageBox = function (caption, text) {
    console.error(caption + ': ' + text);
    var box = element('message-box');
    box.querySelector('h2').textContent = caption;
    box.querySelector('pre').textContent = text;
    box.hidden = false;
  };

  page.setCursorVisible = function (visible) {
    element('screen-area').style.cursor = visible ? 'default' : 'none';
  };

  page.debugOutput = function (text) { console.debug(text.replace(/\n$/, '')); };

  // The sound context at `rate`, resumed, its worklet loading; `workletReady` settles with it.
  function ensureContext(rate) {
    if (context && context.sampleRate === rate) return;
    closeContext();
    var AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType || typeof AudioWorkletNode === 'undefined') return;
    var own = context = new AudioContextType({ sampleRate: rate, latencyHint: 'playback' });
    hooks.audio.contextRate = context.sampleRate;
    context.resume().catch(function () {});
    workletReady = context.audioWorklet.addModule('brevantic-audio.js').then(function () {
      if (context !== own) return; // closed meanwhile
      node = new AudioWorkletNode(context, 'brevantic-output',
                                  { numberOfInputs: 0, outputChannelCount: [2] });
      node.port.onmessage = function (message) {
        var data = message.data;
        hooks.audio.played = data.played;
        hooks.audio.underruns = data.underruns;
        hooks.audio.received = data.received;
        hooks.audio.peak = Math.max(hooks.audio.peak, data.peak);
        hooks.audio.started = true;
        report = { played: data.played, at: performance.now() };
      };
      node.connect(context.destination);
      pending.forEach(function (chunk) { node.port.postMessage(chunk, [chunk.buffer]); });
      pending = [];
    });
  }

  function closeContext() {
    if (node) node.disconnect();
    if (context) context.close().catch(function () {});
    node = null;
    context = null;
    workletReady = null;
    pending = [];
  }

  // The rate the intro's player opens its output with, so that the context made in the
  // starting gesture is the one it plays through: the C++ side says it as it waits for the start.
  page.expectedAudioRate = 0;
  // How long a sound device may take to start: Firefox took about 1 s to reach its sound server.
  page.audioStartLimitMs = 5000;

  // The sound output: 16-bit stereo at `rate`, open when the browser plays it. Without a
  // device the context never runs (Firefox) and the intro goes on without sound, as on a
  // machine whose sound output cannot be opened.
  page.openAudio = function (rate) {
    audioRate = rate;
    ensureContext(rate);
    if (!context) return Promise.resolve(false);
    var own = context;
    var running = new Promise(function (wake) {
      if (own.state === 'running') return wake();
      own.addEventListener('statechange', function () { if (own.state === 'running') wake(); });
    });
    var limit = new Promise(function (wake) {
      setTimeout(function () { wake('the sound device did not start'); },
                 page.audioStartLimitMs);
    });
    var ready = Promise.all([running, workletReady]).then(function () { return null; });
    return Promise.race([ready, limit]).then(function (failure) {
      if (!failure && context === own && node) return true;
      throw new Error(failure || 'the sound output closed');
    }).catch(function (error) {
      console.warn('No sound: ' + (error && error.message || error));
      if (context === own) closeContext();
      return false;
    });
  };

  // Frames posted but not yet played, as far as the page can tell.
  page.audioQueued = function () {
    var played = report.played;
    if (context && context.state === 'running' && report.at)
      played += (performance.now() - report.at) * audioRate / 1000;
    return Math.max(0, Math.floor(pushed - played));
  };

  page.audioPush = function (samples) {
    var chunk = new Float32Array(samples.length);
    for (var i = 0; i < samples.length; ++i) chunk[i] = samples[i] / 32768;
    pushed += samples.length / 2;
    if (node) node.port.postMessage(chunk, [chunk.buffer]);
    else pending.push(chunk);
  };

  page.closeAudio = closeContext;

  page.finish = function (exitCode, log, logWritten) {
    page.finished = { exitCode: exitCode, log: log, logWritten: logWritten };
    element('status').textContent = element('status').dataset.ended;
    var shown = element('run-log');
    shown.textContent = logWritten ? log : 'The run left no log.';
    shown.hidden = false;
    console.log(logWritten ? log : 'The run left no log.');
  };

  return page;
})();

// The music file is a plain file beside the page; the intro reads it from its current folder.
// Without it the intro runs without music, as it does without kavrin.dat on the desktop.
Module.preRun.push(function () {
  addRunDependency('kavrin.dat');
  fetch('kavrin.dat')
    .then(function (response) {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    })
    .then(function (bytes) { FS.writeFile('kavrin.dat', new Uint8Array(bytes)); })
    .catch(function (error) { console.warn('kavrin.dat: ' + error.message); })
    .finally(function () { removeRunDependency('kavrin.dat'); });
});
