// The vertical-blank timeline every host and tool shares: when blank n falls and which blank a
// moment belongs to, at the awkward rates, over a long run.
#include "host/vertical_blanks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using platform::blank_timeline;

struct rate_case {
  int hz;
  std::int64_t first_blank_ns;          // 10^9 / hz, rounded up
  std::uint32_t microseconds_per_blank; // 10^6 / hz, rounded to the nearest
};

const rate_case rates[] = {
    {1, 1'000'000'000, 1'000'000}, {59, 16'949'153, 16'949}, {60, 16'666'667, 16'667},
    {61, 16'393'443, 16'393},      {144, 6'944'445, 6'944},  {1000, 1'000'000, 1'000},
};

TEST(BlankTimeline, FallsOnTheWholeSecondsAtEveryRateForAMonth) {
  const std::int64_t second = 1'000'000'000;
  for (const rate_case &c : rates) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz");
    const blank_timeline blanks = platform::refresh_timeline(c.hz);
    EXPECT_EQ(platform::microseconds_per_blank(c.hz), c.microseconds_per_blank);
    EXPECT_EQ(blanks.time_of(0), 0);
    EXPECT_EQ(blanks.time_of(1), c.first_blank_ns);
    // A day, and thirty, later the blanks still fall on the whole seconds: no drift.
    for (std::int64_t seconds : {std::int64_t(1), std::int64_t(86'400), std::int64_t(2'592'000)}) {
      const std::int64_t whole = seconds * second;
      const std::int64_t index = seconds * c.hz;
      EXPECT_EQ(blanks.time_of(index), whole) << seconds << " s";
      EXPECT_EQ(blanks.time_of(index + 1), whole + c.first_blank_ns) << seconds << " s";
      EXPECT_EQ(blanks.blank_at(whole), index) << seconds << " s";
      EXPECT_EQ(blanks.blank_at(whole - 1), index - 1) << seconds << " s";
      EXPECT_EQ(blanks.first_blank_from(whole), index) << seconds << " s";
      EXPECT_EQ(blanks.first_blank_from(whole + 1), index + 1) << seconds << " s";
    }
  }
}

// Each moment belongs to the last blank at or before it: the blank's own nanosecond is its, the
// one before the previous blank's. Checked blank by blank over a stretch at each rate, an hour in.
TEST(BlankTimeline, EachMomentBelongsToTheLastBlankAtOrBeforeIt) {
  for (const rate_case &c : rates) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz");
    const blank_timeline blanks = platform::refresh_timeline(c.hz);
    const std::int64_t hour = 3600 * std::int64_t(c.hz);
    for (std::int64_t index = hour; index < hour + 2000; ++index) {
      const std::int64_t at = blanks.time_of(index);
      const std::int64_t gap = blanks.time_of(index + 1) - at;
      // The gaps are the period, rounded one way or the other.
      ASSERT_TRUE(gap == c.first_blank_ns || gap == c.first_blank_ns - 1) << index;
      ASSERT_EQ(blanks.blank_at(at), index);
      ASSERT_EQ(blanks.blank_at(at - 1), index - 1);
      ASSERT_EQ(blanks.first_blank_from(at), index);
      ASSERT_EQ(blanks.first_blank_from(blanks.time_of(index - 1) + 1), index);
    }
  }
}

TEST(BlankTimeline, BeforeTheOriginIsBlankZero) {
  const blank_timeline blanks = platform::refresh_timeline(60);
  EXPECT_EQ(blanks.blank_at(-5), 0);
  EXPECT_EQ(blanks.first_blank_from(-5), 0);
  EXPECT_EQ(blanks.first_blank_from(0), 0);
  EXPECT_EQ(blanks.first_blank_from(1), 1);
}

// A virtual clock of whole microseconds steps a rounded period: blank n at n periods exactly.
TEST(BlankTimeline, AVirtualClocksPeriodIsExact) {
  const blank_timeline blanks = platform::period_timeline(16'667);
  EXPECT_EQ(blanks.time_of(3), 50'001);
  EXPECT_EQ(blanks.time_of(216'000), 3'600'072'000);
  EXPECT_EQ(blanks.blank_at(50'000), 2);
  EXPECT_EQ(blanks.blank_at(50'001), 3);
  EXPECT_EQ(blanks.first_blank_from(50'000), 3);
}

} // namespace
