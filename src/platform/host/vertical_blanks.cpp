#include "host/vertical_blanks.h"

namespace platform {

// Whole spans and the rest apart, so that the products stay within 64 bits for any time a
// display can run.
std::int64_t blank_timeline::time_of(std::int64_t index) const {
  return index / blanks * span + (index % blanks * span + blanks - 1) / blanks;
}

std::int64_t blank_timeline::blank_at(std::int64_t time) const {
  if (time <= 0)
    return 0;
  return time / span * blanks + time % span * blanks / span;
}

std::int64_t blank_timeline::first_blank_from(std::int64_t time) const {
  if (time <= 0)
    return 0;
  return blank_at(time - 1) + 1;
}

blank_timeline refresh_timeline(int refresh_hz) { return {1'000'000'000, refresh_hz}; }

blank_timeline period_timeline(std::uint64_t period) { return {std::int64_t(period), 1}; }

std::chrono::steady_clock::time_point
next_vertical_blank(std::chrono::steady_clock::time_point origin,
                    std::chrono::steady_clock::time_point now, int refresh_hz) {
  using std::chrono::nanoseconds;
  if (now < origin)
    return origin;
  const blank_timeline blanks = refresh_timeline(refresh_hz);
  const std::int64_t elapsed = std::chrono::duration_cast<nanoseconds>(now - origin).count();
  return origin + nanoseconds(blanks.time_of(blanks.blank_at(elapsed) + 1));
}

} // namespace platform
