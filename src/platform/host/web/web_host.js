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
  var startKeys = {}, startButtons = {};
  var startWaiters = [];
  var context = null, node = null, pending = [], pushed = 0, report = { played: 0, at: 0 };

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
    // Browsers give sound only from a gesture: the context is made and resumed in it.
    ensureContext();
    if (context) context.resume();
    element('status').textContent = element('status').dataset.running;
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
    if (event.type === 'keydown' && event.key === 'Enter' && event.altKey) {
      // Alt+Enter belongs to the host, as on the desktop: full screen or not.
      if (!event.repeat) toggleFullScreen();
      event.preventDefault();
      return;
    }
    if (!started) {
      if (event.type === 'keydown') {
        // The gesture that starts the intro is the page's: its release is not passed on either.
        startKeys[event.code] = true;
        start();
      }
      event.preventDefault();
      return;
    }
    if (event.type === 'keyup' && startKeys[event.code]) {
      delete startKeys[event.code];
      return;
    }
    if (page.finished) return;
    var character = event.key && event.key.length === 1 ? event.key.charCodeAt(0) : 0;
    events.push({ kind: 1, pressed: event.type === 'keydown' ? 1 : 0, repeat: event.repeat ? 1 : 0,
                  alt: event.altKey ? 1 : 0, ctrl: event.ctrlKey ? 1 : 0,
                  character: character < 128 ? character : 0, code: event.code });
    event.preventDefault();
    wakeEventWaiters();
  }

  function onButton(event) {
    if (!started) {
      if (event.type === 'mousedown') {
        startButtons[event.button] = true;
        start();
      }
      event.preventDefault();
      return;
    }
    if (event.type === 'mouseup' && startButtons[event.button]) {
      delete startButtons[event.button];
      return;
    }
    if (page.finished) return;
    var position = screenPosition(event);
    events.push({ kind: 2, pressed: event.type === 'mousedown' ? 1 : 0, button: event.button,
                  x: position[0], y: position[1], code: '' });
    event.preventDefault();
    wakeEventWaiters();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else element('screen-area').requestFullscreen().catch(function () {});
  }

  // The canvas keeps the display's own 320×240 pixels; on screen it is the largest whole
  // multiple of them that fits, in device pixels, centred on black.
  function fitScreen() {
    var canvas = element('screen'), area = element('screen-area');
    var ratio = window.devicePixelRatio || 1;
    var width = area.clientWidth * ratio, height = area.clientHeight * ratio;
    var scale = Math.max(1, Math.min(Math.floor(width / canvas.width),
                                     Math.floor(height / canvas.height)));
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
  }

  page.install = function () {
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    element('screen-area').addEventListener('mousedown', onButton);
    element('screen-area').addEventListener('mouseup', onButton);
    element('screen-area').addEventListener('contextmenu', function (e) { e.preventDefault(); });
    window.addEventListener('resize', fitScreen);
    document.addEventListener('fullscreenchange', fitScreen);
    // A hidden page draws nothing and feeds no sound: the sound pauses with the show.
    document.addEventListener('visibilitychange', function () {
      if (!context || !started) return;
      if (document.hidden) context.suspend(); else context.resume();
    });
    fitScreen();
  };

  page.waitForStart = function () {
    hooks.readyAt = performance.now();
    if (started) return Promise.resolve();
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

  // An input record's 32-bit fields in their order in the C++ side's page_event.
  var pageEventFields = ['kind', 'pressed', 'repeat', 'alt', 'ctrl', 'character', 'button', 'x', 'y'];

  page.takeEvent = function (record, code, codeSize) {
    var event = events.shift();
    if (!event) return 0;
    pageEventFields.forEach(function (name, i) { HEAP32[(record >> 2) + i] = event[name] || 0; });
    stringToUTF8(event.code, code, codeSize);
    return 1;
  };

  var image = null;
  page.showFrame = function (rgba, width, height) {
    var canvas = element('screen');
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fitScreen();
    }
    if (!image || image.width !== width || image.height !== height)
      image = new ImageData(width, height);
    image.data.set(rgba);
    canvas.getContext('2d').putImageData(image, 0, 0);
    if (hooks.shownAt.length >= 4096) hooks.shownAt.splice(0, 1024);
    hooks.shownAt.push(performance.now());
  };

  page.clearScreen = function () {
    var canvas = element('screen');
    var context2d = canvas.getContext('2d');
    context2d.fillStyle = '#000';
    context2d.fillRect(0, 0, canvas.width, canvas.height);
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

  function ensureContext() {
    if (context || !audioRate) return;
    var AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return;
    var own = context = new AudioContextType({ sampleRate: audioRate, latencyHint: 'playback' });
    hooks.audio.contextRate = context.sampleRate;
    context.audioWorklet.addModule('brevantic-audio.js').then(function () {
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
    }).catch(function (error) {
      if (context === own) console.error('No sound: ' + error);
    });
  }

  // The sound output: 16-bit stereo at `rate`; the context runs from the page's first gesture.
  page.openAudio = function (rate) {
    if (typeof AudioWorkletNode === 'undefined') return false;
    audioRate = rate;
    if (started) ensureContext();
    return true;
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

  page.closeAudio = function () {
    if (node) node.disconnect();
    if (context) context.close();
    node = null;
    context = null;
    pending = [];
  };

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
