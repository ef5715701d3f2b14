// How the flips meet the emulated display's vertical blanks, for measuring a run on a real
// screen: BREVANTIC_FRAME_STATS=<file> appends one line to that file when the host closes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class frame_stats {
public:
  // A flip waited for blank number `blank` of the display's timeline.
  void flip_at_blank(std::int64_t blank);
  // How the flips met the display: the pacing's name, the display's refresh period as measured
  // (ns; 0 for none) and its refresh as the window system says it (Hz; 0 when it does not).
  void set_pacing(const char *way, std::int64_t display_period, int said_hz);
  // "flips=N missed_blanks=M first_flip_unix_ns=T first_blank=B pacing=W display_hz=H said_hz=S
  // missed_at=b+n,...": blanks that passed with no flip between the first flip and the last, when
  // the first flip came (wall clock) and at which blank, the pacing (the blanks are the
  // display's refreshes when it is display_locked, else the emulated refresh's), the display's
  // measured refresh (0.000 for none) and the window system's figure for it, and where the misses
  // were (n blanks missed from blank b on; the first `listed_gaps` gaps), so that a measurement
  // can count those of a stretch of the run.
  std::string line() const;
  // Appends line() to `path`; nothing when the path is empty or no flip was made.
  void append_to(const std::string &path) const;

  static constexpr std::size_t listed_gaps = 4096;

private:
  std::int64_t flips_ = 0;
  std::int64_t missed_blanks_ = 0;
  std::int64_t last_blank_ = -1;
  std::int64_t first_flip_unix_ns_ = 0;
  std::int64_t first_blank_ = 0;
  std::string pacing_ = "own_clock";
  std::int64_t display_period_ = 0;
  int said_hz_ = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> gaps_; // (first blank missed, blanks missed)
};

} // namespace platform
