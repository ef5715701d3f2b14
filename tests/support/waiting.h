// Waiting in tests for something another thread or process does, for a bounded time.
#pragma once

#include <chrono>
#include <thread>

namespace test_support {

// Polls `ready` every `interval` until it holds (true) or `limit` has passed (false).
template <typename Predicate>
bool wait_until(Predicate ready, std::chrono::milliseconds limit,
                std::chrono::milliseconds interval = std::chrono::milliseconds(100)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

} // namespace test_support
