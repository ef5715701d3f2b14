// The SDL host's frame statistics: blanks that passed without a flip between the first flip and
// the last.
#include "host/sdl/frame_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FrameStats, CountsTheBlanksThatPassedWithoutAFlip) {
  struct stats_case {
    std::vector<long long> blanks;
    const char *counts;
  };
  const stats_case cases[] = {
      {{7}, "flips=1 missed_blanks=0"},
      {{1, 2, 3, 4}, "flips=4 missed_blanks=0"},
      {{1, 2, 5, 6, 8}, "flips=5 missed_blanks=3"},
      {{100, 160}, "flips=2 missed_blanks=59"},
  };
  for (const stats_case &c : cases) {
    platform::frame_stats stats;
    for (long long blank : c.blanks)
      stats.flip_at_blank(blank);
    EXPECT_EQ(stats.line().rfind(std::string(c.counts) + " first_flip_unix_ns=", 0), 0u)
        << stats.line();
  }
}

} // namespace
