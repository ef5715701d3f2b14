// The picture's place on a larger output and whether it is filtered, from the table of cases the
// page's test runs against the web build's export of the same placement.
#include "host/picture_place.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct place_case {
  std::string line; // as the table has it, for the failure's message
  platform::scaling_mode mode = platform::scaling_mode::whole;
  int output_width = 0, output_height = 0;
  platform::picture_place expected;
  bool filtered = false;
};

// tests/fixtures/picture_places.txt: "mode WxH x y width height block filtered" a line; lines
// that are empty or start with # are comments.
std::vector<place_case> table_of_places() {
  std::istringstream lines(test_support::read_file(std::string(BREVANTIC_SOURCE_DIR) +
                                                   "/tests/fixtures/picture_places.txt"));
  std::vector<place_case> cases;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream fields(line);
    place_case c;
    c.line = line;
    std::string mode, output;
    char by = 0;
    int filtered = 0;
    fields >> mode >> output >> c.expected.x >> c.expected.y >> c.expected.width >>
        c.expected.height >> c.expected.block >> filtered;
    std::istringstream(output) >> c.output_width >> by >> c.output_height;
    EXPECT_TRUE(fields && by == 'x' && (mode == "whole" || mode == "sharp")) << line;
    c.mode = mode == "sharp" ? platform::scaling_mode::sharp : platform::scaling_mode::whole;
    c.expected.display_width = 320;
    c.expected.display_height = 240;
    c.filtered = filtered != 0;
    cases.push_back(c);
  }
  return cases;
}

TEST(PicturePlace, TheDisplayGrowsByTheLargestWholeMultipleThatFits) {
  struct scale_case {
    int output_width, output_height, expected;
  };
  const scale_case cases[] = {
      {1024, 768, 3}, {1920, 1080, 4}, {2560, 1440, 6}, {1280, 1024, 4},
      {640, 480, 2},  {320, 240, 1},   {319, 240, 1},   {100, 100, 1},
  };
  for (const scale_case &c : cases)
    EXPECT_EQ(platform::whole_scale_to_fit(c.output_width, c.output_height, 320, 240), c.expected)
        << c.output_width << "x" << c.output_height;
}

// Whole multiples centred, or the largest 4:3 centred with the whole multiple each pixel becomes
// before it is filtered down; filtered exactly where the picture is not that multiple itself.
TEST(PicturePlace, ThePicturesPlaceAndFilterForEachModeAsTheTableSays) {
  const std::vector<place_case> cases = table_of_places();
  ASSERT_GE(cases.size(), 10u);
  for (const place_case &c : cases) {
    platform::picture_place got =
        platform::place_picture(c.mode, c.output_width, c.output_height, 320, 240);
    EXPECT_EQ(got, c.expected) << c.line << ": got " << got.x << "," << got.y << " " << got.width
                               << "x" << got.height << " from " << got.block << "x";
    EXPECT_EQ(got.filtered(), c.filtered) << c.line;
  }
  // The placement never makes one that is a whole multiple in one direction only; such a place
  // is filtered all the same.
  EXPECT_TRUE((platform::picture_place{0, 0, 640, 479, 2, 320, 240}.filtered()));
  EXPECT_TRUE((platform::picture_place{0, 0, 639, 480, 2, 320, 240}.filtered()));
}

} // namespace
