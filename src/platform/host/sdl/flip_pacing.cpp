#include "flip_pacing.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Presents that return sooner than this, one after the other, did not wait for any display.
constexpr std::int64_t no_wait_below = 2'000'000;
// A present that took a quarter of a refresh or more waited for one: it returned as it came.
constexpr std::int64_t waited_share = 4;
// The refresh is measured again over this many presents that waited for it.
constexpr std::size_t measured_again_over = 120;

} // namespace

const char *pacing_way_name(pacing_way way) {
  switch (way) {
  case pacing_way::display_locked:
    return "display_locked";
  case pacing_way::emulated_blanks:
    return "emulated_blanks";
  case pacing_way::own_clock:
    break;
  }
  return "own_clock";
}

std::int64_t measured_refresh_period(const std::vector<std::int64_t> &returns,
                                     std::size_t settling) {
  std::vector<std::int64_t> intervals;
  for (std::size_t i = settling + 1; i < returns.size(); ++i)
    intervals.push_back(returns[i] - returns[i - 1]);
  if (intervals.empty())
    return 0;
  std::vector<std::int64_t> sorted = intervals;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const std::int64_t median = sorted[sorted.size() / 2];
  if (median < no_wait_below)
    return 0;
  // Each interval near a whole number of median intervals counts as that many refreshes: a late
  // return and the early one after it add up to their refreshes exactly, where a mean of single
  // intervals would leave out the late one and not the early one.
  std::int64_t span = 0, refreshes = 0;
  for (std::int64_t interval : intervals) {
    const std::int64_t whole = (interval + median / 2) / median;
    if (whole >= 1 && std::llabs(interval - whole * median) * 6 <= median) {
      span += interval;
      refreshes += whole;
    }
  }
  return (span + refreshes / 2) / refreshes;
}

pacing_way choose_pacing(std::int64_t display_period, int emulated_hz, double within_percent) {
  if (display_period <= 0)
    return pacing_way::own_clock;
  // |display Hz - emulated Hz| <= the share of the emulated Hz, without rounding the display's Hz.
  const double display_hz = 1e9 / double(display_period);
  return std::fabs(display_hz - emulated_hz) * 100 <= emulated_hz * within_percent
             ? pacing_way::display_locked
             : pacing_way::emulated_blanks;
}

flip_pacer::flip_pacer(int emulated_hz, std::int64_t started)
    : emulated_hz_(emulated_hz), started_(started), emulated_(refresh_timeline(emulated_hz)) {}

void flip_pacer::use_own_clock_only() {
  own_clock_only_ = true;
  calibrating_ = false;
  calibration_returns_.clear();
  display_period_ = 0;
  way_ = pacing_way::own_clock;
}

void flip_pacer::recalibrate() {
  if (own_clock_only_)
    return;
  calibrating_ = true;
  calibration_returns_.clear();
}

void flip_pacer::calibration_present(std::int64_t started, std::int64_t returned) {
  if (!calibrating_)
    return;
  calibration_returns_.push_back(returned);
  if (int(calibration_returns_.size()) < calibration_presents)
    return;
  display_period_ = measured_refresh_period(calibration_returns_, calibration_settling);
  calibrating_ = false;
  calibration_returns_.clear();
  // The last present returned as the display refreshed; its picture goes on at the next one.
  anchor_ = returned;
  pending_ = returned + display_period_;
  last_started_ = started;
  last_returned_ = returned;
  choose(returned, first_lock_percent);
}

void flip_pacer::choose(std::int64_t now, double within_percent) {
  way_ = choose_pacing(display_period_, emulated_hz_, within_percent);
  waited_returns_.clear();
  // Numbered on from the emulated blanks since the host started, and never back.
  blank_base_ = std::max(last_blank_ + 1, emulated_.blank_at(now - started_));
  locked_refreshes_ = blank_base_ - 1;
  switch (way_) {
  case pacing_way::display_locked:
    waited_returns_.push_back(now);
    break;
  case pacing_way::emulated_blanks:
    // The emulated blanks start half a refresh after the display's picture is free, so that
    // where the two refreshes are multiples of each other no blank falls on a refresh, where a
    // late wake would miss it.
    origin_ = pending_ + display_period_ / 2;
    break;
  case pacing_way::own_clock:
    origin_ = now;
    break;
  }
}

std::int64_t flip_pacer::refresh_from(std::int64_t time) const {
  if (time <= anchor_)
    return anchor_;
  return anchor_ + (time - anchor_ + display_period_ - 1) / display_period_ * display_period_;
}

std::int64_t flip_pacer::wake_at(std::int64_t now) {
  if (calibrating_) {
    // Flips before any measurement: the emulated refresh alone.
    calibrating_ = false;
    calibration_returns_.clear();
    display_period_ = 0;
    choose(now, lock_percent);
  }
  if (way_ == pacing_way::display_locked) {
    // Presenting waits for the display; this only keeps the flips within a third above its
    // refresh if the display stops waiting.
    return std::max(now, last_started_ + display_period_ * 3 / 4);
  }
  const std::int64_t index = now < origin_ ? 0 : emulated_.blank_at(now - origin_) + 1;
  last_blank_ = blank_base_ + index;
  return origin_ + emulated_.time_of(index);
}

bool flip_pacer::hand_over(std::int64_t now) const {
  // A display faster than the emulated refresh has shown each flip by the next blank, unless the
  // flip's present came late (the processor was busy): then this present waits the little left
  // for that refresh rather than leaving its flip unshown.
  if (way_ != pacing_way::emulated_blanks || display_period_ < emulated_.time_of(1))
    return true;
  return now >= pending_;
}

void flip_pacer::presented(std::int64_t started, std::int64_t returned) {
  const bool locked = way_ == pacing_way::display_locked;
  if (display_period_ > 0) {
    if ((returned - started) * waited_share >= display_period_) {
      // It waited for the display's picture to be free, returned as the display refreshed, and
      // goes on at the next refresh.
      anchor_ = returned;
      pending_ = returned + display_period_;
      waited_returns_.push_back(returned);
    } else {
      pending_ = refresh_from(started);
      if (locked)
        waited_returns_.push_back(returned);
    }
  }
  if (locked)
    last_blank_ = locked_refreshes_ += std::max<std::int64_t>(
        1, std::llround(double(returned - last_returned_) / double(display_period_)));
  last_started_ = started;
  last_returned_ = returned;
  if (waited_returns_.size() > measured_again_over)
    measure_again(returned);
}

void flip_pacer::measure_again(std::int64_t now) {
  const std::int64_t measured = measured_refresh_period(waited_returns_, 0);
  waited_returns_.assign(1, now);
  if (way_ != pacing_way::display_locked &&
      (measured <= 0 || std::llabs(measured - display_period_) * 8 > display_period_))
    return;
  display_period_ = measured;
  if (choose_pacing(display_period_, emulated_hz_) != way_) {
    anchor_ = now;
    pending_ = now + display_period_;
    choose(now, lock_percent);
  }
}

void measure_refresh(flip_pacer &pacer, paced_display &display) {
  while (pacer.calibrating()) {
    const std::int64_t handed = display.present();
    pacer.calibration_present(handed, display.now());
  }
}

void wait_for_flip(flip_pacer &pacer, paced_display &display) {
  const std::int64_t now = display.now();
  const std::int64_t wake = pacer.wake_at(now);
  if (wake > now)
    display.sleep_until(wake);
}

bool present_flip(flip_pacer &pacer, paced_display &display) {
  const bool handed_over = pacer.hand_over(display.now());
  if (!handed_over)
    return false;
  const std::int64_t handed = display.present();
  pacer.presented(handed, display.now());
  return true;
}

} // namespace platform
