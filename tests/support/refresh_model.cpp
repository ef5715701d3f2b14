#include "support/refresh_model.h"

#include <algorithm>
#include <cmath>

namespace test_support {

std::int64_t refresh_model::refresh_time(std::int64_t index) const {
  return phase_ + std::llround(double(index) * 1e9 / hz_);
}

std::int64_t refresh_model::first_refresh_from(std::int64_t time) const {
  std::int64_t index =
      std::max<std::int64_t>(0, std::int64_t(std::floor(double(time - phase_) * hz_ / 1e9)) - 1);
  while (refresh_time(index) < time)
    ++index;
  return index;
}

std::int64_t refresh_model::present(int picture, std::int64_t at) {
  std::int64_t refresh = first_refresh_from(at);
  std::int64_t returns = at;
  if (pending_ >= refresh) {
    returns = refresh_time(pending_);
    refresh = pending_ + 1;
  }
  pending_ = refresh;
  shown_.push_back({picture, refresh, at});
  return returns;
}

std::vector<int> refresh_model::refreshes_of(int count, std::int64_t until) const {
  std::vector<int> counts(count, 0);
  std::size_t next = 0;
  int on_screen = -1;
  std::int64_t first = -1;
  for (const queued &q : shown_)
    if (q.picture == 0) {
      first = q.refresh;
      break;
    }
  if (first < 0)
    return counts;
  for (std::int64_t refresh = first; refresh_time(refresh) < until; ++refresh) {
    while (next < shown_.size() && shown_[next].refresh <= refresh)
      on_screen = shown_[next++].picture;
    if (on_screen >= 0 && on_screen < count)
      ++counts[on_screen];
  }
  return counts;
}

} // namespace test_support
