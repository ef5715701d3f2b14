// Runs part of a test in a forked child on the test host, for tests that call the intro's own
// operations: the intro's globals start there from their values at load, and the test program's
// stay untouched for the tests after it.
#pragma once

#include "support/test_host.h"
#include "user32/resources.h"

#include <functional>
#include <string>
#include <vector>

struct child_result {
  int exit_code = -1; // 0 when the body returned
  std::string signal; // non-empty when the child died of a signal
  std::string report; // what the body returned: empty when everything held
};

// `resources` is the table LoadImageA searches; when empty, the built-in artwork.
child_result run_in_child(const test_support::test_host_settings &settings,
                          const std::vector<platform::resource> &resources,
                          const std::function<std::string(test_support::test_host &host)> &body);
