// A display with a refresh of its own, on a virtual clock, as a renderer with vsync meets it: a
// present queues its picture for the first refresh at or after it; a present made while an
// earlier picture still waits for its refresh blocks until that one is on the screen, then
// queues for the refresh after. What each refresh showed is kept, to count each picture's.
#pragma once

#include <cstdint>
#include <vector>

namespace test_support {

class refresh_model {
public:
  // `hz` refreshes a second, the first `phase` ns after 0.
  refresh_model(double hz, std::int64_t phase) : hz_(hz), phase_(phase) {}

  std::int64_t refresh_time(std::int64_t index) const;
  // The first refresh at or after `time`.
  std::int64_t first_refresh_from(std::int64_t time) const;
  // Picture `picture` (numbered by the caller) presented at `at`: when the present returns.
  std::int64_t present(int picture, std::int64_t at);

  struct queued {
    int picture;
    std::int64_t refresh;   // the refresh it went on the screen at
    std::int64_t presented; // when it was handed over
  };
  const std::vector<queued> &shown() const { return shown_; }
  // For pictures 0 to count - 1: at how many refreshes each was on the screen, counted from the
  // refresh of the first of them to the last refresh before `until`.
  std::vector<int> refreshes_of(int count, std::int64_t until) const;

private:
  double hz_;
  std::int64_t phase_;
  std::int64_t pending_ = -1; // the refresh the last picture waits for or went on at
  std::vector<queued> shown_;
};

} // namespace test_support
