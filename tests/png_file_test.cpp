// Our PNG writer, read back by libpng: an independent decoder sees the pixels we wrote.
#include "media/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct decoded_png {
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int colour_type = -1, bit_depth = 0;
  std::vector<std::uint8_t> pixels;
};

decoded_png decode(const std::vector<std::uint8_t> &file) {
  decoded_png result;
  png_image image;
  // libpng's simplified reader needs the structure cleared and the version set before its first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
    return result;
  bool alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
  // Chosen before PNG_IMAGE_SIZE, which depends on it: 3 or 4 bytes a pixel, the same packing as
  // picture, so the two vectors compare directly.
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  result.pixels.resize(PNG_IMAGE_SIZE(image));
  result.ok = png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) != 0;
  result.width = image.width;
  result.height = image.height;
  result.colour_type = alpha ? 6 : 2;
  // Read from the raw file: 8 signature bytes, 4 of length, 4 of chunk type, 4 of width and 4 of
  // height come before the bit depth.
  result.bit_depth = file[24];
  return result;
}

// Flat areas, edges, gradients and noise.
std::vector<std::uint8_t> picture(int width, int height, int channels) {
  std::vector<std::uint8_t> pixels;
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        // Unsigned arithmetic wraps, and the seed is fixed, so equal sizes give equal pictures.
        noise = noise * 1103515245 + 12345;
        // At height 240, rows 0 to 79 are a gradient that wraps at 256 (x = 37 gives 259, stored
        // as 3), rows 80 to 159 are 8-pixel checks, and the rest is noise. At height 1 both limits
        // are 0, so the single row is noise.
        std::uint8_t value = y < height / 3       ? std::uint8_t(x * 7 + c * 50)
                             : y < 2 * height / 3 ? std::uint8_t((x / 8 + y / 8) % 2 ? 255 : c)
                                                  : std::uint8_t(noise >> 16);
        pixels.push_back(value);
      }
  return pixels;
}

TEST(PngFile, LibpngReadsBackEveryPixel) {
  struct shape {
    int width, height, channels;
  };
  for (shape s : {shape{320, 240, 3}, shape{32, 32, 4}, shape{1, 1, 3}, shape{5, 3, 4}}) {
    std::vector<std::uint8_t> pixels = picture(s.width, s.height, s.channels);
    decoded_png png = decode(media::encode_png(pixels.data(), s.width, s.height, s.channels));
    ASSERT_TRUE(png.ok) << s.width << "x" << s.height;
    EXPECT_EQ(png.width, png_uint_32(s.width));
    EXPECT_EQ(png.height, png_uint_32(s.height));
    EXPECT_EQ(png.colour_type, s.channels == 4 ? 6 : 2);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.pixels, pixels) << s.width << "x" << s.height << "x" << s.channels;
  }
}

TEST(PngFile, SamePixelsGiveTheSameBytes) {
  std::vector<std::uint8_t> pixels = picture(64, 48, 3);
  EXPECT_EQ(media::encode_png(pixels.data(), 64, 48, 3),
            media::encode_png(pixels.data(), 64, 48, 3));
}

TEST(PngFile, WritingIntoAMissingFolderFails) {
  // 2 x 2 pixels of 3 channels, so the folder is the one thing wrong with the call.
  std::vector<std::uint8_t> pixels(12);
  EXPECT_FALSE(media::write_png("/nonexistent-folder/frame.png", pixels.data(), 2, 2, 3));
}

} // namespace
