// The browser host's settings, and the arithmetic of its pacing and its sound queue: everything
// of it that does not need a browser.
#pragma once

#include "host/sdl/sdl_settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What the page's URL may set (as BREVANTIC_ variables) beyond the display's settings.
struct web_host_settings {
  sdl_host_settings display;      // refresh, depths and 16-bit layout, as on the desktop
  bool virtual_clock = false;     // BREVANTIC_VIRTUAL_CLOCK=1: the test host's clock
  std::vector<int> hold_at_flips; // BREVANTIC_HOLD_AT=120,480: the page waits after these
};

// Reads the settings through `lookup`; complaints as for the desktop's settings.
web_host_settings read_web_host_settings(const environment_lookup &lookup, std::string &complaints);

// How much sound to mix now: the frames that bring a queue of `queued` frames up to `target`,
// in whole blocks of `block` frames; 0 when the queue is full enough.
int audio_frames_to_mix(int queued, int target, int block);

// The index of the emulated display's first vertical blank at or after `at_ms`, on a timeline of
// `refresh_hz` blanks a second that began at `origin_ms` (blank 0).
std::int64_t blank_index_at_or_after(double origin_ms, double at_ms, int refresh_hz);
double blank_time(double origin_ms, std::int64_t index, int refresh_hz);

} // namespace platform
