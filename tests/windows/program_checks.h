// The checks of a Windows program that a test runs under Wine: each failed one printed in a
// line, and their number the program's exit status.
#pragma once

#include <cstdio>

inline int g_failures = 0;

inline void check(bool holds, const char *what) {
  if (!holds) {
    std::printf("FAILED: %s\n", what);
    ++g_failures;
  }
}
