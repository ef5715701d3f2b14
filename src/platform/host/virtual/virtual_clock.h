// The virtual host's clock, which the web page also runs on for its tests: it starts at a
// chosen millisecond, each reading moves it on a little, and a vertical blank waits for the next
// blank of a steady timeline that started with it. Nothing real passes.
#pragma once

#include "host/vertical_blanks.h"

#include <cstdint>

namespace platform {

// How far a reading moves the clock unless a test says otherwise: the cost of a real reading,
// enough that a loop reading the clock always ends.
constexpr std::uint32_t default_microseconds_per_clock_read = 50;

class virtual_clock {
public:
  virtual_clock(std::uint32_t start_ms, std::uint32_t microseconds_per_vblank,
                std::uint32_t microseconds_per_read = default_microseconds_per_clock_read);

  // timeGetTime's value: moves the clock on, then reads it in whole milliseconds.
  std::uint32_t read();
  // Moves the clock to the next vertical blank.
  void wait_vertical_blank();
  // Microseconds since the clock started, and the reading's own value in milliseconds, without
  // moving it.
  std::uint64_t since_start() const { return now_ - start_; }
  std::uint32_t milliseconds_now() const { return std::uint32_t(now_ / 1000); }

private:
  std::uint64_t start_;
  std::uint64_t now_;
  blank_timeline blanks_;
  std::uint32_t per_read_;
};

} // namespace platform
