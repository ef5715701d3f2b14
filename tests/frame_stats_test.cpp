// The SDL host's frame statistics: blanks that passed without a flip between the first flip and
// the last.
#include "host/sdl/frame_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

TEST(FrameStats, CountsTheBlanksThatPassedWithoutAFlip) {
  struct stats_case {
    std::vector<long long> blanks;
    const char *counts;
    const char *where; // with no pacing set
  };
  const stats_case cases[] = {
      {{7},
       "flips=1 missed_blanks=0",
       "first_blank=7 pacing=own_clock display_hz=0.000 said_hz=0 missed_at="},
      {{1, 2, 3, 4},
       "flips=4 missed_blanks=0",
       "first_blank=1 pacing=own_clock display_hz=0.000 said_hz=0 missed_at="},
      {{1, 2, 5, 6, 8},
       "flips=5 missed_blanks=3",
       "first_blank=1 pacing=own_clock display_hz=0.000 said_hz=0 missed_at=3+2,7+1"},
      {{100, 160},
       "flips=2 missed_blanks=59",
       "first_blank=100 pacing=own_clock display_hz=0.000 said_hz=0 missed_at=101+59"},
  };
  for (const stats_case &c : cases) {
    platform::frame_stats stats;
    for (long long blank : c.blanks)
      stats.flip_at_blank(blank);
    const std::string line = stats.line();
    EXPECT_EQ(line.rfind(std::string(c.counts) + " first_flip_unix_ns=", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.find(" first_blank=") + 1), c.where) << line;
  }
}

TEST(FrameStats, SaysHowTheFlipsMetTheDisplay) {
  platform::frame_stats stats;
  stats.flip_at_blank(3);
  stats.set_pacing("display_locked", 16'683'350, 59);
  const std::string line = stats.line();
  EXPECT_NE(
      line.find(" first_blank=3 pacing=display_locked display_hz=59.940 said_hz=59 missed_at="),
      std::string::npos)
      << line;
}

TEST(FrameStats, ListsOnlyTheFirstGapsButCountsEveryMiss) {
  platform::frame_stats stats;
  const long long gaps = platform::frame_stats::listed_gaps + 10;
  for (long long blank = 0; blank <= 2 * gaps; blank += 2)
    stats.flip_at_blank(blank);
  const std::string line = stats.line();
  EXPECT_NE(line.find(" missed_blanks=" + std::to_string(gaps) + " "), std::string::npos);
  const std::string listed = line.substr(line.find("missed_at="));
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '+'),
            std::ptrdiff_t(platform::frame_stats::listed_gaps));
}

} // namespace
