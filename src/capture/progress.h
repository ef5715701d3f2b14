// The capture's progress line on stderr: rewritten in place on a terminal, a line every few
// seconds elsewhere, and the last one always.
#pragma once

#include <chrono>

namespace capture {

struct progress {
  std::chrono::steady_clock::time_point started, last_shown;
  bool on_terminal = false;
};

void start_progress(progress &line);
// Says how far the capture is: `flips` recorded, `show_seconds` of show.
void show_progress(progress &line, int flips, double show_seconds, bool last);

} // namespace capture
