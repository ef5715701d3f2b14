// The browser host's settings, and the arithmetic of its pacing and its sound queue: everything
// of it that does not need a browser.
#pragma once

#include "host/display_settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What the page's URL may set (as BREVANTIC_ variables): the display's settings and how its
// picture meets the page, as on the desktop, and two for the tests.
struct web_host_settings : screen_settings {
  bool virtual_clock = false;     // BREVANTIC_VIRTUAL_CLOCK=1: the virtual host's clock
  std::vector<int> hold_at_flips; // BREVANTIC_HOLD_AT=120,480: the page waits after these
};

// Reads the settings through `lookup`; complaints as for the desktop's settings. The desktop's
// own (BREVANTIC_WINDOWED, BREVANTIC_FRAME_STATS) mean nothing in a page and are not read.
web_host_settings read_web_host_settings(const environment_lookup &lookup, std::string &complaints);

// How much sound to mix now: the frames that bring a queue of `queued` frames up to `target`,
// in whole blocks of `block` frames; 0 when the queue is full enough.
int audio_frames_to_mix(int queued, int target, int block);

// The page's clock (milliseconds, fractional) as whole nanoseconds after `origin_ms`, rounded up
// so that a blank at or after the moment stays at or after it; 0 before the origin.
std::int64_t nanoseconds_since(double origin_ms, double at_ms);

} // namespace platform
