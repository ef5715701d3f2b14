"""The web build's page in a fresh browser of one of the three engines, served as plain static
files from a free port of 127.0.0.1: what the browser tests and the page's measurements share.

  chromium  Debian's Chromium, headless, through chromedriver (Selenium)
  firefox   Debian's Firefox ESR, headless, through its own WebDriver BiDi (python3-websocket)
  webkit    WebKitGTK's MiniBrowser (the engine of Safari) on a private Xvfb, through
            WebKitWebDriver (Selenium)

Sound goes to a private PulseAudio server with a null sink (`sound='server'`), or the browser
finds no sound server at all (`sound='none'`).
"""
import array
import base64
import functools
import http.server
import json
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time

ENGINES = ('chromium', 'firefox', 'webkit')
# WebDriver's key values.
ESCAPE, SPACE = '\ue00c', '\ue00d'
# A phone held upright: 390×844 CSS pixels at 3 device pixels each, with touch.
PHONE = {'width': 390, 'height': 844, 'pixelRatio': 3}
WINDOW = (800, 600)
# The canvas the page shows: the display's own, or its sharp enlargement.
SHOWN_SCREEN = ("(document.getElementById('screen').style.display === 'none' ? "
                "document.getElementById('sharp-screen') : document.getElementById('screen'))")
# The sound server's null sink, which the browser plays into.
SINK = 'brevantic'


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def free_port():
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError('%s not met within %d s' % (what, seconds))


class StaticServer:
    """A folder served on a free port of 127.0.0.1."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, path):
        return 'http://127.0.0.1:%d/%s' % (self.server.server_address[1], path)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class SoundServer:
    """A PulseAudio server of our own with one null sink: a real sound server that plays into
    nothing, reached only by the processes given its address."""

    def __init__(self):
        self.folder = tempfile.mkdtemp()
        self.socket = os.path.join(self.folder, 'native')
        env = dict(os.environ, XDG_RUNTIME_DIR=self.folder, HOME=self.folder)
        self.process = subprocess.Popen(
            ['pulseaudio', '--daemonize=no', '--exit-idle-time=-1', '--log-target=stderr', '-n',
             '--load=module-null-sink sink_name=' + SINK,
             '--load=module-native-protocol-unix socket=' + self.socket + ' auth-anonymous=1'],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(self.socket) or self.process.poll() is not None, 20,
                   'the sound server')
        if self.process.poll() is not None:
            raise RuntimeError('pulseaudio ended at once')
        self.address = 'unix:' + self.socket

    def streams(self):
        """The sound streams playing into the server now."""
        listed = subprocess.run(['pactl', '--server', self.address, 'list', 'short',
                                 'sink-inputs'], capture_output=True, text=True, check=True)
        return [line for line in listed.stdout.splitlines() if line.strip()]

    def record(self):
        """Starts recording what the null sink plays, from its monitor, as 16-bit stereo at
        44100 Hz; `recorded()` stops it and returns the samples."""
        self.recording = os.path.join(self.folder, 'recorded.raw')
        self.recorder = subprocess.Popen(
            ['parec', '--server', self.address, '--device', SINK + '.monitor', '--raw',
             '--format=s16le', '--rate=44100', '--channels=2', '--latency-msec=20',
             self.recording], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def recorded(self):
        """The samples recorded since `record()`, interleaved left and right."""
        self.recorder.terminate()
        self.recorder.wait()
        samples = array.array('h')
        with open(self.recording, 'rb') as file:
            samples.frombytes(file.read())
        return samples

    def close(self):
        if getattr(self, 'recorder', None) and self.recorder.poll() is None:
            self.recorder.kill()
            self.recorder.wait()
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class VirtualScreen:
    """A private Xvfb for a browser that needs an X display."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError('Xvfb did not start')
        self.display = ':' + number

    def close(self):
        self.process.terminate()
        self.process.wait()


class SeleniumBrowser:
    """Chromium or WebKitGTK through Selenium."""

    def __init__(self, engine, env, phone, window):
        from selenium import webdriver
        self.profile = tempfile.mkdtemp()
        if engine == 'chromium':
            from selenium.webdriver.chrome.service import Service
            options = webdriver.ChromeOptions()
            options.binary_location = '/usr/bin/chromium'
            for argument in ['--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run',
                             '--disable-sync', '--disable-background-networking',
                             '--disable-component-update', '--window-size=%d,%d' % window,
                             '--user-data-dir=' + self.profile]:
                options.add_argument(argument)
            if phone:
                options.add_experimental_option(
                    'mobileEmulation', {'deviceMetrics': dict(PHONE, touch=True)})
            self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver', env=env),
                                           options=options)
        else:
            options = webdriver.WebKitGTKOptions()
            options.binary_location = '/usr/lib/%s-linux-gnu/webkit2gtk-4.1/MiniBrowser' % (
                os.uname().machine.replace('arm64', 'aarch64'))
            options.add_argument('--automation')
            # This Selenium's WebKitGTK driver starts WebKitWebDriver in the process's own
            # environment, which MiniBrowser then inherits.
            saved = dict(os.environ)
            os.environ.update(env)
            try:
                self.driver = webdriver.WebKitGTK(options=options)
            finally:
                os.environ.clear()
                os.environ.update(saved)
            self.driver.set_window_size(*window)

    def open(self, url):
        self.driver.get(url)

    def js(self, body):
        return self.driver.execute_script(body)

    def actions(self, sources):
        """W3C input sources, as WebDriver's actions command takes them."""
        self.driver.execute('actions', {'actions': sources})
        self.driver.execute('clearActionState')

    def screenshot(self):
        return self.driver.get_screenshot_as_png()

    def set_viewport(self, width, height):
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': PHONE['pixelRatio'],
            'mobile': True, 'screenOrientation': {
                'type': 'portraitPrimary' if height > width else 'landscapePrimary',
                'angle': 0 if height > width else 90}})

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


class FirefoxBrowser:
    """Firefox ESR, headless, spoken to over its own WebDriver BiDi."""

    def __init__(self, env, window):
        import websocket
        self.profile = tempfile.mkdtemp()
        port = free_port()
        self.process = subprocess.Popen(
            ['/usr/lib/firefox-esr/firefox-esr', '--headless', '--no-remote', '--profile',
             self.profile, '--remote-debugging-port=%d' % port, 'about:blank'],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.socket = wait_until(lambda: self._connect(websocket, port), 60, 'Firefox')
        self.last_id = 0
        self.call('session.new', {'capabilities': {}})
        tree = self.call('browsingContext.getTree', {})
        self.context = tree['contexts'][0]['context']
        self.call('browsingContext.setViewport',
                  {'context': self.context, 'viewport': {'width': window[0], 'height': window[1]}})

    def _connect(self, websocket, port):
        if self.process.poll() is not None:
            raise RuntimeError('Firefox ended at once')
        try:
            return websocket.create_connection('ws://127.0.0.1:%d/session' % port, timeout=120,
                                               suppress_origin=True)
        except OSError:
            return None

    def call(self, method, params):
        self.last_id += 1
        self.socket.send(json.dumps({'id': self.last_id, 'method': method, 'params': params}))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get('id') != self.last_id:
                continue  # an event
            if reply.get('type') == 'error':
                raise RuntimeError('%s: %s %s' % (method, reply['error'], reply.get('message')))
            return reply['result']

    def open(self, url):
        self.call('browsingContext.navigate',
                  {'context': self.context, 'url': url, 'wait': 'complete'})

    def js(self, body):
        # The value crosses as JSON text, as Selenium's results do.
        result = self.call('script.callFunction', {
            'functionDeclaration': 'function () { var value = (function () {%s})(); '
                                   'return value === undefined ? null : JSON.stringify(value); }'
                                   % body,
            'target': {'context': self.context}, 'awaitPromise': False})
        if result['type'] == 'exception':
            raise RuntimeError('script: ' + json.dumps(result['exceptionDetails'])[:2000])
        value = result['result']
        return json.loads(value['value']) if value['type'] == 'string' else None

    def screenshot(self):
        return base64.b64decode(self.call('browsingContext.captureScreenshot',
                                          {'context': self.context})['data'])

    def actions(self, sources):
        self.call('input.performActions', {'context': self.context, 'actions': sources})
        self.call('input.releaseActions', {'context': self.context})

    def close(self):
        try:
            self.call('session.end', {})
        except Exception:
            pass
        self.process.terminate()
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """A page of the web build's folder in a fresh browser of `engine`.

    sound: 'server' gives the browser a sound server of its own, 'none' leaves it without one.
    phone: a phone's screen and touch (Chromium's mobile emulation only).
    window: the browser's window (its viewport in Firefox), in CSS pixels."""

    def __init__(self, page_dir, query='', engine='chromium', sound='server', phone=False,
                 path='index.html', window=WINDOW):
        if engine not in ENGINES:
            raise ValueError('unknown engine ' + engine)
        if phone and engine != 'chromium':
            raise ValueError('only Chromium emulates a phone')
        self.parts = []
        self.sound_server = None
        try:
            env = dict(os.environ)
            if sound == 'server':
                self.sound_server = self._own(SoundServer())
                env['PULSE_SERVER'] = self.sound_server.address
            else:
                # A machine with no sound server: nothing answers where libpulse looks.
                env['PULSE_SERVER'] = 'unix:' + os.path.join(tempfile.gettempdir(),
                                                             'brevantic-no-sound-server')
            if engine == 'webkit':
                env['DISPLAY'] = self._own(VirtualScreen()).display
            server = self._own(StaticServer(page_dir))
            if engine == 'firefox':
                self.browser = self._own(FirefoxBrowser(env, window))
            else:
                self.browser = self._own(SeleniumBrowser(engine, env, phone, window))
            self.browser.open(server.url(path + query))
            self.wait_for(lambda: self.js('return document.readyState === "complete"'), 30,
                          'the page loaded')
        except BaseException:
            self.close()
            raise

    def _own(self, part):
        self.parts.append(part)
        return part

    def close(self):
        for part in reversed(self.parts):
            try:
                part.close()
            except Exception:
                pass
        self.parts = []

    def js(self, body):
        """Runs BODY as a function's body in the page and returns its value."""
        return self.browser.js(body)

    def press(self, key):
        self.browser.actions([{'type': 'key', 'id': 'keyboard', 'actions': [
            {'type': 'keyDown', 'value': key}, {'type': 'keyUp', 'value': key}]}])

    def _pointer(self, kind, x, y, taps):
        """`taps` presses of the main button or a finger at (x, y) of the canvas's own pixels."""
        left, top, scale = self.js('''var box = shownScreen().getBoundingClientRect();
                                      return [box.left, box.top, box.width / 320];'''
                                   .replace('shownScreen()', SHOWN_SCREEN))
        at = {'type': 'pointerMove', 'x': int(left + (x + 0.5) * scale),
              'y': int(top + (y + 0.5) * scale), 'origin': 'viewport'}
        steps = [at]
        for tap in range(taps):
            if tap:
                steps.append({'type': 'pause', 'duration': 80})
            steps += [{'type': 'pointerDown', 'button': 0}, {'type': 'pause', 'duration': 40},
                      {'type': 'pointerUp', 'button': 0}]
        self.browser.actions([{'type': 'pointer', 'id': kind,
                               'parameters': {'pointerType': kind}, 'actions': steps}])

    def click(self, x=160, y=120):
        self._pointer('mouse', x, y, 1)

    def tap(self, x=160, y=120, taps=1):
        self._pointer('touch', x, y, taps)

    def set_viewport(self, width, height):
        """A phone turned: its viewport in CSS pixels (Chromium's mobile emulation)."""
        self.browser.set_viewport(width, height)

    def wait_for(self, condition, seconds, what='the condition'):
        return wait_until(condition, seconds, what)

    def screenshot(self):
        """What the browser shows of the page, as PNG bytes, in device pixels."""
        return self.browser.screenshot()

    def canvas(self):
        """The canvas's 320×240 pixels as bytes R, G, B, A."""
        encoded = self.js('''
            var canvas = document.getElementById('screen');
            var data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            var text = '';
            for (var i = 0; i < data.length; i += 0x8000)
              text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
            return btoa(text);''')
        return base64.b64decode(encoded)
