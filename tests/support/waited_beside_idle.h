// The real-time soak's excuse for a missed blank that the machine, not the intro, caused: the
// display stack (the intro's threads and the X server's) waited for a processor while a processor
// stood idle. The kernel counts both only as totals, read every 2 ms; within one such interval
// the two overlap by at least as much as they cannot both fit apart in it. Summed apart over a
// blank, the intro's own threads crowding the processors and then idling, a slow frame of its
// own, would pass for the machine's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace test_support {

// The growth of the kernel's counts from one sample to the next.
struct stack_interval {
  std::int64_t length_ns = 0;              // from the first count read before to the last read now
  std::int64_t longest_thread_wait_ns = 0; // the most any one thread of the stack waited to run
  std::int64_t longest_processor_idle_ns = 0; // the most any one processor of its set stood idle
};

// How long at least, within the interval, a thread of the stack waited while a processor stood
// idle: however the two lie in it, they share no less than this. The kernel credits a wait when
// the thread gets to run and an idle time when the processor wakes, so either may have grown by
// more than the interval holds: each counts for the interval's length at most.
inline std::int64_t waited_beside_idle_ns(const stack_interval &interval) {
  const std::int64_t waited = std::min(interval.longest_thread_wait_ns, interval.length_ns);
  const std::int64_t idle = std::min(interval.longest_processor_idle_ns, interval.length_ns);
  return std::max<std::int64_t>(0, waited + idle - interval.length_ns);
}

// Whether over the intervals of one blank the stack waited beside an idle processor `noted_ns` or
// more in all.
inline bool waited_beside_idle(const std::vector<stack_interval> &blank, std::int64_t noted_ns) {
  std::int64_t total = 0;
  for (const stack_interval &interval : blank)
    total += waited_beside_idle_ns(interval);
  return total >= noted_ns;
}

} // namespace test_support
