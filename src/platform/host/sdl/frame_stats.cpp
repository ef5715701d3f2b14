#include "frame_stats.h"

#include <cstdio>
#include <fstream>

namespace platform {

void frame_stats::flip_at_blank(std::int64_t blank) {
  if (flips_ == 0) {
    first_flip_unix_ns_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    first_blank_ = blank;
  } else if (blank > last_blank_ + 1) {
    missed_blanks_ += blank - last_blank_ - 1;
    if (gaps_.size() < listed_gaps)
      gaps_.emplace_back(last_blank_ + 1, blank - last_blank_ - 1);
  }
  last_blank_ = blank;
  ++flips_;
}

void frame_stats::set_pacing(const char *way, std::int64_t display_period, int said_hz) {
  pacing_ = way;
  display_period_ = display_period;
  said_hz_ = said_hz;
}

std::string frame_stats::line() const {
  char display_hz[32];
  std::snprintf(display_hz, sizeof display_hz, "%.3f",
                display_period_ > 0 ? 1e9 / double(display_period_) : 0.0);
  std::string text =
      "flips=" + std::to_string(flips_) + " missed_blanks=" + std::to_string(missed_blanks_) +
      " first_flip_unix_ns=" + std::to_string(first_flip_unix_ns_) +
      " first_blank=" + std::to_string(first_blank_) + " pacing=" + pacing_ +
      " display_hz=" + display_hz + " said_hz=" + std::to_string(said_hz_) + " missed_at=";
  for (std::size_t i = 0; i < gaps_.size(); ++i)
    text += (i ? "," : "") + std::to_string(gaps_[i].first) + "+" + std::to_string(gaps_[i].second);
  return text;
}

void frame_stats::append_to(const std::string &path) const {
  if (path.empty() || flips_ == 0)
    return;
  std::ofstream(path, std::ios::app) << line() << "\n";
}

} // namespace platform
