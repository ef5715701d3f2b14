"""The web build's page in a fresh headless Chromium, served as plain static files from a free
port of 127.0.0.1: what the browser tests and the page's measurements share."""
import base64
import functools
import http.server
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Page:
    """The page in a fresh headless Chromium, served on a free port of 127.0.0.1."""

    def __init__(self, page_dir, query=''):
        handler = functools.partial(QuietHandler, directory=page_dir)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.profile = tempfile.mkdtemp()
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for argument in ['--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run',
                         '--autoplay-policy=no-user-gesture-required', '--disable-sync',
                         '--disable-background-networking', '--disable-component-update',
                         '--disable-background-timer-throttling', '--window-size=800,600',
                         '--user-data-dir=' + self.profile]:
            options.add_argument(argument)
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        port = self.server.server_address[1]
        self.driver.get('http://127.0.0.1:%d/index.html%s' % (port, query))
        self.wait_for(lambda: self.js('return typeof brevanticPage !== "undefined"'), 30)

    def close(self):
        self.driver.quit()
        self.server.shutdown()
        shutil.rmtree(self.profile, ignore_errors=True)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def press(self, key):
        ActionChains(self.driver).send_keys(key).perform()

    def wait_for(self, condition, seconds, what='the condition'):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.02)
        raise AssertionError('%s not met within %d s' % (what, seconds))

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
