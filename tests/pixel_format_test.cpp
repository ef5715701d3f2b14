/*
 * Checks how encode_rgb packs 8-bit channels into the three pixel layouts, and that masks_of
 * reports for green exactly the bits encode_rgb sets for full green.
 */
#include "core/pixel_buffer.h"

#include <gtest/gtest.h>

namespace {

using platform::pixel_layout;

struct encode_case {
  pixel_layout layout;
  std::uint8_t red, green, blue;
  std::uint32_t expected;
};

TEST(PixelFormat, EncodingKeepsTheTopBitsOfEachChannel) {
  // Green 247 is 11110111: six bits keep 61, and 61 << 5 is 0x07A0; five bits keep 30, and 30 << 5
  // is 0x03C0. Red and blue 7 lie below the kept bits and vanish.
  const encode_case cases[] = {
      {pixel_layout::rgb888, 0, 255, 0, 0x00FF00},
      {pixel_layout::rgb565, 0, 255, 0, 0x07E0},
      {pixel_layout::rgb555, 0, 255, 0, 0x03E0},
      {pixel_layout::rgb888, 7, 247, 7, 0x07F707},
      {pixel_layout::rgb565, 7, 247, 7, 0x07A0},
      {pixel_layout::rgb555, 7, 247, 7, 0x03C0},
      {pixel_layout::rgb565, 255, 255, 255, 0xFFFF},
      {pixel_layout::rgb555, 255, 255, 255, 0x7FFF},
      {pixel_layout::rgb888, 0x12, 0x34, 0x56, 0x123456},
  };
  for (const encode_case &c : cases)
    EXPECT_EQ(platform::encode_rgb(c.layout, c.red, c.green, c.blue), c.expected)
        << "layout " << int(c.layout) << " rgb " << int(c.red) << "," << int(c.green) << ","
        << int(c.blue);
}

TEST(PixelFormat, GreenMaskIsPureGreen) {
  for (pixel_layout layout : {pixel_layout::rgb888, pixel_layout::rgb565, pixel_layout::rgb555})
    EXPECT_EQ(platform::masks_of(layout).green, platform::encode_rgb(layout, 0, 255, 0));
}

} // namespace
