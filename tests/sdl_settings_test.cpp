/*
 * Checks how environment values become the SDL host's settings and what is said about values that
 * are refused. Each test hands a small map to `read`, which stands in for the real environment,
 * then looks at two results together: the returned settings and the complaints text. The tests go
 * from nothing set, through one valid or one invalid variable at a time, to a mixture of both.
 */
#include "host/sdl/sdl_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

using platform::pixel_layout;
using platform::sdl_host_settings;

// The lookup hands out pointers into the map's own strings, so the map must outlive the call. The
// braced maps the tests pass do, since a temporary lasts until the end of the full expression.
sdl_host_settings read(const std::map<std::string, std::string> &environment,
                       std::string &complaints) {
  return platform::read_sdl_host_settings(
      [&](const char *name) -> const char * {
        auto found = environment.find(name);
        // Null means unset, which is different from a variable set to nothing: the first must be
        // silent, while the second yields "" and is refused with a complaint.
        return found == environment.end() ? nullptr : found->second.c_str();
      },
      complaints);
}

TEST(SdlHostSettings, UnsetMeansFullScreenAt60HzWithBothDepthsIn565) {
  std::string complaints;
  sdl_host_settings settings = read({}, complaints);
  EXPECT_FALSE(settings.windowed);
  EXPECT_EQ(settings.refresh_hz, 60);
  EXPECT_EQ(settings.offered_depths, (std::vector<int>{24, 16}));
  EXPECT_EQ(settings.layout16, pixel_layout::rgb565);
  EXPECT_EQ(complaints, "");
}

// One variable is set per case, yet all four settings are listed, so a variable that disturbs a
// setting other than its own is noticed.
struct valid_case {
  const char *name;
  const char *value;
  bool windowed;
  int refresh_hz;
  std::vector<int> depths;
  pixel_layout layout16;
};

TEST(SdlHostSettings, ValidValuesAreTaken) {
  const pixel_layout rgb565 = pixel_layout::rgb565;
  // 1 and 1000 are the two ends of the accepted refresh range; their neighbours 0 and 1001 are
  // refused in the next test. "16,24" shows that the order of the list is kept. Where the expected
  // result equals the default, as with "24, 16", only the empty complaints tell acceptance from
  // refusal.
  const valid_case cases[] = {
      {"BREVANTIC_WINDOWED", "1", true, 60, {24, 16}, rgb565},
      {"BREVANTIC_WINDOWED", "0", false, 60, {24, 16}, rgb565},
      {"BREVANTIC_REFRESH", "75", false, 75, {24, 16}, rgb565},
      {"BREVANTIC_REFRESH", "1", false, 1, {24, 16}, rgb565},
      {"BREVANTIC_REFRESH", "1000", false, 1000, {24, 16}, rgb565},
      {"BREVANTIC_DEPTHS", "16", false, 60, {16}, rgb565},
      {"BREVANTIC_DEPTHS", "24", false, 60, {24}, rgb565},
      {"BREVANTIC_DEPTHS", "16,24", false, 60, {16, 24}, rgb565},
      {"BREVANTIC_DEPTHS", "24, 16", false, 60, {24, 16}, rgb565},
      {"BREVANTIC_16BIT_LAYOUT", "555", false, 60, {24, 16}, pixel_layout::rgb555},
      {"BREVANTIC_16BIT_LAYOUT", "565", false, 60, {24, 16}, rgb565},
  };
  for (const valid_case &c : cases) {
    std::string complaints;
    sdl_host_settings settings = read({{c.name, c.value}}, complaints);
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    EXPECT_EQ(settings.windowed, c.windowed);
    EXPECT_EQ(settings.refresh_hz, c.refresh_hz);
    EXPECT_EQ(settings.offered_depths, c.depths);
    EXPECT_EQ(settings.layout16, c.layout16);
    EXPECT_EQ(complaints, "");
  }
}

TEST(SdlHostSettings, AnInvalidValueKeepsTheDefaultAndSaysSoInOneLine) {
  // One bad element spoils a whole list: "24,32" must not leave {24} behind, and a repeated depth
  // or a trailing comma is refused too. 9999999999 is a well-formed number that does not fit a
  // 32-bit int.
  const std::pair<const char *, const char *> cases[] = {
      {"BREVANTIC_WINDOWED", "yes"},
      {"BREVANTIC_WINDOWED", ""},
      {"BREVANTIC_WINDOWED", "2"},
      {"BREVANTIC_REFRESH", "0"},
      {"BREVANTIC_REFRESH", "1001"},
      {"BREVANTIC_REFRESH", "abc"},
      {"BREVANTIC_REFRESH", "-60"},
      {"BREVANTIC_REFRESH", "59.94"},
      {"BREVANTIC_REFRESH", "9999999999"},
      {"BREVANTIC_DEPTHS", "32"},
      {"BREVANTIC_DEPTHS", "24,32"},
      {"BREVANTIC_DEPTHS", "24,24"},
      {"BREVANTIC_DEPTHS", ""},
      {"BREVANTIC_DEPTHS", "24,"},
      {"BREVANTIC_16BIT_LAYOUT", "556"},
      {"BREVANTIC_16BIT_LAYOUT", "rgb565"},
  };
  const sdl_host_settings defaults;
  for (const auto &[name, value] : cases) {
    std::string complaints;
    sdl_host_settings settings = read({{name, value}}, complaints);
    SCOPED_TRACE(std::string(name) + "=" + value);
    EXPECT_EQ(settings.windowed, defaults.windowed);
    EXPECT_EQ(settings.refresh_hz, defaults.refresh_hz);
    EXPECT_EQ(settings.offered_depths, defaults.offered_depths);
    EXPECT_EQ(settings.layout16, defaults.layout16);
    // Exactly one newline, found at the very end, means one complete line.
    EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), 1);
    EXPECT_EQ(complaints.back(), '\n');
    EXPECT_NE(complaints.find(name), std::string::npos) << complaints;
    // The value is expected in quotes, so that even an empty one is visible, as "".
    EXPECT_NE(complaints.find(std::string("\"") + value + "\""), std::string::npos) << complaints;
  }
}

// Two good and two bad values are read in one call: a refusal must neither stop the reading nor
// undo its neighbours, and the complaints must add up to two lines.
TEST(SdlHostSettings, EachInvalidValueIsSaidOnceWhileValidOnesStillApply) {
  std::string complaints;
  sdl_host_settings settings = read({{"BREVANTIC_WINDOWED", "1"},
                                     {"BREVANTIC_REFRESH", "fast"},
                                     {"BREVANTIC_DEPTHS", "8"},
                                     {"BREVANTIC_16BIT_LAYOUT", "555"}},
                                    complaints);
  EXPECT_TRUE(settings.windowed);
  EXPECT_EQ(settings.refresh_hz, 60);
  EXPECT_EQ(settings.offered_depths, (std::vector<int>{24, 16}));
  EXPECT_EQ(settings.layout16, pixel_layout::rgb555);
  EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), 2) << complaints;
}

} // namespace
