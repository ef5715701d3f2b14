#include "host/virtual/virtual_clock.h"

namespace platform {

virtual_clock::virtual_clock(std::uint32_t start_ms, std::uint32_t microseconds_per_vblank,
                             std::uint32_t microseconds_per_read)
    : start_(std::uint64_t(start_ms) * 1000), now_(start_),
      blanks_(period_timeline(microseconds_per_vblank)), per_read_(microseconds_per_read) {}

std::uint32_t virtual_clock::read() {
  now_ += per_read_;
  return milliseconds_now();
}

void virtual_clock::wait_vertical_blank() {
  now_ = start_ + std::uint64_t(blanks_.time_of(blanks_.blank_at(std::int64_t(since_start())) + 1));
}

} // namespace platform
