#!/usr/bin/python3
"""The intro in a browser of each engine, served from 127.0.0.1 as plain static files.

  browser_test.py ENGINE PAGE_DIR SOURCE_DIR REFERENCE_FRAMES [unittest arguments]

ENGINE is chromium, firefox or webkit (page_session.py), PAGE_DIR the web build's page,
SOURCE_DIR the repository (its artwork is what the canvas must show), REFERENCE_FRAMES the
program that draws the test host's frames for the same run.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from page_session import ESCAPE, PHONE, SHOWN_SCREEN, SPACE, Page

ENGINE = sys.argv[1]
PAGE_DIR, SOURCE_DIR, REFERENCE_FRAMES = map(os.path.abspath, sys.argv[2:5])
del sys.argv[1:5]

# The fade's tenth step at 24 bits: the whole screen in (3i + 1, 4i + 1, 7i - 1).
FADE_AT_10 = bytes([31, 41, 69, 255]) * (320 * 240)
WM_KEYDOWN, WM_LBUTTONDOWN = 0x100, 0x201
GREEN = (0, 255, 0)
FADE_RAMP = {(3 * i + 1, 4 * i + 1, 7 * i - 1) for i in range(1, 21)}
# The flip after the calibration: the show, which reads its messages, has begun.
SHOW_BEGUN_FLIP = 230
# The element the page has made full screen, if any.
FULL_SCREEN_ID = 'return document.fullscreenElement && document.fullscreenElement.id'
# The page's sound and the sound server's: 16-bit stereo at 44100 Hz.
RATE = 44100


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


def heard_span(samples):
    """The first and the last stereo frame of `samples` that is not silence, or None."""
    nonzero = [i for i in range(0, len(samples), 2) if samples[i] or samples[i + 1]]
    return (nonzero[0] // 2, nonzero[-1] // 2) if nonzero else None


def longest_silence(samples, first, last):
    """The longest run of silent stereo frames between frames `first` and `last`: its length
    and its first frame."""
    longest = run = at = 0
    for frame in range(first, last + 1):
        if samples[frame * 2] or samples[frame * 2 + 1]:
            run = 0
        else:
            run += 1
            if run > longest:
                longest, at = run, frame - run + 1
    return longest, at


def sharp_taps(target, source, block):
    """For each of `target` pixels: the two of `source` pixels it blends and the second's
    weight, when each source pixel is first a block of `block`, then filtered linearly down."""
    enlarged = source * block
    taps = []
    for i in range(target):
        centre = min(max((i + 0.5) * enlarged / target - 0.5, 0), enlarged - 1)
        left = math.floor(centre)
        taps.append((left // block, min(left + 1, enlarged - 1) // block, centre - left))
    return taps


def plain_taps(target, source):
    """Plain linear filtering of `source` pixels up to `target`."""
    return sharp_taps(target, source, 1)


def nearest_taps(target, source):
    return [(i * source // target, i * source // target, 0.0) for i in range(target)]


def psnr(shot, width, height, frame, columns, rows):
    """The PSNR of `shot` (width×height, bytes R, G, B) against the 320×240 canvas `frame`
    scaled by the taps, over every third row."""
    error = count = 0
    for y in range(0, height, 3):
        top, bottom, down = rows[y]
        for x in range(width):
            left, right, across = columns[x]
            for channel in range(3):
                def at(source_x, source_y):
                    return frame[(source_y * 320 + source_x) * 4 + channel]
                upper = at(left, top) * (1 - across) + at(right, top) * across
                lower = at(left, bottom) * (1 - across) + at(right, bottom) * across
                difference = shot[(y * width + x) * 3 + channel] - (upper * (1 - down) +
                                                                    lower * down)
                error += difference * difference
        count += width * 3
    return 10 * math.log10(255 * 255 / max(error / count, 1e-9))


def screenshot_part(png, x, y, width, height):
    """A part of a PNG screenshot as bytes R, G, B, through ffmpeg."""
    return subprocess.run(['ffmpeg', '-loglevel', 'error', '-i', '-', '-vf',
                           'crop=%d:%d:%d:%d' % (width, height, x, y), '-f', 'rawvideo',
                           '-pix_fmt', 'rgb24', '-'],
                          input=png, capture_output=True, check=True, timeout=60).stdout


def sound_line(log):
    return [line for line in log.splitlines() if 'Soundmode' in line]


class PageTest(unittest.TestCase):
    def open(self, query='', **options):
        page = Page(PAGE_DIR, query, engine=ENGINE, **options)
        self.addCleanup(page.close)
        return page

    def assert_still_before_the_gesture(self, page):
        """The end of the opening, still, with the words to start it, and nothing running."""
        page.wait_for(lambda: page.js('return brevanticTestHooks.readyAt'), 30, 'the page ready')
        frame = page.canvas()
        self.assertTrue(shows_artwork(frame, read_bmp('logo.bmp'), 0, 2), 'the logo')
        self.assertTrue(shows_artwork(frame, read_bmp('name.bmp'), 30, 96), 'the name')
        background = read_bmp('background.bmp')
        self.assertEqual(pixel(frame, 200, 200), background[200][200])
        self.assertTrue(page.js('return !document.getElementById("start-prompt").hidden'))
        self.assertEqual(page.js('return brevanticTestHooks.flips'), 0, 'runs before a gesture')

    def wait_for_end(self, page):
        page.wait_for(lambda: page.js('return brevanticPage.finished'), 30, 'the end')
        self.assertTrue(page.js('return !document.getElementById("run-log").hidden'))
        self.assertEqual(page.js('return brevanticPage.finished.exitCode'), 0)
        log = page.js('return document.getElementById("run-log").textContent')
        self.assertTrue(log.startswith('### Brevantic Intro Logfile ###\r\n'), log)
        self.assertIn('### End of Logfile ###', log)
        return log


class TheShowInTheBrowser(PageTest):
    """The page on the real clock, as a visitor sees and hears it, its sound through a sound
    server."""

    def test_opening_show_meter_music_and_log(self):
        page = self.open()
        status = page.js('return document.getElementById("status").textContent')
        self.assertIn('Brevantic Intro', status)
        self.assertIn('Escape ends it', status)
        self.assert_still_before_the_gesture(page)

        page.sound_server.record()
        page.press('x')
        started = time.monotonic()
        page.wait_for(lambda: pixel(page.canvas(), 0, 0) in FADE_RAMP, 30, 'the fade colour')
        self.assertTrue(page.js('return document.getElementById("start-prompt").hidden'))
        first = page.wait_for(lambda: page.js('var a = brevanticTestHooks.audio; '
                                              'return a.played > 0 && a.played;'), 10, 'the sound')
        first_at = time.monotonic()

        logo, name = read_bmp('logo.bmp'), read_bmp('name.bmp')
        page.wait_for(lambda: (lambda frame: shows_artwork(frame, logo, 0, 2) and
                               shows_artwork(frame, name, 30, 96))(page.canvas()),
                      60, 'the logo and the name in place')

        # Each scroller writes with its own glyphs: colours of one font that nothing else of the
        # show has.
        background = colours(read_bmp('background.bmp'))
        font1, font2 = colours(read_bmp('f12x17_01.bmp')), colours(read_bmp('f12x17_02.bmp'))
        others = background | colours(logo) | colours(name)
        only1, only2 = font1 - font2 - others, font2 - font1 - others
        page.wait_for(lambda: (lambda frame: count_colours(frame, only1, 120, 237) >= 20 and
                               count_colours(frame, only2, 120, 237) >= 20)(page.canvas()),
                      90, "both scrollers' text")

        # The music: played at 44100 Hz into the sound server from its start (which a browser may
        # take a second or two to reach) until 31 s after the key, at the pace of the wall clock,
        # never running dry.
        streams = page.sound_server.streams()
        self.assertGreaterEqual(len(streams), 1, 'nothing plays into the sound server')
        time.sleep(max(0, started + 31 - time.monotonic()))
        audio = page.js('return brevanticTestHooks.audio')
        seconds = time.monotonic() - first_at
        self.assertEqual(audio['contextRate'], 44100)
        self.assertGreaterEqual(seconds, 25)
        self.assertGreaterEqual(audio['played'] - first, 0.97 * seconds * 44100, audio)
        self.assertEqual(audio['underruns'], 0, audio)
        self.assertGreater(audio['peak'], 0.05, audio)

        label = read_bmp('label_24.bmp')
        self.assertFalse(shows_artwork(page.canvas(), label, 179, 231))
        page.press(SPACE)
        page.wait_for(lambda: shows_artwork(page.canvas(), label, 179, 231), 10,
                      'the meter and its mode label')

        # A left click ends it.
        page.click()
        clicked_at = time.monotonic()
        log = self.wait_for_end(page)
        self.assert_music_heard(page.sound_server.recorded(), clicked_at - first_at)
        self.assertIn(' - Videomode : 320x240x24bpp support.', log)
        self.assertIn(' - Soundmode : Sound is on.', log)
        self.assertRegex(log, r' - FPS \(frames per second\) : \d+')
        self.assertIn(WM_LBUTTONDOWN, [m['message'] for m in page.js(
            'return brevanticTestHooks.posted')])


    def assert_music_heard(self, samples, sounding_seconds):
        """What reached the sound server, read back from its null sink's monitor: music, not
        silence, from the first sound the page reported until the end was asked for. Its longest
        silence is shown, not judged: on a loaded machine the browser's own sound threads, which
        no page can hurry, leave gaps at the server (the page's own are its underruns)."""
        span = heard_span(samples)
        self.assertIsNotNone(span, 'only silence reached the sound server')
        first, last = span
        heard = (last - first) / RATE
        gap, gap_at = longest_silence(samples, first, last)
        peak = max(abs(min(samples)), abs(max(samples))) / 32768
        print('heard from the sound server: %.2f s of music for %.2f s from its first sound to '
              'the click that ends it, its peak %.2f, its longest silence %.3f s at %.2f s'
              % (heard, sounding_seconds, peak, gap / RATE, (gap_at - first) / RATE))
        self.assertGreater(peak, 0.05, 'as loud as the music')
        self.assertGreaterEqual(heard, 0.97 * sounding_seconds, 'the music cut short')


class WithoutASoundServer(PageTest):
    """With no sound server the log says whether the page's sound ran. Firefox then has no
    output: its context never runs, and the log says "Sound is off.". Chromium (its own stand-in
    stream when neither PulseAudio nor ALSA gives it a device) and WebKitGTK (GStreamer's
    automatic sink falls back to one that plays into nothing) make up an output that runs at the
    clock's pace, which a page cannot tell from a device: there the sound runs, and the log says
    so."""

    # Whether each engine's sound output runs with no sound server.
    OUTPUT_WITHOUT_A_SERVER = {'chromium': True, 'firefox': False, 'webkit': True}

    def test_the_log_says_whether_sound_played(self):
        page = self.open(sound='none')
        page.wait_for(lambda: page.js('return brevanticTestHooks.readyAt'), 30, 'the page ready')
        page.press('x')
        page.wait_for(lambda: page.js('return brevanticTestHooks.flips') >= SHOW_BEGUN_FLIP, 60,
                      'the show')
        page.press(ESCAPE)
        log = self.wait_for_end(page)
        audio = page.js('return brevanticTestHooks.audio')
        runs = self.OUTPUT_WITHOUT_A_SERVER[ENGINE]
        self.assertEqual(sound_line(log),
                         [' - Soundmode : Sound is %s.' % ('on' if runs else 'off')], audio)
        self.assertEqual(audio['started'] and audio['played'] > 0, runs, audio)


class OnAPhone(PageTest):
    """A phone's screen and touch: a tap starts the intro with its sound and a later one ends
    it; a touch taken back starts nothing; the canvas the largest whole multiple of device
    pixels that fits either way up.
    Chromium emulates the phone; WebKit's driver turns touch into a mouse, so there the page's
    touch handling is given pointer events of a finger from the page itself, after a click that
    starts it."""

    def assert_sharp_and_inside(self, page):
        left, top, width, height, ratio, view_width, view_height = page.js(
            '''var box = document.getElementById('screen').getBoundingClientRect();
               return [box.left, box.top, box.width, box.height, devicePixelRatio, innerWidth,
                       innerHeight];''')
        for value in (left * ratio, top * ratio):
            self.assertAlmostEqual(value, round(value), delta=0.1, msg='on a whole device pixel')
        scale = width * ratio / 320
        self.assertAlmostEqual(scale, round(scale), delta=0.01)
        self.assertAlmostEqual(height * ratio, 240 * round(scale), delta=0.1)
        self.assertGreaterEqual(round(scale), 1)
        self.assertLessEqual(left + width, view_width + 0.01)
        self.assertLessEqual(top + height, view_height + 0.01)
        return round(scale)

    def largest_fit(self, page):
        """The largest whole multiple of 320×240 that the screen's area holds in device
        pixels."""
        width, height = page.js('''var area = document.getElementById('screen-area');
                                   return [area.clientWidth * devicePixelRatio,
                                           area.clientHeight * devicePixelRatio];''')
        return min(int(width + 0.01) // 320, int(height + 0.01) // 240)

    def finger(self, page, kinds):
        page.js('''var area = document.getElementById('screen-area'),
                       box = document.getElementById('screen').getBoundingClientRect();
                   %s.forEach(function (type) {
                     area.dispatchEvent(new PointerEvent(type, {
                       pointerType: 'touch', isPrimary: true, pointerId: 7, button: 0,
                       clientX: box.left + box.width / 2, clientY: box.top + box.height / 2,
                       bubbles: true, cancelable: true}));
                   });''' % kinds)

    def test_tap_to_start_and_end(self):
        phone = ENGINE == 'chromium'
        page = self.open(phone=phone)
        self.assert_still_before_the_gesture(page)
        # A touch the browser takes back (to scroll or zoom, say) is no tap: it starts nothing.
        self.finger(page, "['pointerdown', 'pointercancel']")
        time.sleep(0.3)
        self.assertEqual(page.js('return brevanticTestHooks.startedAt'), 0,
                         'a cancelled touch started the intro')
        self.assertTrue(page.js('return !document.getElementById("start-prompt").hidden'))
        if phone:
            self.assertEqual(page.js('return document.getElementById("start-prompt")'
                                     '.textContent'), 'Tap to start')
            # A double tap on the page's text starts nothing. Whether it zooms cannot be seen
            # here: no engine driven here zooms on a double tap, not even a page laid out wider
            # than the phone without touch-action (Chromium zooms on one only on ChromeOS).
            page.js('window.scrollTo(0, 0)')
            status = page.js('var box = document.getElementById("status")'
                             '.getBoundingClientRect(); return [box.left, box.top];')
            page.browser.actions([{'type': 'pointer', 'id': 'finger',
                                   'parameters': {'pointerType': 'touch'}, 'actions': [
                                       {'type': 'pointerMove', 'x': int(status[0]) + 40,
                                        'y': int(status[1]) + 8, 'origin': 'viewport'},
                                       {'type': 'pointerDown', 'button': 0},
                                       {'type': 'pointerUp', 'button': 0},
                                       {'type': 'pause', 'duration': 60},
                                       {'type': 'pointerDown', 'button': 0},
                                       {'type': 'pointerUp', 'button': 0}]}])
            time.sleep(0.5)
            self.assertEqual(page.js('return brevanticTestHooks.startedAt'), 0)
            self.assertEqual(self.assert_sharp_and_inside(page), 3)
            page.tap()
        else:
            page.click()
        page.wait_for(lambda: page.js('return brevanticTestHooks.flips') > 0, 30, 'the start')
        self.assertTrue(page.js('return document.getElementById("start-prompt").hidden'))
        if phone:
            self.assertEqual(page.js(FULL_SCREEN_ID), 'screen-area')

        if phone:
            # Turned on its side, then upright again.
            page.set_viewport(PHONE['height'], PHONE['width'])
            page.wait_for(lambda: page.js('return innerWidth') == PHONE['height'], 10, 'turned')
            time.sleep(0.3)
            # The largest whole multiple that fits the screen's area beside the status line:
            # 4 for this phone (2532×1170 device pixels, less the line).
            self.assertEqual(self.assert_sharp_and_inside(page), self.largest_fit(page))
            page.set_viewport(PHONE['width'], PHONE['height'])
            page.wait_for(lambda: page.js('return innerWidth') == PHONE['width'], 10, 'upright')
            time.sleep(0.3)
            self.assertEqual(self.assert_sharp_and_inside(page), 3)

        page.wait_for(lambda: page.js('return brevanticTestHooks.flips') >= SHOW_BEGUN_FLIP, 60,
                      'the show')
        if phone:
            page.tap()
        else:
            self.finger(page, "['pointerdown', 'pointerup']")
        log = self.wait_for_end(page)
        self.assertEqual(sound_line(log), [' - Soundmode : Sound is on.'])
        audio = page.js('return brevanticTestHooks.audio')
        self.assertTrue(audio['started'] and audio['played'] > 0, audio)
        posted = page.js('return brevanticTestHooks.posted')
        self.assertEqual([m['message'] for m in posted][:1], [WM_LBUTTONDOWN], posted)


class SharpScaling(PageTest):
    """BREVANTIC_SCALING=sharp: the largest picture of the display's shape that the page's area
    holds, on whole device pixels, centred on black; each display pixel a whole block that the
    browser filters down, so that what the screen shows is the sharp enlargement of the canvas
    and neither a plain linear nor a nearest one."""

    QUERY = '?BREVANTIC_SCALING=sharp&BREVANTIC_VIRTUAL_CLOCK=1&BREVANTIC_HOLD_AT=400'

    def place(self, page):
        """Where the page shows the picture, in device pixels, and the block it enlarges by."""
        id, left, top, width, height, backing, area_width, area_height = page.js(
            '''var shown = %s, box = shown.getBoundingClientRect(), ratio = devicePixelRatio,
                   area = document.getElementById('screen-area');
               return [shown.id, box.left * ratio, box.top * ratio, box.width * ratio,
                       box.height * ratio, shown.width, area.clientWidth * ratio,
                       area.clientHeight * ratio];''' % SHOWN_SCREEN)
        self.assertEqual(id, 'sharp-screen')
        for value in (left, top, width, height):
            self.assertAlmostEqual(value, round(value), delta=0.1, msg='on whole device pixels')
        area_width, area_height = round(area_width), round(area_height)
        expected_height = min(area_height, area_width * 3 // 4)
        expected_width = min(area_width, (expected_height * 4 + 1) // 3)
        self.assertEqual((round(left), round(top), round(width), round(height)),
                         ((area_width - expected_width) // 2, (area_height - expected_height) // 2,
                          expected_width, expected_height))
        block = max(-(-expected_width // 320), -(-expected_height // 240))
        self.assertEqual(backing, 320 * block)
        return round(left), round(top), round(width), round(height), block

    def assert_sharp_on_screen(self, page):
        """At a held flip: the screen shows the canvas enlarged sharp."""
        left, top, width, height, block = self.place(page)
        frame = page.canvas()
        shot = screenshot_part(page.screenshot(), left, top, width, height)
        sharp = psnr(shot, width, height, frame, sharp_taps(width, 320, block),
                     sharp_taps(height, 240, block))
        plain = psnr(shot, width, height, frame, plain_taps(width, 320), plain_taps(height, 240))
        nearest = psnr(shot, width, height, frame, nearest_taps(width, 320),
                       nearest_taps(height, 240))
        figures = 'sharp %.1f dB, plain linear %.1f dB, nearest %.1f dB' % (sharp, plain, nearest)
        print('%s at %dx%d: %s' % (ENGINE, width, height, figures))
        self.assertGreaterEqual(sharp, 30, figures)
        self.assertGreater(sharp, max(plain, nearest) + 3, figures)
        return width, height

    def test_the_largest_picture_filtered_sharp(self):
        page = self.open(self.QUERY, window=(1280, 1000))
        page.wait_for(lambda: page.js('return brevanticTestHooks.readyAt'), 30, 'the page ready')
        page.click()
        page.wait_for(lambda: page.js('return brevanticTestHooks.held') == 400, 60, 'flip 400')
        # A mouse's click starts the intro where it is: the page stays as it was.
        self.assertIsNone(page.js('return document.fullscreenElement'))
        self.assert_sharp_on_screen(page)
        page.js('brevanticTestHooks.resume()')
        page.press(ESCAPE)
        self.wait_for_end(page)


class SharpOnAPhone(SharpScaling):
    """On a phone, the tap that starts the intro asks for full screen; on its side the sharp
    picture then fills the screen's height (Chromium's emulated phone)."""

    def test_the_largest_picture_filtered_sharp(self):
        page = self.open(self.QUERY, phone=True)
        page.wait_for(lambda: page.js('return brevanticTestHooks.readyAt'), 30, 'the page ready')
        page.tap()
        page.wait_for(lambda: page.js('return brevanticTestHooks.flips') > 0, 30, 'the start')
        self.assertEqual(page.js(FULL_SCREEN_ID), 'screen-area')
        page.set_viewport(PHONE['height'], PHONE['width'])
        page.wait_for(lambda: page.js('return brevanticTestHooks.held') == 400, 60, 'flip 400')
        page.wait_for(lambda: page.js('return innerWidth') == PHONE['height'], 10, 'turned')
        time.sleep(0.3)
        screen_height = PHONE['width'] * PHONE['pixelRatio']
        self.assertEqual(self.assert_sharp_on_screen(page), (screen_height * 4 // 3, screen_height))
        page.js('brevanticTestHooks.resume()')
        page.tap()
        self.wait_for_end(page)


def table_of_places():
    """tests/fixtures/picture_places.txt, which the C++ placement's test reads too: (line, sharp,
    output width, output height, expected x, y, width, height, block, filtered) for each case."""
    cases = []
    with open(os.path.join(SOURCE_DIR, 'tests', 'fixtures', 'picture_places.txt')) as file:
        for line in file:
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            mode, output, *numbers = line.split()
            width, height = map(int, output.split('x'))
            x, y, shown_width, shown_height, block, filtered = map(int, numbers)
            cases.append((line, mode == 'sharp', width, height,
                          {'x': x, 'y': y, 'width': shown_width, 'height': shown_height,
                           'block': block, 'filtered': bool(filtered)}))
    return cases


class ThePagesPlaceOfThePicture(PageTest):
    """The page places the picture through the web build's export of the C++ placement: the same
    place for each case of the table the C++ test runs."""

    def test_each_case_of_the_table(self):
        page = self.open()
        page.wait_for(lambda: page.js('return brevanticTestHooks.readyAt'), 30, 'the page ready')
        cases = table_of_places()
        self.assertGreaterEqual(len(cases), 10)
        for line, sharp, width, height, expected in cases:
            got = page.js('return brevanticPage.placePicture(%s, %d, %d, 320, 240)' %
                          ('true' if sharp else 'false', width, height))
            self.assertEqual(got, expected, line)


class TheSameFramesAsTheTestHost(PageTest):
    """On the virtual clock the page draws exactly what the test host draws."""

    # The fade, the slide-in, the logo split, the name reveal, the calibration, the show; Space
    # at one show flip, Escape at the last.
    HOLDS = [10, 60, 150, 190, 220, 400, 460]
    SPACE_AT, ESCAPE_AT = 400, 460

    def test_frames_at_chosen_flips_equal_the_test_hosts(self):
        query = '?BREVANTIC_VIRTUAL_CLOCK=1&BREVANTIC_HOLD_AT=' + ','.join(map(str, self.HOLDS))
        page = self.open(query)
        canvas = {}
        page.wait_for(lambda: page.js('return brevanticTestHooks.readyAt'), 30, 'the page ready')
        page.press('x')
        for flip in self.HOLDS:
            page.wait_for(lambda: page.js('return brevanticTestHooks.held') == flip, 60,
                          'the hold at flip %d' % flip)
            canvas[flip] = page.canvas()
            if flip == self.SPACE_AT:
                page.press(SPACE)
            if flip == self.ESCAPE_AT:
                page.press(ESCAPE)
            # The keys reach the page's queue before it goes on, so they arrive at this flip.
            time.sleep(0.2)
            page.js('brevanticTestHooks.resume()')
        # The run's log, which a page has no folder for, is shown under the canvas.
        log = self.wait_for_end(page)
        self.assertIn(' - Soundmode : Sound is on.\r\n', log)
        posted = page.js('return brevanticTestHooks.posted')

        self.assertEqual(canvas[10], FADE_AT_10)
        self.assertIn(WM_KEYDOWN, [m['message'] for m in posted])
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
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


if __name__ == '__main__':
    unittest.main(verbosity=2)
