// Bitmap resources as LoadImageA reads them: packed DIBs decoded and refused, and scaling by
// pixel replication.
#include "support/packed_dib.h"
#include "support/test_host.h"
#include "user32/images.h"
#include "user32/resources.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>

namespace platform {
extern const resource fixture_resources[];
extern const std::size_t fixture_resource_count;
} // namespace platform

namespace {

bgr_pixel pixel_at(const platform::dib_section &dib, int x, int y) {
  const std::uint8_t *p = dib.bgr.data() + (std::size_t(y) * dib.width + x) * 3;
  return {p[0], p[1], p[2]};
}

platform::dib_section coded_dib(int width, int height) {
  platform::dib_section dib;
  std::vector<std::uint8_t> packed = make_packed_dib(width, height, pixel_code);
  EXPECT_TRUE(platform::decode_packed_dib(packed.data(), packed.size(), dib));
  return dib;
}

void put_u32(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = (value >> (8 * i)) & 0xFF;
}

TEST(images, DecodesRowsTopFirstWhateverTheStoredOrder) {
  struct layout {
    const char *name;
    int width, height;
    packed_dib_options options;
  };
  const layout cases[] = {
      {"bottom-up", 5, 3, {}}, // 15 bytes a row, padded to 16
      {"top-down", 5, 3, {.top_down = true}},
      {"rows without padding", 4, 2, {}}, // 12 bytes a row
      {"one pixel", 1, 1, {}},
      {"a colour table before the pixels", 3, 2, {.colour_table = 16}},
      {"the glyph strip's size", 708, 17, {}},
  };
  for (const layout &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> packed = make_packed_dib(c.width, c.height, pixel_code, c.options);
    platform::dib_section dib;
    ASSERT_TRUE(platform::decode_packed_dib(packed.data(), packed.size(), dib));
    ASSERT_EQ(dib.width, c.width);
    ASSERT_EQ(dib.height, c.height);
    ASSERT_EQ(dib.bgr.size(), std::size_t(c.width) * c.height * 3) << "rows tightly packed";
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(pixel_at(dib, x, y), pixel_code(x, y)) << x << "," << y;
  }
}

TEST(images, RefusesMalformedBitmapsWithoutReadingPastThem) {
  struct damage {
    const char *name;
    std::function<void(std::vector<std::uint8_t> &)> apply;
  };
  const damage cases[] = {
      {"truncated header", [](auto &b) { b.resize(39); }},
      {"nothing at all", [](auto &b) { b.clear(); }},
      {"a core header", [](auto &b) { put_u32(b, 0, 12); }},
      {"a header longer than the data",
       [](auto &b) { put_u32(b, 0, std::uint32_t(b.size() + 1)); }},
      {"8 bits per pixel", [](auto &b) { b[14] = 8; }},
      {"32 bits per pixel", [](auto &b) { b[14] = 32; }},
      {"run-length compressed", [](auto &b) { put_u32(b, 16, 1); }},
      {"bit fields", [](auto &b) { put_u32(b, 16, 3); }},
      {"two planes", [](auto &b) { b[12] = 2; }},
      {"width 0", [](auto &b) { put_u32(b, 4, 0); }},
      {"negative width", [](auto &b) { put_u32(b, 4, std::uint32_t(-4)); }},
      {"height 0", [](auto &b) { put_u32(b, 8, 0); }},
      {"pixels one byte short", [](auto &b) { b.pop_back(); }},
      {"taller than the pixels", [](auto &b) { put_u32(b, 8, 4); }},
      {"top-down taller than the pixels", [](auto &b) { put_u32(b, 8, std::uint32_t(-4)); }},
      {"wider than the pixels", [](auto &b) { put_u32(b, 4, 5); }},
      {"a colour table past the end", [](auto &b) { put_u32(b, 32, 1); }},
      {"a colour table of 2^32-1 entries", [](auto &b) { put_u32(b, 32, 0xFFFFFFFF); }},
      {"a size that overflows",
       [](auto &b) {
         put_u32(b, 4, 0x7FFFFFFF);
         put_u32(b, 8, 0x7FFFFFFF);
       }},
      {"the lowest height", [](auto &b) { put_u32(b, 8, 0x80000000); }},
      {"too big for GDI",
       [](auto &b) {
         put_u32(b, 4, 0x2AAAAAAB); // a row of just over 2^31 bytes
         put_u32(b, 8, 1);
       }},
  };
  for (const damage &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = make_packed_dib(4, 3, pixel_code);
    c.apply(bytes);
    // A copy of exactly the right size, so that AddressSanitizer sees any read past its end.
    auto exact = std::make_unique<std::uint8_t[]>(bytes.size() + 1);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    platform::dib_section dib;
    dib.width = 99;
    EXPECT_FALSE(platform::decode_packed_dib(exact.get(), bytes.size(), dib));
    EXPECT_EQ(dib.width, 99) << "left untouched";
  }
  platform::dib_section dib;
  EXPECT_FALSE(platform::decode_packed_dib(nullptr, 100, dib));
}

TEST(images, DoublingMakesTwoByTwoBlocks) {
  platform::dib_section source = coded_dib(320, 240);
  platform::dib_section scaled;
  ASSERT_TRUE(platform::scale_dib(source, 640, 480, scaled));
  ASSERT_EQ(scaled.width, 640);
  ASSERT_EQ(scaled.height, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(pixel_at(scaled, x, y), pixel_code(x / 2, y / 2)) << x << "," << y;
}

TEST(images, ScalesToAnySizeByReplication) {
  struct scaling {
    int from_width, from_height, to_width, to_height;
    std::vector<int> columns; // the source column of each target column
    std::vector<int> rows;
  };
  const scaling cases[] = {
      {3, 2, 5, 3, {0, 0, 1, 1, 2}, {0, 0, 1}}, {2, 1, 7, 1, {0, 0, 0, 0, 1, 1, 1}, {0}},
      {4, 4, 2, 3, {0, 2}, {0, 1, 2}}, // fewer columns: every other one
      {5, 1, 5, 2, {0, 1, 2, 3, 4}, {0, 0}},    {4, 2, 4, 2, {0, 1, 2, 3}, {0, 1}}, // its own size
  };
  for (const scaling &c : cases) {
    SCOPED_TRACE(testing::Message() << c.from_width << "x" << c.from_height << " to " << c.to_width
                                    << "x" << c.to_height);
    platform::dib_section scaled;
    ASSERT_TRUE(platform::scale_dib(coded_dib(c.from_width, c.from_height), c.to_width, c.to_height,
                                    scaled));
    ASSERT_EQ(scaled.bgr.size(), std::size_t(c.to_width) * c.to_height * 3);
    for (int y = 0; y < c.to_height; ++y)
      for (int x = 0; x < c.to_width; ++x)
        EXPECT_EQ(pixel_at(scaled, x, y), pixel_code(c.columns[x], c.rows[y])) << x << "," << y;
  }
}

TEST(images, RefusesSizesNoBitmapCanHave) {
  platform::dib_section source = coded_dib(2, 2);
  const int sizes[][2] = {{0, 5}, {5, 0}, {-1, 5}, {INT_MAX, INT_MAX}, {0x2AAAAAAB, 1}};
  for (const auto &size : sizes) {
    platform::dib_section scaled;
    EXPECT_FALSE(platform::scale_dib(source, size[0], size[1], scaled))
        << size[0] << "x" << size[1];
  }
}

// LoadImageA over the fixture resource list, which the build compiles as it compiles the
// artwork: CHECKER is 3×2 and wide_strip 5×1, both coloured by pixel_code.
class load_image_test : public ::testing::Test {
protected:
  void SetUp() override { use_host({}); }

  void TearDown() override {
    platform::set_resources(nullptr, 0);
    platform::set_current_host(nullptr);
  }

  void use_host(test_support::test_host_settings settings) {
    host_.emplace(std::move(settings));
    platform::set_current_host(&*host_);
    platform::set_resources(platform::fixture_resources, platform::fixture_resource_count);
  }

  static HANDLE load(LPCSTR name, int cx, int cy, UINT type = IMAGE_BITMAP,
                     UINT flags = LR_CREATEDIBSECTION) {
    return LoadImageA(GetModuleHandleA(nullptr), name, type, cx, cy, flags);
  }

  std::optional<test_support::test_host> host_;
};

TEST_F(load_image_test, LoadsAResourceByNameAtTheAskedSize) {
  struct load_case {
    const char *name;
    int source_width, source_height;
    int cx, cy;
    int width, height;
  };
  const load_case cases[] = {
      {"CHECKER", 3, 2, 0, 0, 3, 2},      // 0 means the bitmap's own size
      {"checker", 3, 2, 3, 2, 3, 2},      // names ignore case
      {"CHECKER", 3, 2, 6, 4, 6, 4},      // doubled: 2×2 blocks
      {"CHECKER", 3, 2, 7, 0, 7, 2},      // widened only
      {"Wide_Strip", 5, 1, 10, 3, 10, 3}, // rows of 15 bytes, padded in the resource
  };
  for (const load_case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " at " << c.cx << "x" << c.cy);
    HANDLE bitmap = load(c.name, c.cx, c.cy);
    ASSERT_NE(bitmap, nullptr);
    const platform::dib_section *dib = platform::dib_section_of(bitmap);
    ASSERT_NE(dib, nullptr);
    ASSERT_EQ(dib->width, c.width);
    ASSERT_EQ(dib->height, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(pixel_at(*dib, x, y),
                  pixel_code(x * c.source_width / c.width, y * c.source_height / c.height))
            << x << "," << y;
    EXPECT_TRUE(DeleteObject(bitmap));
  }
}

TEST_F(load_image_test, AnswersNullForWhatItCannotLoad) {
  struct refusal {
    const char *name;
    HANDLE bitmap;
  };
  const refusal cases[] = {
      {"no such resource", load("FPS", 170, 8)},
      {"an icon is no bitmap", load("FIXTURE_ICON", 0, 0)},
      {"not as an icon", load("CHECKER", 0, 0, IMAGE_ICON)},
      {"not from a file", load("CHECKER", 0, 0, IMAGE_BITMAP, 0x10)},
      {"a negative width", load("CHECKER", -6, 4)},
      {"a numeric name", load(MAKEINTRESOURCEA(1), 0, 0)},
      {"a null name", load(nullptr, 0, 0)},
      {"another module", LoadImageA(reinterpret_cast<HINSTANCE>(0x5000), "CHECKER", IMAGE_BITMAP, 0,
                                    0, LR_CREATEDIBSECTION)},
      {"no module", LoadImageA(nullptr, "CHECKER", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)},
  };
  for (const refusal &c : cases)
    EXPECT_EQ(c.bitmap, nullptr) << c.name;
}

TEST_F(load_image_test, AMalformedResourceLoadsAsNull) {
  std::vector<std::uint8_t> truncated = make_packed_dib(4, 4, pixel_code);
  truncated.resize(truncated.size() - 1);
  const platform::resource table[] = {{"BITMAP", "BROKEN", truncated.data(), truncated.size()}};
  platform::set_resources(table, 1);
  EXPECT_EQ(load("BROKEN", 0, 0), nullptr);
  EXPECT_EQ(load("BROKEN", 8, 8), nullptr);
}

TEST_F(load_image_test, FollowsTheFaultPlan) {
  test_support::test_host_settings settings;
  settings.faults = {{"LoadImageA", 2, 1}};
  use_host(settings);
  HANDLE first = load("CHECKER", 0, 0);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(load("CHECKER", 0, 0), nullptr) << "the second call is planned to fail";
  HANDLE third = load("CHECKER", 0, 0);
  EXPECT_NE(third, nullptr);
  DeleteObject(first);
  DeleteObject(third);
}

} // namespace
