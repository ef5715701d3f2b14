// The SDL host's flips held to displays of many refreshes, on a virtual clock: the way chosen,
// how many refreshes each flip is on the screen for, and the show's speed, over ten minutes.
#include "host/sdl/flip_pacing.h"
#include "support/refresh_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::flip_pacer;
using platform::pacing_way;
using test_support::refresh_model;

constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t second = 1'000 * ms;
constexpr int emulated_hz = 60;

// The host's side on the virtual clock: a sleep wakes up to 100 µs late, the window's drawing
// before each present takes 0.3 ms, and the intro draws its next frame in 2 ms.
class simulated_host : public platform::paced_display {
public:
  explicit simulated_host(refresh_model &display) : display_(display) {}
  std::int64_t now() override { return clock; }
  void sleep_until(std::int64_t time) override { clock = time + (wakes_++ * 37'000) % 100'000; }
  std::int64_t present() override {
    ++presents_;
    const bool slow = slow_every > 0 && presents_ % slow_every == 0;
    const std::int64_t handed = clock + 300'000 + (slow ? 6 * ms : 0);
    clock = display_.present(picture, handed);
    return handed;
  }

  std::int64_t clock = 5 * ms;
  int picture = -1; // the window's own picture while the refresh is measured
  // Every this many presents, the window's drawing takes 6 ms more: the processor was busy.
  int slow_every = 0;

private:
  refresh_model &display_;
  std::int64_t wakes_ = 0;
  int presents_ = 0;
};

struct flip_record {
  std::int64_t woke; // when the flip's wait ended
  bool handed_over;
};

struct show_run {
  pacing_way way; // as the first measurement chose it
  std::int64_t display_period;
  std::vector<flip_record> flips;
  std::int64_t ended;
  pacing_way ended_way;
  std::int64_t ended_display_period;
};

show_run run_show(refresh_model &display, std::int64_t length, int slow_every = 0) {
  simulated_host host(display);
  host.slow_every = slow_every;
  flip_pacer pacer(emulated_hz);
  platform::measure_refresh(pacer, host);
  show_run run{pacer.way(), pacer.display_period(), {}, 0};
  const std::int64_t start = host.clock;
  while (host.clock - start < length) {
    platform::wait_for_flip(pacer, host);
    host.picture = int(run.flips.size());
    const std::int64_t woke = host.clock;
    run.flips.push_back({woke, platform::present_flip(pacer, host)});
    host.clock += 2 * ms;
  }
  run.ended = host.clock;
  run.ended_way = pacer.way();
  run.ended_display_period = pacer.display_period();
  return run;
}

struct rate_case {
  double hz;
  pacing_way way;
};

const rate_case rates[] = {
    {50, pacing_way::emulated_blanks},   {59.94, pacing_way::display_locked},
    {60, pacing_way::display_locked},    {60.5, pacing_way::display_locked},
    {62.5, pacing_way::emulated_blanks}, {75, pacing_way::emulated_blanks},
    {120, pacing_way::emulated_blanks},  {144, pacing_way::emulated_blanks},
};

TEST(FlipPacing, EachFlipMeetsTheDisplaysRefreshForTenMinutesAtEveryRate) {
  for (const rate_case &c : rates) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz");
    refresh_model display(c.hz, 3'100'000);
    const show_run run = run_show(display, 600 * second);
    ASSERT_EQ(run.way, c.way);
    EXPECT_NEAR(1e9 / double(run.display_period), c.hz, c.hz * 1e-4);

    // Every flip but the last, whose refreshes the run's end cuts short.
    const int flips = int(run.flips.size()) - 1;
    // Up to the refresh the last flip goes on the screen at.
    const std::vector<int> refreshes =
        display.refreshes_of(flips, display.refresh_time(display.shown().back().refresh));
    std::map<int, int> flips_shown; // refreshes → flips shown at that many
    for (int count : refreshes)
      ++flips_shown[count];
    const double seconds = double(run.flips.back().woke - run.flips.front().woke) / 1e9;

    if (c.way == pacing_way::display_locked) {
      // One refresh a flip: the show runs at the display's rate.
      EXPECT_EQ(flips_shown[1], flips);
      EXPECT_NEAR(flips / seconds, c.hz, 0.01);
      continue;
    }
    // The show keeps the emulated refresh's speed; no flip waits past the refresh that follows
    // its blank, and none is on the screen before it.
    EXPECT_NEAR(flips / seconds, emulated_hz, 0.01);
    EXPECT_EQ(flips_shown[0] + flips_shown[1] + flips_shown[2] + flips_shown[3], flips);
    for (const refresh_model::queued &q : display.shown()) {
      if (q.picture < 0 || q.picture >= flips)
        continue;
      ASSERT_EQ(q.refresh, display.first_refresh_from(q.presented)) << "flip " << q.picture;
      if (c.hz > emulated_hz)
        ASSERT_LT(display.refresh_time(q.refresh), run.flips[q.picture + 1].woke)
            << "flip " << q.picture;
    }
    if (c.hz > emulated_hz) {
      EXPECT_EQ(flips_shown[0], 0);
    } else {
      // A slower display cannot show every flip at the show's speed: it shows one a refresh,
      // each once, and the rest never.
      EXPECT_EQ(flips_shown[2], 0);
      EXPECT_NEAR(flips_shown[1] / seconds, c.hz, 0.01);
    }
  }
}

TEST(FlipPacing, OnAFasterDisplayAPresentMadeLateByTheProcessorLeavesNoFlipUnshown) {
  // One present in 40 is 6 ms late: the flip after it still goes to the display, which shows
  // every flip, and the show keeps its speed.
  for (double hz : {62.5, 75.0, 144.0}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    refresh_model display(hz, 3'100'000);
    const show_run run = run_show(display, 60 * second, 40);
    ASSERT_EQ(run.ended_way, pacing_way::emulated_blanks);
    const int flips = int(run.flips.size()) - 1;
    int held_back = 0;
    for (int flip = 0; flip < flips; ++flip)
      held_back += !run.flips[flip].handed_over;
    EXPECT_EQ(held_back, 0);
    const std::vector<int> refreshes =
        display.refreshes_of(flips, display.refresh_time(display.shown().back().refresh));
    EXPECT_EQ(std::count(refreshes.begin(), refreshes.end(), 0), 0);
    const double seconds = double(run.flips.back().woke - run.flips.front().woke) / 1e9;
    EXPECT_NEAR(flips / seconds, emulated_hz, 0.01);
  }
}

TEST(FlipPacing, PresentsThatDoNotWaitLeaveTheEmulatedClock) {
  // A renderer without vsync: every present returns at once.
  class unwaiting_host : public platform::paced_display {
  public:
    std::int64_t now() override { return clock; }
    void sleep_until(std::int64_t time) override { clock = time; }
    std::int64_t present() override { return clock += 300'000; }
    std::int64_t clock = 0;
  } host;
  flip_pacer pacer(emulated_hz);
  platform::measure_refresh(pacer, host);
  EXPECT_EQ(pacer.way(), pacing_way::own_clock);
  const std::int64_t start = host.clock;
  int flips = 0;
  while (host.clock - start < 10 * second) {
    platform::wait_for_flip(pacer, host);
    EXPECT_TRUE(platform::present_flip(pacer, host));
    ++flips;
  }
  EXPECT_NEAR(flips, 600, 1);
}

TEST(FlipPacing, TheRefreshIsMeasuredPastSlowFirstFramesAndSkippedRefreshes) {
  const std::int64_t p = 16'683'350; // 59.94 Hz
  struct measure_case {
    const char *name;
    std::vector<std::int64_t> returns;
    std::int64_t period;
  } cases[] = {
      {"steady", {0, 300'000, 300'000 + p, 300'000 + 2 * p, 300'000 + 3 * p}, p},
      {"slow first frame", {0, 300'000, 90 * ms, 90 * ms + p, 90 * ms + 2 * p, 90 * ms + 3 * p}, p},
      {"a refresh skipped", {0, 0, p, 3 * p, 4 * p, 5 * p, 6 * p}, p},
      {"jitter", {0, 0, p + 200'000, 2 * p - 100'000, 3 * p + 100'000, 4 * p}, p},
      {"no waiting", {0, 400'000, 700'000, 1'100'000, 1'500'000}, 0},
      {"two presents", {0, p}, 0},
  };
  // The first present returns at once and counts for nothing.
  for (const measure_case &c : cases)
    EXPECT_EQ(platform::measured_refresh_period(c.returns, 1), c.period) << c.name;
}

TEST(FlipPacing, TheWayFollowsTheRefreshWithinOnePercentAndAFirstMeasurementWithinThree) {
  const struct {
    double hz;
    double within_percent;
    pacing_way way;
  } cases[] = {
      {59.39, platform::lock_percent, pacing_way::emulated_blanks},
      {59.41, platform::lock_percent, pacing_way::display_locked},
      {60.59, platform::lock_percent, pacing_way::display_locked},
      {60.61, platform::lock_percent, pacing_way::emulated_blanks},
      {58.19, platform::first_lock_percent, pacing_way::emulated_blanks},
      {58.21, platform::first_lock_percent, pacing_way::display_locked},
      {61.79, platform::first_lock_percent, pacing_way::display_locked},
      {61.81, platform::first_lock_percent, pacing_way::emulated_blanks},
      {30, platform::lock_percent, pacing_way::emulated_blanks},
      {0, platform::lock_percent, pacing_way::own_clock},
  };
  for (const auto &c : cases)
    EXPECT_EQ(platform::choose_pacing(c.hz > 0 ? std::int64_t(1e9 / c.hz) : 0, emulated_hz,
                                      c.within_percent),
              c.way)
        << c.hz << " Hz within " << c.within_percent << "%";
}

TEST(FlipPacing, AFirstLockPastOnePercentIsLeftOnceTheLockedFlipsMeasureTheRefresh) {
  // The first measurement locks to a display up to 3% off; the locked flips' presents then say
  // it is more than 1% off, and the flips go to the emulated blanks at the show's speed.
  for (double hz : {58.5, 59.2, 60.8, 61.5}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    refresh_model display(hz, 2'300'000);
    const show_run run = run_show(display, 30 * second);
    EXPECT_EQ(run.way, pacing_way::display_locked);
    EXPECT_EQ(run.ended_way, pacing_way::emulated_blanks);
    EXPECT_NEAR(1e9 / double(run.ended_display_period), hz, hz * 1e-4);
    // The lock is left after the 120 locked presents of the next measurement, about two
    // seconds, and from then on the show keeps its speed.
    std::size_t left = 0;
    while (left < run.flips.size() && run.flips[left].woke - run.flips.front().woke < 3 * second)
      ++left;
    ASSERT_LT(left + 600, run.flips.size());
    const double seconds = double(run.flips.back().woke - run.flips[left].woke) / 1e9;
    EXPECT_NEAR(double(run.flips.size() - 1 - left) / seconds, emulated_hz, 0.05);
  }
}

TEST(FlipPacing, ALockedDisplayThatChangesItsRefreshIsLeft) {
  // Locked to 60 Hz, the window moves to a display of 75 Hz: the flips go back to the emulated
  // blanks, at the show's own speed.
  refresh_model sixty(60, 1'000'000);
  simulated_host host(sixty);
  flip_pacer pacer(emulated_hz);
  platform::measure_refresh(pacer, host);
  ASSERT_EQ(pacer.way(), pacing_way::display_locked);
  for (int flip = 0; flip < 200; ++flip) {
    platform::wait_for_flip(pacer, host);
    platform::present_flip(pacer, host);
  }
  refresh_model seventy_five(75, host.clock + 500'000);
  simulated_host moved(seventy_five);
  moved.clock = host.clock;
  std::int64_t last_blank = pacer.last_blank();
  for (int flip = 0; flip < 300; ++flip) {
    platform::wait_for_flip(pacer, moved);
    platform::present_flip(pacer, moved);
    ASSERT_GT(pacer.last_blank(), last_blank);
    last_blank = pacer.last_blank();
  }
  EXPECT_EQ(pacer.way(), pacing_way::emulated_blanks);
  EXPECT_NEAR(1e9 / double(pacer.display_period()), 75, 0.01);
}

TEST(FlipPacing, AFirstMeasurementOffByMoreThanOnePercentIsMadeExactByTheLockedFlips) {
  // A compositor's first repaints came late: 61 Hz measured where it then repaints at 62.3,
  // within 1% of the emulated 62. The flips lock on the first measurement, and the presents that
  // wait for the repaints say the refresh.
  flip_pacer pacer(62);
  const std::int64_t measured = 16'393'443, real = 16'051'364;
  for (int present = 0; present < platform::calibration_presents; ++present)
    pacer.calibration_present(present * measured, present * measured + 100'000);
  ASSERT_EQ(pacer.way(), pacing_way::display_locked);
  std::int64_t refresh = platform::calibration_presents * measured;
  while (refresh < 5 * second) {
    refresh += real;
    pacer.presented(refresh - 4 * ms, refresh);
  }
  EXPECT_EQ(pacer.way(), pacing_way::display_locked);
  EXPECT_NEAR(double(pacer.display_period()), double(real), 1'000);
}

TEST(FlipPacing, TurnedOffTheDisplayIsNeverWaitedFor) {
  refresh_model display(60, 0);
  simulated_host host(display);
  flip_pacer pacer(emulated_hz);
  pacer.use_own_clock_only();
  platform::measure_refresh(pacer, host);
  EXPECT_TRUE(display.shown().empty());
  EXPECT_EQ(pacer.way(), pacing_way::own_clock);
}

} // namespace
