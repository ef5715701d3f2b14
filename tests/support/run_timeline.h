// Where the phases of a whole run fall in the sequence of flips, as the tests count them, and
// the test host's clock as the show reads it.
#pragma once

#include "host/test/test_host.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace test_support {

// Flips made by the opening sequence before the first calibration frame: the fade-up, the
// slide-in, the logo split and the name reveal: 20 + 80 + 80 + 14 at 24 bits, 1 + 80 + 80 + 14
// at 16.
inline int opening_flip_count(bool mode24) { return mode24 ? 194 : 175; }

// The test host's virtual clock: it starts at the settings' value, each reading moves it on a
// little, and each flip waits for the next vertical blank of a steady timeline.
class virtual_clock {
public:
  explicit virtual_clock(const platform::test_host_settings &settings)
      : start_(std::uint64_t(settings.clock_start) * 1000), now_(start_),
        period_(settings.microseconds_per_vblank), per_read_(settings.microseconds_per_clock_read) {
  }

  std::uint32_t read() {
    now_ += per_read_;
    return std::uint32_t(now_ / 1000);
  }
  void vertical_blank() { now_ = start_ + ((now_ - start_) / period_ + 1) * period_; }

private:
  std::uint64_t start_, now_, period_, per_read_;
};

// The show's timing on that clock, worked out from the rules: the frame-rate measurement (a
// window closes at the first frame read more than 1000 ms after it began), the calibration that
// ends with the first closed window, and the steps with their busy-wait and six flips. It assumes
// the opening made `opening_flip_count(mode24)` flips and nothing else read the clock.
class show_timing {
public:
  show_timing(const platform::test_host_settings &settings, bool mode24) : clock(settings) {
    for (int flip = 0; flip < opening_flip_count(mode24); ++flip)
      clock.vertical_blank();
  }

  // The calibration: its number of frames; rate and wait are then set.
  int calibrate() {
    frames_ = 0;
    window_start_ = clock.read();
    int frames = 0;
    bool closed = false;
    while (!closed) {
      closed = count_frame();
      flip();
      ++frames;
    }
    wait = rate / 30;
    return frames;
  }

  // One show step: the wait, then six frames.
  void step() {
    std::uint32_t deadline = clock.read() + std::uint32_t(wait);
    while (std::int32_t(clock.read()) < std::int32_t(deadline)) {
    }
    for (int frame = 0; frame < 6; ++frame) {
      count_frame();
      show_frame_rates.push_back(rate);
      flip();
    }
  }

  virtual_clock clock;
  int rate = 0;
  int wait = 0;
  // Flips counted from the first calibration frame (1-based) that fail: they wait for no blank.
  std::vector<int> failing_flips;
  // The rate each show frame's meter shows, from the first show frame on.
  std::vector<int> show_frame_rates;

private:
  void flip() {
    ++flips_;
    if (std::find(failing_flips.begin(), failing_flips.end(), flips_) == failing_flips.end())
      clock.vertical_blank();
  }

  bool count_frame() {
    ++frames_;
    std::int64_t elapsed = std::int32_t(clock.read() - window_start_);
    if (elapsed <= 1000)
      return false;
    rate = int(frames_ * 1000 / elapsed);
    window_start_ = clock.read();
    frames_ = 0;
    return true;
  }

  int flips_ = 0;
  std::int64_t frames_ = 0;
  std::uint32_t window_start_ = 0;
};

} // namespace test_support
