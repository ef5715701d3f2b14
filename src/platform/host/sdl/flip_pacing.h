// How a host's flips meet a real display that has a refresh of its own: which way the flips are
// paced, chosen from the display's refresh as its presents measure it, and, flip by flip, when to
// wake and whether to hand the flip to the display. Times are nanoseconds of one monotonic clock,
// so that the same rule runs on the wall clock and on a test's virtual clock.
#pragma once

#include "host/vertical_blanks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

enum class pacing_way {
  // The renderer cannot wait for the display (or the user turned that off): flips at the
  // emulated refresh's own clock, presented at once.
  own_clock,
  // The display's refresh is within 1% of the emulated one: each flip waits for the display's
  // next refresh, one refresh a flip, and the emulated blanks follow the display's.
  display_locked,
  // Any other refresh: flips at the emulated refresh's blanks, which keep the show's speed, each
  // shown at the display's first refresh at or after its blank; a flip that would only queue
  // behind one still waiting for its refresh is not handed over.
  emulated_blanks,
};

// "own_clock", "display_locked", "emulated_blanks": as the frame statistics say it.
const char *pacing_way_name(pacing_way way);

// How many presents, one straight after the other, the display's refresh is measured over, and
// how many of them first count for nothing: the first finds the display free and returns at once,
// and a compositor hands back the frames it held while the window was being configured sooner
// than its repaints come.
inline constexpr int calibration_presents = 20;
inline constexpr std::size_t calibration_settling = 6;

// The display's refresh period as presents that waited for it measured it, from the moments they
// returned, less the first `settling`: the time they spanned over the refreshes they spanned,
// counting each interval near a whole number of their median as that many refreshes and leaving
// out the rest (a slow frame), so that a refresh skipped or a late return leaves the figure true.
// 0 when the presents did not wait for the display (a median interval under 2 ms).
std::int64_t measured_refresh_period(const std::vector<std::int64_t> &returns,
                                     std::size_t settling);

// How near the display's refresh must be to the emulated one for the flips to lock to it, in
// percent of the emulated refresh.
inline constexpr double lock_percent = 1;
// The same for the first measurement as a window opens, which is the less sure: a compositor
// that repaints on a timer repaints later while it is given one picture straight after another,
// as the measuring presents give it, than under the flips (61.0 Hz measured where it then
// repaints at 62.3). Locked on it, the flips' own presents measure the refresh again within two
// seconds and keep the lock only within lock_percent.
inline constexpr double first_lock_percent = 3;

// Where `display_period` (ns; 0 when the display cannot be waited for) meets an emulated refresh
// of `emulated_hz`, locking within `within_percent`.
pacing_way choose_pacing(std::int64_t display_period, int emulated_hz,
                         double within_percent = lock_percent);

class flip_pacer {
public:
  // `started`: when the host started, from which the emulated blanks are numbered.
  explicit flip_pacer(int emulated_hz, std::int64_t started = 0);

  // Turns the display's refresh off for good: the emulated refresh's own clock only.
  void use_own_clock_only();
  // True while the display's refresh is to be measured: the host presents its window's picture,
  // one present straight after another, and tells each one's moments to calibration_present.
  bool calibrating() const { return calibrating_; }
  // Starts measuring again (the window moved to another display, or full screen changed).
  void recalibrate();
  void calibration_present(std::int64_t started, std::int64_t returned);

  // When the next flip may go to the display: the time to sleep until, never before `now`.
  std::int64_t wake_at(std::int64_t now);
  // Whether this flip, about to be presented at `now`, goes to the display. False when a display
  // slower than the emulated refresh still holds an earlier flip for a refresh yet to come:
  // presenting would only wait for it and push every later flip back.
  bool hand_over(std::int64_t now) const;
  // After a flip was handed over: the moment it was and the moment the present returned.
  void presented(std::int64_t started, std::int64_t returned);

  pacing_way way() const { return way_; }
  // The display's refresh period as measured; 0 when none was, or it cannot be waited for.
  std::int64_t display_period() const { return display_period_; }
  // The blank the last flip counts for: of the display's refreshes while locked to them, else of
  // the emulated refresh; numbered on from the emulated blanks since the host started.
  std::int64_t last_blank() const { return last_blank_; }

private:
  void choose(std::int64_t now, double within_percent);
  // The refresh measured again from the presents that waited for it: while locked, whatever it
  // now is; otherwise only a measurement within an eighth of the last, made exact.
  void measure_again(std::int64_t now);
  // The first of the display's refreshes at or after `time`, as its anchor and period predict.
  std::int64_t refresh_from(std::int64_t time) const;

  int emulated_hz_;
  std::int64_t started_;
  blank_timeline emulated_;
  bool own_clock_only_ = false;
  bool calibrating_ = true;
  std::vector<std::int64_t> calibration_returns_;
  pacing_way way_ = pacing_way::own_clock;
  std::int64_t display_period_ = 0;
  std::int64_t origin_ = 0;  // where blank 0 of the emulated timeline lies
  std::int64_t anchor_ = 0;  // a moment the display refreshed at
  std::int64_t pending_ = 0; // the refresh the last presented flip goes on the screen at
  std::int64_t last_started_ = 0;
  std::int64_t last_returned_ = 0;
  std::int64_t last_blank_ = -1;
  std::int64_t blank_base_ = 0; // the first blank of the way chosen last, so blanks only rise
  std::int64_t locked_refreshes_ = 0;
  std::vector<std::int64_t> waited_returns_; // presents that waited, to measure the refresh again
};

// What a host's flips go through: its clock and its display.
class paced_display {
public:
  virtual ~paced_display() = default;
  virtual std::int64_t now() = 0;
  virtual void sleep_until(std::int64_t time) = 0;
  // The window's picture to the display, waiting as the display makes it wait; returns the
  // moment it handed the picture over, after any drawing of its own.
  virtual std::int64_t present() = 0;
};

// Measures the display's refresh while the pacer asks for it, with the window's picture.
void measure_refresh(flip_pacer &pacer, paced_display &display);
// Flip, with its wait: sleeps until the pacer's wake.
void wait_for_flip(flip_pacer &pacer, paced_display &display);
// Flip, after the new picture is in place: hands it to the display or holds it back. True when
// it was handed over.
bool present_flip(flip_pacer &pacer, paced_display &display);

} // namespace platform
