#include "host/sdl/sdl_icon.h"
#include "user32/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void put16(std::vector<unsigned char> &out, unsigned value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}
void put32(std::vector<unsigned char> &out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// An image of an icon: 32×32 at 8 bits, colour index x % 4 (0 black, 1 red, 2 green, 3 blue),
// the top-left pixel transparent in the AND mask.
std::vector<unsigned char> icon_image_32(std::uint32_t colours_used = 4) {
  std::vector<unsigned char> image;
  put32(image, 40);
  put32(image, 32);
  put32(image, 64);
  put16(image, 1);
  put16(image, 8);
  for (int i = 0; i < 3; ++i)
    put32(image, 0); // compression, image size, horizontal resolution
  put32(image, 0);
  put32(image, colours_used);
  put32(image, 0);
  const std::uint32_t palette[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  for (std::uint32_t i = 0; i < (colours_used ? colours_used : 256); ++i) {
    std::uint32_t rgb = i < 4 ? palette[i] : 0x808080;
    image.push_back(rgb & 0xFF);
    image.push_back((rgb >> 8) & 0xFF);
    image.push_back((rgb >> 16) & 0xFF);
    image.push_back(0);
  }
  for (int row = 0; row < 32; ++row) // bottom up
    for (int x = 0; x < 32; ++x)
      image.push_back(x % 4);
  for (int row = 0; row < 32; ++row) { // bottom up; the last row is the top one
    unsigned char first = row == 31 ? 0x80 : 0x00;
    image.push_back(first);
    image.push_back(0);
    image.push_back(0);
    image.push_back(0);
  }
  return image;
}

// An .ico file with the given images, each entry claiming side×side.
std::vector<unsigned char>
icon_file(const std::vector<std::pair<int, std::vector<unsigned char>>> &images) {
  std::vector<unsigned char> file;
  put16(file, 0);
  put16(file, 1);
  put16(file, unsigned(images.size()));
  std::uint32_t offset = 6 + 16 * std::uint32_t(images.size());
  for (const auto &[side, image] : images) {
    file.push_back(std::uint8_t(side));
    file.push_back(std::uint8_t(side));
    file.push_back(0);
    file.push_back(0);
    put16(file, 1);
    put16(file, 8);
    put32(file, std::uint32_t(image.size()));
    put32(file, offset);
    offset += std::uint32_t(image.size());
  }
  for (const auto &entry : images)
    file.insert(file.end(), entry.second.begin(), entry.second.end());
  return file;
}

TEST(SdlIcon, DecodesThe32By32ImageTopRowFirstWithItsMask) {
  std::vector<unsigned char> small(100, 0);
  std::vector<unsigned char> file = icon_file({{16, small}, {32, icon_image_32()}});
  platform::icon_image image;
  ASSERT_TRUE(platform::decode_icon_32x32_8bit(file.data(), file.size(), image));
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 32);
  EXPECT_EQ(image.argb[0], 0x00000000u); // transparent
  EXPECT_EQ(image.argb[1], 0xFFFF0000u);
  EXPECT_EQ(image.argb[2], 0xFF00FF00u);
  EXPECT_EQ(image.argb[3], 0xFF0000FFu);
  EXPECT_EQ(image.argb[32], 0xFF000000u); // second row, opaque black
  EXPECT_EQ(image.argb[31 * 32 + 31], 0xFF0000FFu);
}

TEST(SdlIcon, RefusesFilesWithoutAUsableImage) {
  std::vector<unsigned char> good = icon_file({{32, icon_image_32()}});
  std::vector<unsigned char> truncated(good.begin(), good.end() - 1);
  std::vector<unsigned char> only_small = icon_file({{16, icon_image_32()}});
  std::vector<unsigned char> index_beyond_palette = icon_file({{32, icon_image_32(2)}});
  std::vector<unsigned char> not_an_icon = good;
  not_an_icon[2] = 2; // a cursor file
  std::vector<unsigned char> entry_past_the_end = good;
  entry_past_the_end[6 + 12] = 0xFF; // image offset far beyond the file
  const std::pair<const char *, std::vector<unsigned char>> cases[] = {
      {"truncated", truncated},
      {"only a 16x16 image", only_small},
      {"palette index beyond the palette", index_beyond_palette},
      {"a cursor file", not_an_icon},
      {"entry beyond the file", entry_past_the_end},
      {"empty", {}},
  };
  for (const auto &[what, file] : cases) {
    platform::icon_image image;
    EXPECT_FALSE(platform::decode_icon_32x32_8bit(file.data(), file.size(), image)) << what;
  }
}

TEST(SdlIcon, TheProgramsOwnIconGivesTheWindowItsPicture) {
  const platform::resource *icon = nullptr;
  for (std::size_t i = 0; i < platform::embedded_resource_count; ++i)
    if (std::string(platform::embedded_resources[i].type) == "ICON" &&
        std::string(platform::embedded_resources[i].name) == "IDI_MAIN_ICON")
      icon = &platform::embedded_resources[i];
  ASSERT_NE(icon, nullptr);
  platform::icon_image image;
  ASSERT_TRUE(platform::decode_icon_32x32_8bit(icon->data, icon->size, image));
  EXPECT_TRUE(std::any_of(image.argb.begin(), image.argb.end(),
                          [](std::uint32_t pixel) { return pixel >> 24 == 0xFF; }));
}

} // namespace
