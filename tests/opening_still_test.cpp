// The opening's still, composed from pictures a fixture loader hands out.
#include "shared/opening_still.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A picture of one colour, with its top-left pixel the key colour.
still_picture solid(int width, int height, std::uint8_t blue, std::uint8_t green,
                    std::uint8_t red) {
  still_picture picture{width, height, {}};
  for (int at = 0; at < width * height; ++at)
    picture.bgr.insert(picture.bgr.end(), {blue, green, red});
  // Only this one pixel is keyed, so a picture can show both cases: what lies beneath at its
  // corner, its own colour elsewhere. The write needs a picture of at least one pixel.
  picture.bgr[0] = 0, picture.bgr[1] = 255, picture.bgr[2] = 0;
  return picture;
}

// Runs the composer with the map as its picture source: a name absent from the map makes the
// loader return false, which is how a test stages a failed load.
std::vector<std::uint32_t> compose(std::map<std::string, still_picture> pictures, int &width,
                                   int &height) {
  return compose_opening_still(
      [&](const char *name, still_picture &picture) {
        auto found = pictures.find(name);
        if (found == pictures.end())
          return false;
        picture = found->second;
        return true;
      },
      width, height);
}

TEST(OpeningStill, LogoAndNameOverTheBackgroundWithTheirKeyColourLeftOut) {
  int width, height;
  std::vector<std::uint32_t> still = compose({{"BACKGROUND", solid(320, 240, 1, 2, 3)},
                                              {"LOGO", solid(320, 90, 4, 5, 6)},
                                              {"NAME", solid(262, 14, 7, 8, 9)}},
                                             width, height);
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 240);
  ASSERT_EQ(still.size(), std::size_t(320 * 240));
  // Pixels run row by row from the top left, with red in the high byte: the background's blue 1,
  // green 2, red 3 reads 0x030201.
  auto at = [&](int x, int y) { return still[std::size_t(y) * width + x]; };
  // The background's own key pixel is taken as it is: it covers the display.
  EXPECT_EQ(at(1, 0), 0x030201u);
  // The logo's 90 rows start at row 2, so they end at row 91 and row 92 is background again.
  EXPECT_EQ(at(0, 2), 0x030201u) << "the logo's key pixel shows the background";
  EXPECT_EQ(at(1, 2), 0x060504u);
  EXPECT_EQ(at(319, 91), 0x060504u);
  EXPECT_EQ(at(0, 92), 0x030201u);
  // The name's corner is at (30, 96); 262 by 14 pixels from there end at column 291 and row 109,
  // and the checks step just past each edge.
  EXPECT_EQ(at(30, 96), 0x030201u) << "the name's key pixel shows the background";
  EXPECT_EQ(at(31, 96), 0x090807u);
  EXPECT_EQ(at(291, 109), 0x090807u);
  EXPECT_EQ(at(292, 109), 0x030201u);
  EXPECT_EQ(at(291, 110), 0x030201u);
}

TEST(OpeningStill, NothingWhenAPictureIsMissingOrMalformed) {
  still_picture short_rows = solid(262, 14, 7, 8, 9);
  // The size still says 262 by 14, which takes 11004 bytes, but 11003 remain.
  short_rows.bgr.pop_back();
  for (const auto &[name, name_picture] :
       std::map<std::string, still_picture>{{"missing", {}}, {"short rows", short_rows}}) {
    SCOPED_TRACE(name);
    std::map<std::string, still_picture> pictures = {{"BACKGROUND", solid(320, 240, 1, 2, 3)},
                                                     {"LOGO", solid(320, 90, 4, 5, 6)}};
    if (name != "missing")
      pictures["NAME"] = name_picture;
    int width, height;
    EXPECT_TRUE(compose(pictures, width, height).empty());
  }
}

} // namespace
