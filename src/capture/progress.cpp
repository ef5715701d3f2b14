#include "capture/progress.h"
#include "host/complaints.h"

#include <cstdio>

#include <unistd.h>

namespace capture {
namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

void start_progress(progress &line) {
  line.started = line.last_shown = std::chrono::steady_clock::now();
  line.on_terminal = ::isatty(2);
}

void show_progress(progress &line, int flips, double show_seconds, bool last) {
  if (!last && seconds_since(line.last_shown) < (line.on_terminal ? 0.2 : 5.0))
    return;
  line.last_shown = std::chrono::steady_clock::now();
  double wall = seconds_since(line.started);
  std::fprintf(stderr, "%s%s: %d frames, %.2f s of show, %.1fx real time%s",
               line.on_terminal ? "\r" : "", platform::program_name(), flips, show_seconds,
               wall > 0 ? show_seconds / wall : 0.0, line.on_terminal && !last ? "   " : "\n");
  std::fflush(stderr);
}

} // namespace capture
