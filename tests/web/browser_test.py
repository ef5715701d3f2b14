#!/usr/bin/python3
"""The intro in headless Chromium, served from 127.0.0.1 as plain static files.

  browser_test.py PAGE_DIR SOURCE_DIR REFERENCE_FRAMES [unittest arguments]

PAGE_DIR is the web build's page, SOURCE_DIR the repository (for kavrin.dat), REFERENCE_FRAMES
the program that draws the test host's frames for the same run.
"""
import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

PAGE_DIR, SOURCE_DIR, REFERENCE_FRAMES = map(os.path.abspath, sys.argv[1:4])
del sys.argv[1:4]

# The fade's tenth step at 24 bits: the whole screen in (3i + 1, 4i + 1, 7i - 1).
FADE_AT_10 = bytes([31, 41, 69, 255]) * (320 * 240)
MESSAGES = {'WM_KEYDOWN': 0x100}


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Page:
    """The page in a fresh headless Chromium, served on a free port of 127.0.0.1."""

    def __init__(self, query=''):
        handler = functools.partial(QuietHandler, directory=PAGE_DIR)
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


def pixel(frame, x, y):
    i = (y * 320 + x) * 4
    return tuple(frame[i:i + 3])


class TheSameFramesAsTheTestHost(unittest.TestCase):
    """On the virtual clock the page draws exactly what the test host draws."""

    # The fade, the slide-in, the logo split and the name reveal; Escape (which the show takes at
    # its first message) at the last.
    HOLDS = [10, 60, 150, 190]
    ESCAPE_AT = 190

    def test_frames_at_chosen_flips_equal_the_test_hosts(self):
        query = '?BREVANTIC_VIRTUAL_CLOCK=1&BREVANTIC_HOLD_AT=' + ','.join(map(str, self.HOLDS))
        page = Page(query)
        canvas = {}
        try:
            page.press('x')
            for flip in self.HOLDS:
                page.wait_for(lambda: page.js('return brevanticPage.held') == flip, 60,
                              'the hold at flip %d' % flip)
                canvas[flip] = page.canvas()
                if flip == self.ESCAPE_AT:
                    page.press(Keys.ESCAPE)
                # The keys reach the page's queue before it goes on, so they arrive at this flip.
                time.sleep(0.2)
                page.js('brevanticPage.resume()')
            page.wait_for(lambda: page.js('return brevanticPage.finished'), 60, 'the end')
            posted = page.js('return brevanticPage.posted')
            # The run's log, which a page has no folder for, is shown under the canvas.
            self.assertTrue(page.js('return !document.getElementById("run-log").hidden'))
            log = page.js('return document.getElementById("run-log").textContent')
            self.assertTrue(log.startswith('### Brevantic Intro Logfile ###\r\n'), log)
            self.assertIn(' - Soundmode : Sound is on.\r\n', log)
            self.assertEqual(page.js('return brevanticPage.finished.exitCode'), 0)
        finally:
            page.close()

        self.assertEqual(canvas[10], FADE_AT_10)
        self.assertIn(MESSAGES['WM_KEYDOWN'], [m['message'] for m in posted])
        folder = tempfile.mkdtemp()
        try:
            shutil.copy(os.path.join(SOURCE_DIR, 'kavrin.dat'), folder)
            inputs = ['%d:%d:%d:%d' % (m['flip'], m['message'], m['wParam'], m['lParam'])
                      for m in posted]
            subprocess.run([REFERENCE_FRAMES, folder, ','.join(map(str, self.HOLDS))] + inputs,
                           cwd=folder, check=True, timeout=300)
            for flip in self.HOLDS:
                with open(os.path.join(folder, 'flip_%d.rgba' % flip), 'rb') as file:
                    expected = file.read()
                self.assertEqual(len(canvas[flip]), len(expected), 'flip %d' % flip)
                differing = sum(1 for i in range(0, len(expected), 4)
                                if canvas[flip][i:i + 4] != expected[i:i + 4])
                self.assertEqual(differing, 0, 'pixels that differ at flip %d' % flip)
        finally:
            shutil.rmtree(folder)


if __name__ == '__main__':
    unittest.main(verbosity=2)
