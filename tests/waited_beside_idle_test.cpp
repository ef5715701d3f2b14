// The real-time soak's excuse for a blank missed while the display stack waited beside an idle
// processor, on the kernel's counts as its 2 ms samples give them.
#include "support/waited_beside_idle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test_support::stack_interval;

const std::int64_t ms = 1'000'000;
const std::int64_t noted_ns = 4 * ms; // as the soak notes a wait

// `count` samples of 2 ms, each with the same longest wait and idle time.
std::vector<stack_interval> samples(int count, std::int64_t wait_ns, std::int64_t idle_ns) {
  return std::vector<stack_interval>(std::size_t(count), stack_interval{2 * ms, wait_ns, idle_ns});
}

std::vector<stack_interval> operator+(std::vector<stack_interval> first,
                                      const std::vector<stack_interval> &then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

TEST(WaitedBesideIdle, OnlyAWaitThatOverlapsIdleTimeInTheSameSamplesExcusesABlank) {
  const struct {
    const char *what;
    std::vector<stack_interval> blank;
    bool excused;
  } cases[] = {
      {"a thread ready while a processor stood idle, through the blank", samples(8, 2 * ms, 2 * ms),
       true},
      {"exactly 4 ms of overlap", samples(2, 2 * ms, 2 * ms), true},
      {"just under 4 ms of overlap", samples(2, 2 * ms, 2 * ms - 1), false},
      // A slow frame of the intro's own: its threads crowd both processors for a millisecond of
      // each sample, then both stand idle.
      {"the intro's threads crowding the processors, then idling", samples(8, 1 * ms, 1 * ms),
       false},
      {"a thread waiting through the blank with no processor idle", samples(8, 2 * ms, 0), false},
      // The kernel credits a wait once the thread runs: in one sample, more than it holds.
      {"waits credited at once, longer than their samples, with no processor idle",
       samples(4, 10 * ms, 0), false},
      {"waits in some samples, idle time in others", samples(4, 2 * ms, 0) + samples(4, 0, 2 * ms),
       false},
      {"a wait and idle time that fit apart in each sample", samples(8, 1200000, 800000), false},
      {"no samples over the blank", {}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test_support::waited_beside_idle(c.blank, noted_ns), c.excused);
  }
}

} // namespace
