// The emulated display's vertical blanks on a steady timeline from an origin: when blank n falls
// and which blank a moment belongs to, for every host and tool that paces or records flips.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// `blanks` blanks fall in every `span` units of a clock: blank n at n × span / blanks units after
// the origin, rounded up to a whole unit, so the timeline never drifts.
struct blank_timeline {
  std::int64_t span = 1'000'000'000;
  std::int64_t blanks = 60;

  // When blank `index` falls, in units after the origin.
  std::int64_t time_of(std::int64_t index) const;
  // The last blank at or before `time` units after the origin; 0 before it.
  std::int64_t blank_at(std::int64_t time) const;
  // The first blank at or after `time` units after the origin; 0 before it.
  std::int64_t first_blank_from(std::int64_t time) const;
};

// A display of `refresh_hz` blanks a second, in nanoseconds: what a host with a real clock shows.
blank_timeline refresh_timeline(int refresh_hz);
// A blank every `period` units: what a virtual clock of whole units steps through.
blank_timeline period_timeline(std::uint64_t period);
// The period of `refresh_hz` rounded to the nearest microsecond: the step of a virtual clock
// that counts whole microseconds.
constexpr std::uint32_t microseconds_per_blank(int refresh_hz) {
  return std::uint32_t((1'000'000 + refresh_hz / 2) / refresh_hz);
}

// The first vertical blank after `now` on the steady timeline of `refresh_hz` blanks a second
// that began at `origin`: when a host with a real clock shows its next flip.
std::chrono::steady_clock::time_point
next_vertical_blank(std::chrono::steady_clock::time_point origin,
                    std::chrono::steady_clock::time_point now, int refresh_hz);

} // namespace platform
