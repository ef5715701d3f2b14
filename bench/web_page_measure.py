#!/usr/bin/python3
"""The web page's size, time to its first frame, frame pacing and sound, in each browser engine,
against a bare canvas page (bench/bare_canvas.html) in the same browser, alternating:

  bench/web_page_measure.py build-web/page [ENGINE...] [--rounds N] [--seconds S] [--window WxH]
                            [--query BREVANTIC_SCALING=sharp]

ENGINE is chromium, firefox or webkit (all three when none is named). Each round measures the
bare page for S seconds, then the intro's show for S seconds; the pace ratio is the intro's median
(and 99th percentile) frame interval over the bare page's of the same round.
"""
import argparse
import gzip
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'web'))
from page_session import ENGINES, SHOWN_SCREEN, Page  # noqa: E402

# A 1280×1000 window by default: the canvas at 3×, as on a common desktop screen.
# The intro's show begins after the opening and the calibration, about 4.7 s after the start.
SHOW_BEGINS_S = 6

INTERVALS = '''var t = brevanticTestHooks.shownAt.filter(function (at) { return at >= %f; }), d = [];
  for (var i = 1; i < t.length; i++) d.push(t[i] - t[i - 1]);
  d.sort(function (a, b) { return a - b; });
  return d;'''


def summary(intervals):
    count = len(intervals)
    return {'frames': count + 1, 'median': intervals[count // 2],
            'p99': intervals[int(count * 0.99)], 'max': intervals[-1],
            'mean': sum(intervals) / count}


def measure(page, seconds, since_s):
    """The frame intervals the page shows from `since_s` after its start, for `seconds`."""
    page.wait_for(lambda: page.js('return brevanticTestHooks.startedAt'), 30, 'the start')
    started = page.js('return brevanticTestHooks.startedAt')
    page.wait_for(lambda: page.js('return performance.now()') > started + since_s * 1000,
                  since_s + 30, 'the show')
    since = page.js('return performance.now()')
    time.sleep(seconds)
    return summary(page.js(INTERVALS % since))


def bare_round(engine, seconds, window):
    folder = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(HERE, 'bare_canvas.html'), folder)
        page = Page(folder, engine=engine, path='bare_canvas.html', window=window)
        try:
            return measure(page, seconds, 1)
        finally:
            page.close()
    finally:
        shutil.rmtree(folder)


def intro_round(page_dir, engine, seconds, window, query):
    page = Page(page_dir, query, engine=engine, window=window)
    try:
        page.wait_for(lambda: page.js('return brevanticTestHooks.readyAt'), 30, 'the page ready')
        ready = page.js('return brevanticTestHooks.readyAt')
        page.press('x')
        page.wait_for(lambda: page.js('return brevanticTestHooks.shownAt.length > 0'), 30,
                      'the first frame')
        first = page.js('return brevanticTestHooks.shownAt[0] - brevanticTestHooks.startedAt')
        result = measure(page, seconds, SHOW_BEGINS_S)
        result.update(ready_ms=ready, first_frame_ms=first,
                      scale=page.js('return %s.getBoundingClientRect().width * '
                                    'devicePixelRatio / 320' % SHOWN_SCREEN),
                      audio=page.js('return brevanticTestHooks.audio'))
        return result
    finally:
        page.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('page_dir')
    parser.add_argument('engines', nargs='*', default=list(ENGINES))
    parser.add_argument('--rounds', type=int, default=2)
    parser.add_argument('--seconds', type=float, default=20)
    parser.add_argument('--window', default='1280x1000')
    parser.add_argument('--query', default='')
    args = parser.parse_args()
    page_dir = os.path.abspath(args.page_dir)
    window = tuple(int(side) for side in args.window.split('x'))
    for name in sorted(os.listdir(page_dir)):
        with open(os.path.join(page_dir, name), 'rb') as file:
            data = file.read()
        print('%-20s %9d bytes, %9d gzipped' % (name, len(data), len(gzip.compress(data, 9))))
    for engine in args.engines:
        medians, p99s = [], []
        for round_number in range(1, args.rounds + 1):
            bare = bare_round(engine, args.seconds, window)
            intro = intro_round(page_dir, engine, args.seconds, window,
                                '?' + args.query if args.query else '')
            medians.append(intro['median'] / bare['median'])
            p99s.append(intro['p99'] / bare['p99'])
            print('%s round %d: bare page median %.2f ms, p99 %.2f ms (%d frames); intro median '
                  '%.2f ms, p99 %.2f ms, max %.1f ms (%d frames, %.2f× scale); ratios %.3f, %.3f'
                  % (engine, round_number, bare['median'], bare['p99'], bare['frames'],
                     intro['median'], intro['p99'], intro['max'], intro['frames'], intro['scale'],
                     medians[-1], p99s[-1]))
            print('  ready %.0f ms after navigation, first frame %.0f ms after the key; sound %s'
                  % (intro['ready_ms'], intro['first_frame_ms'], intro['audio']))
        print('%s: median ratio %.3f (worst %.3f), p99 ratio %.3f (worst %.3f)'
              % (engine, sorted(medians)[len(medians) // 2], max(medians),
                 sorted(p99s)[len(p99s) // 2], max(p99s)))


if __name__ == '__main__':
    main()
