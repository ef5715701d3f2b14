#!/usr/bin/python3
# The web page's size, time to the first frame, frame pacing and sound over 30 s in headless
# Chromium:  bench/web_page_measure.py build-web/page
import gzip
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
from page_session import Page

page_dir = os.path.abspath(sys.argv[1])
for name in sorted(os.listdir(page_dir)):
    data = open(os.path.join(page_dir, name), 'rb').read()
    print('%-20s %9d bytes, %9d gzipped' % (name, len(data), len(gzip.compress(data, 9))))
p = Page(page_dir)
try:
    p.wait_for(lambda: p.js('return brevanticTestHooks.readyAt'), 30)
    ready = p.js('return brevanticTestHooks.readyAt')
    p.press('x')
    p.wait_for(lambda: p.js('return brevanticTestHooks.shownAt.length > 0'), 30)
    first = p.js('return brevanticTestHooks.shownAt[0] - brevanticTestHooks.startedAt')
    time.sleep(30)
    r = p.js('''var t = brevanticTestHooks.shownAt, d = [];
      for (var i = 1; i < t.length; i++) d.push(t[i] - t[i - 1]);
      d.sort(function (a, b) { return a - b; });
      var sum = d.reduce(function (a, b) { return a + b; }, 0);
      return {frames: d.length + 1, mean: sum / d.length, median: d[d.length >> 1],
              p1: d[Math.floor(d.length * 0.01)], p99: d[Math.floor(d.length * 0.99)],
              max: d[d.length - 1], over25ms: d.filter(function (x) { return x > 25; }).length,
              flips: brevanticTestHooks.flips, audio: brevanticTestHooks.audio};''')
    print('page ready (script, wasm, kavrin.dat) %.0f ms after navigation' % ready)
    print('first frame %.1f ms after the starting key' % first)
    print(r)
finally:
    p.close()
