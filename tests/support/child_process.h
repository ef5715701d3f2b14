// The one way tests run part of themselves in a forked child: the intro's globals start there
// from their values at load, and the test program's stay untouched for the tests after it.
#pragma once

#include <functional>
#include <string>

namespace test_support {

struct child_exit {
  int exit_code = -1; // the child's exit status when it ended by itself
  std::string signal; // non-empty when it died of a signal (SIGALRM when it ran out of time)
};

// Runs `body` in a forked child, which exits with what `body` returns without running any
// destructor or exit handler of the test program. A child still running after `limit_seconds`
// is ended, so a test that hangs fails instead.
child_exit run_forked(const std::function<int()> &body, int limit_seconds);

} // namespace test_support
