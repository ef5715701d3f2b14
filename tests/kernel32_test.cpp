// KERNEL32 and WINMM as the intro meets them: the module handle, debug output in the ANSI code
// page, and the wrapping millisecond clock.
#include "support/test_host.h"

#include <gtest/gtest.h>
#include <mmsystem.h>
#include <windows.h>

#include <optional>
#include <string>

namespace {

class kernel32_test : public ::testing::Test {
protected:
  // Runs before the fixture's members are destroyed, so the current host is unset while host_
  // still exists.
  void TearDown() override { platform::set_current_host(nullptr); }

  // Builds a new host in place of any earlier one and makes it current. A reference from a
  // previous call is dead after that, so a test that calls this in a loop must take the new one
  // each time.
  test_support::test_host &use_host(test_support::test_host_settings settings = {}) {
    host_.emplace(std::move(settings));
    platform::set_current_host(&*host_);
    return *host_;
  }

  std::optional<test_support::test_host> host_;
};

TEST_F(kernel32_test, ModuleHandleIsTheExecutables) {
  HMODULE module = GetModuleHandleA(nullptr);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), module) << "stable";

  struct name_case {
    const char *name;
    bool executable;
  };
  // Only the bare file name with its extension matches, so the test program has to be built as
  // brevantic_tests. The same name behind a path gives null.
  const name_case cases[] = {
      {"brevantic_tests.exe", true},
      {"BREVANTIC_TESTS.EXE", true}, // module names ignore case
      {"brevantic_tests", false},    // no extension means a .dll
      {"kernel32.dll", false},
      {"/tmp/brevantic_tests.exe", false},
      {"..\\brevantic_tests.exe", false},
      {"", false},
  };
  for (const name_case &c : cases)
    EXPECT_EQ(GetModuleHandleA(c.name), c.executable ? module : nullptr) << c.name;
}

TEST_F(kernel32_test, DebugOutputIsConvertedFromWindows1252) {
  struct conversion {
    const char *ansi;
    const char *utf8;
  };
  const conversion cases[] = {
      {"Fehler bei BitBlt.\n", "Fehler bei BitBlt.\n"},
      {"Kein Ger\xE4tekontext!\n", "Kein Ger\u00E4tekontext!\n"},
      {"\x80 5", "\u20AC 5"},
      {"\x84Zitat\x93", "\u201EZitat\u201C"},
      {"\x8A\x9A\x9F\x99", "\u0160\u0161\u0178\u2122"},
      {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"}, // unassigned: C1 controls
      {"\xA0\xC4\xD6\xDC\xDF\xFF", "\u00A0\u00C4\u00D6\u00DC\u00DF\u00FF"},
      {"", ""},
  };
  for (const conversion &c : cases) {
    // A fresh host for each row, so debug_output holds that row's text alone.
    test_support::test_host &host = use_host();
    // Standard error is captured and thrown away to keep the test log readable; the check uses
    // what the host recorded.
    testing::internal::CaptureStderr();
    OutputDebugStringA(c.ansi);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(host.observations().debug_output, c.utf8) << c.ansi;
  }
}

TEST_F(kernel32_test, NullDebugOutputIsIgnored) {
  test_support::test_host &host = use_host();
  OutputDebugStringA(nullptr);
  EXPECT_EQ(host.observations().debug_output, "");
}

TEST_F(kernel32_test, TimeGetTimeWrapsAt32Bits) {
  test_support::test_host_settings settings;
  // Starts 21 ms before the clock returns to 0, so the 50 ms of three blanks must cross the wrap.
  settings.clock_start = 0xFFFFFFFFu - 20;
  test_support::test_host &host = use_host(settings);
  DWORD before = timeGetTime();
  EXPECT_GE(before, 0xFFFFFFFFu - 20);
  for (int blank = 0; blank < 3; ++blank)
    host.wait_vertical_blank();
  DWORD after = timeGetTime();
  EXPECT_LT(after, 100u) << "wrapped past zero";
  // Unsigned subtraction works modulo 2^32, so the difference holds across the wrap: from
  // 0xFFFFFFEB to 29 is 50.
  EXPECT_EQ(DWORD(after - before), 50u) << "three 60 Hz blanks, measured across the wrap";
}

} // namespace
