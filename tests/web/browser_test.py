#!/usr/bin/python3
"""The intro in headless Chromium, served from 127.0.0.1 as plain static files.

  browser_test.py PAGE_DIR SOURCE_DIR REFERENCE_FRAMES [unittest arguments]

PAGE_DIR is the web build's page, SOURCE_DIR the repository (its artwork is what the canvas
must show), REFERENCE_FRAMES the program that draws the test host's frames for the same run.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.keys import Keys

from page_session import Page

PAGE_DIR, SOURCE_DIR, REFERENCE_FRAMES = map(os.path.abspath, sys.argv[1:4])
del sys.argv[1:4]

# The fade's tenth step at 24 bits: the whole screen in (3i + 1, 4i + 1, 7i - 1).
FADE_AT_10 = bytes([31, 41, 69, 255]) * (320 * 240)
MESSAGES = {'WM_KEYDOWN': 0x100}
GREEN = (0, 255, 0)
FADE_RAMP = {(3 * i + 1, 4 * i + 1, 7 * i - 1) for i in range(1, 21)}


def read_bmp(name):
    """A 24-bit bitmap of resources/ as rows of (r, g, b), top row first."""
    with open(os.path.join(SOURCE_DIR, 'resources', name), 'rb') as file:
        data = file.read()
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height = struct.unpack_from('<ii', data, 18)
    assert struct.unpack_from('<H', data, 28)[0] == 24, name
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        row = data[offset + y * stride: offset + y * stride + width * 3]
        rows.append([(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]) for x in range(width)])
    return rows[::-1] if height > 0 else rows


def colours(rows):
    return {pixel for row in rows for pixel in row if pixel != GREEN}


def pixel(frame, x, y):
    i = (y * 320 + x) * 4
    return tuple(frame[i:i + 3])


def shows_artwork(frame, rows, left, top):
    """Every opaque pixel of the artwork is on the canvas at (left, top)."""
    return all(pixel(frame, left + x, top + y) == colour
               for y, row in enumerate(rows) for x, colour in enumerate(row) if colour != GREEN)


def count_colours(frame, palette, top, bottom):
    return sum(1 for y in range(top, bottom) for x in range(320) if pixel(frame, x, y) in palette)


class TheShowInTheBrowser(unittest.TestCase):
    """The page on the real clock, as a visitor sees and hears it."""

    def test_opening_show_meter_music_and_log(self):
        page = Page(PAGE_DIR)
        try:
            status = page.js('return document.getElementById("status").textContent')
            self.assertIn('Brevantic Intro', status)
            self.assertIn('Escape ends it', status)
            self.assertEqual(page.js('return brevanticTestHooks.flips'), 0, 'runs before a gesture')

            page.press('x')
            started = time.monotonic()
            page.wait_for(lambda: pixel(page.canvas(), 0, 0) in FADE_RAMP, 30, 'the fade colour')

            logo, name = read_bmp('logo.bmp'), read_bmp('name.bmp')
            page.wait_for(lambda: (lambda frame: shows_artwork(frame, logo, 0, 2) and
                                   shows_artwork(frame, name, 30, 96))(page.canvas()),
                          60, 'the logo and the name in place')

            # Each scroller writes with its own glyphs: colours of one font that nothing else
            # of the show has.
            background = colours(read_bmp('background.bmp'))
            font1, font2 = colours(read_bmp('f12x17_01.bmp')), colours(read_bmp('f12x17_02.bmp'))
            others = background | colours(logo) | colours(name)
            only1, only2 = font1 - font2 - others, font2 - font1 - others
            page.wait_for(lambda: (lambda frame: count_colours(frame, only1, 120, 237) >= 20 and
                                   count_colours(frame, only2, 120, 237) >= 20)(page.canvas()),
                          90, "both scrollers' text")

            # The music: 30 seconds of it reach the AudioWorklet at 44100 Hz, never running dry.
            time.sleep(max(0, started + 31 - time.monotonic()))
            audio = page.js('return brevanticTestHooks.audio')
            self.assertEqual(audio['contextRate'], 44100)
            self.assertGreaterEqual(audio['played'], 30 * 44100, audio)
            self.assertEqual(audio['underruns'], 0, audio)
            self.assertGreater(audio['peak'], 0.05, audio)

            label = read_bmp('label_24.bmp')
            self.assertFalse(shows_artwork(page.canvas(), label, 179, 231))
            page.press(Keys.SPACE)
            page.wait_for(lambda: shows_artwork(page.canvas(), label, 179, 231), 10,
                          'the meter and its mode label')

            page.press(Keys.ESCAPE)
            page.wait_for(lambda: page.js('return brevanticPage.finished'), 10, 'the end')
            log = page.js('return document.getElementById("run-log").textContent')
            self.assertIn('### Brevantic Intro Logfile ###', log)
            self.assertIn(' - Videomode : 320x240x24bpp support.', log)
            self.assertIn(' - Soundmode : Sound is on.', log)
            self.assertRegex(log, r' - FPS \(frames per second\) : \d+')
            self.assertIn('### End of Logfile ###', log)
            self.assertTrue(page.js('return !document.getElementById("run-log").hidden'))
            self.assertEqual(page.js('return brevanticPage.finished.exitCode'), 0)
        finally:
            page.close()


class TheSameFramesAsTheTestHost(unittest.TestCase):
    """On the virtual clock the page draws exactly what the test host draws."""

    # The fade, the slide-in, the logo split, the name reveal, the calibration, the show; Space
    # at one show flip, Escape at the last.
    HOLDS = [10, 60, 150, 190, 220, 400, 460]
    SPACE_AT, ESCAPE_AT = 400, 460

    def test_frames_at_chosen_flips_equal_the_test_hosts(self):
        query = '?BREVANTIC_VIRTUAL_CLOCK=1&BREVANTIC_HOLD_AT=' + ','.join(map(str, self.HOLDS))
        page = Page(PAGE_DIR, query)
        canvas = {}
        try:
            page.press('x')
            for flip in self.HOLDS:
                page.wait_for(lambda: page.js('return brevanticTestHooks.held') == flip, 60,
                              'the hold at flip %d' % flip)
                canvas[flip] = page.canvas()
                if flip == self.SPACE_AT:
                    page.press(Keys.SPACE)
                if flip == self.ESCAPE_AT:
                    page.press(Keys.ESCAPE)
                # The keys reach the page's queue before it goes on, so they arrive at this flip.
                time.sleep(0.2)
                page.js('brevanticTestHooks.resume()')
            page.wait_for(lambda: page.js('return brevanticPage.finished'), 60, 'the end')
            posted = page.js('return brevanticTestHooks.posted')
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
