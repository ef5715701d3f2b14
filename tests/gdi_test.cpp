// GDI as the artwork loader uses it: a DIB section in a memory DC, BitBlt into a surface's DC
// with conversion to the display format, clipping, and the rules of GDI objects.
#include "support/test_display.h"

#include "gdi/device_context.h"
#include "gdi/dib_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using platform::pixel_layout;
using test_support::test_host_settings;

struct colour {
  std::uint8_t red, green, blue;
};

HBITMAP bitmap_of(int width, int height, const std::vector<colour> &pixels) {
  platform::dib_section dib;
  dib.width = width;
  dib.height = height;
  for (const colour &c : pixels) {
    dib.bgr.push_back(c.blue);
    dib.bgr.push_back(c.green);
    dib.bgr.push_back(c.red);
  }
  return platform::create_dib_section_object(std::move(dib));
}

// The loader's sequence: memory DC, bitmap selected, surface DC, BitBlt, and the clean-up.
BOOL blit_bitmap(IDirectDrawSurface *surface, HBITMAP bitmap, int x, int y, int width, int height,
                 int source_x = 0, int source_y = 0) {
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  EXPECT_NE(previous, nullptr);
  HDC surface_dc = nullptr;
  EXPECT_EQ(surface->GetDC(&surface_dc), DD_OK);
  const BOOL copied = BitBlt(surface_dc, x, y, width, height, memory, source_x, source_y, SRCCOPY);
  EXPECT_EQ(surface->ReleaseDC(surface_dc), DD_OK);
  EXPECT_TRUE(DeleteDC(memory));
  return copied;
}

TEST(Gdi, BitBltKeepsTheTopBitsOfEachChannel) {
  struct format_case {
    DWORD bpp;
    pixel_layout layout16;
    pixel_layout layout;
  };
  const format_case formats[] = {{24, pixel_layout::rgb565, pixel_layout::rgb888},
                                 {16, pixel_layout::rgb565, pixel_layout::rgb565},
                                 {16, pixel_layout::rgb555, pixel_layout::rgb555}};
  const std::vector<colour> colours = {
      {0, 255, 0}, // pure green: exactly the key
      {7, 247, 7}, // the nearest artwork colour: never the key
      {255, 255, 255}, {0, 0, 0}, {0x12, 0x34, 0x56}, {0x80, 0x04, 0xF8}, {3, 252, 4},
  };
  for (const format_case &f : formats) {
    test_host_settings settings;
    settings.layout16 = f.layout16;
    test_display display(settings);
    ASSERT_EQ(display.open(f.bpp), DD_OK);
    IDirectDrawSurface *surface = display.offscreen(int(colours.size()), 1, true);
    HBITMAP bitmap = bitmap_of(int(colours.size()), 1, colours);
    ASSERT_TRUE(blit_bitmap(surface, bitmap, 0, 0, int(colours.size()), 1));
    EXPECT_TRUE(DeleteObject(bitmap));
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const colour &c = colours[i];
      EXPECT_EQ(read_pixel(surface, int(i), 0),
                platform::encode_rgb(f.layout, c.red, c.green, c.blue))
          << "colour " << i << " bpp " << f.bpp;
    }
    EXPECT_EQ(read_pixel(surface, 0, 0), display.color_key);
    EXPECT_NE(read_pixel(surface, 1, 0), display.color_key);
  }
}

TEST(Gdi, BitBltIsClippedToBothSides) {
  struct clip_case {
    const char *name;
    int x, y, width, height, source_x, source_y;
  };
  // A 6×4 bitmap into a 10×5 surface.
  const clip_case cases[] = {
      {"inside", 2, 1, 6, 4, 0, 0},
      {"past the surface's right and bottom", 7, 3, 6, 4, 0, 0},
      {"before the surface's left and top", -2, -1, 6, 4, 0, 0},
      {"past the bitmap's right and bottom", 0, 0, 10, 5, 3, 2},
      {"before the bitmap's left", 4, 0, 6, 4, -3, 0},
      {"nothing in common", 0, 0, 3, 3, 7, 0},
  };
  std::vector<colour> pixels;
  for (int i = 0; i < 24; ++i)
    pixels.push_back({std::uint8_t(10 * i), std::uint8_t(i), std::uint8_t(200 - i)});
  const std::pair<pixel_layout, DWORD> formats[] = {
      {pixel_layout::rgb888, 24}, {pixel_layout::rgb565, 16}, {pixel_layout::rgb555, 16}};
  for (auto [layout, bpp] : formats)
    for (const clip_case &c : cases) {
      SCOPED_TRACE(int(layout));
      test_support::test_host_settings settings;
      if (layout == pixel_layout::rgb555)
        settings.layout16 = layout;
      test_display display(settings);
      ASSERT_EQ(display.open(bpp), DD_OK);
      IDirectDrawSurface *surface = display.offscreen(10, 5, false);
      HBITMAP bitmap = bitmap_of(6, 4, pixels);
      ASSERT_TRUE(blit_bitmap(surface, bitmap, c.x, c.y, c.width, c.height, c.source_x, c.source_y))
          << c.name;
      DeleteObject(bitmap);
      const std::vector<std::uint32_t> after = read_pixels(surface);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) {
          const int bx = x - c.x + c.source_x, by = y - c.y + c.source_y;
          const bool inside_block = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
          const bool inside_bitmap = bx >= 0 && bx < 6 && by >= 0 && by < 4;
          std::uint32_t expected = 0;
          if (inside_block && inside_bitmap) {
            const colour &p = pixels[by * 6 + bx];
            expected = platform::encode_rgb(layout, p.red, p.green, p.blue);
          }
          ASSERT_EQ(after[y * 10 + x], expected) << c.name << " at " << x << "," << y;
        }
    }
}

TEST(Gdi, APlannedBitBltFailureCopiesNothing) {
  test_host_settings settings;
  settings.faults = {{"BitBlt", 1, 1}};
  test_display display(settings);
  ASSERT_EQ(display.open(24), DD_OK);
  IDirectDrawSurface *surface = display.offscreen(2, 1, false);
  HBITMAP bitmap = bitmap_of(2, 1, {{1, 2, 3}, {4, 5, 6}});
  EXPECT_FALSE(blit_bitmap(surface, bitmap, 0, 0, 2, 1));
  EXPECT_EQ(read_pixels(surface), (std::vector<std::uint32_t>{0, 0}));
  EXPECT_TRUE(blit_bitmap(surface, bitmap, 0, 0, 2, 1));
  EXPECT_EQ(read_pixels(surface), (std::vector<std::uint32_t>{0x010203, 0x040506}));
  DeleteObject(bitmap);
}

TEST(Gdi, BitBltRefusesWhatItCannotDo) {
  test_display display;
  ASSERT_EQ(display.open(16), DD_OK);
  IDirectDrawSurface *surface = display.offscreen(4, 4, false);
  HBITMAP bitmap = bitmap_of(1, 1, {{9, 9, 9}});
  HDC memory = CreateCompatibleDC(nullptr);
  SelectObject(memory, bitmap);
  HDC surface_dc = nullptr;
  ASSERT_EQ(surface->GetDC(&surface_dc), DD_OK);
  EXPECT_FALSE(BitBlt(surface_dc, 0, 0, 1, 1, memory, 0, 0, 0x00660046)); // not a copy
  EXPECT_FALSE(BitBlt(surface_dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, memory, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(memory, 0, 0, 1, 1, surface_dc, 0, 0, SRCCOPY)); // 16 bits is no source
  EXPECT_FALSE(DeleteDC(surface_dc)); // a surface's DC goes back through ReleaseDC
  EXPECT_EQ(surface->ReleaseDC(surface_dc), DD_OK);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

TEST(Gdi, ObjectRules) {
  HBITMAP bitmap = bitmap_of(2, 2, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
  ASSERT_NE(bitmap, nullptr);
  const platform::dib_section *dib = platform::dib_section_of(bitmap);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->width, 2);
  EXPECT_EQ(dib->bgr[9], 4);

  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(first);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  HGDIOBJ original = SelectObject(first, bitmap);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(SelectObject(second, bitmap), nullptr); // one DC at a time
  EXPECT_FALSE(DeleteObject(bitmap));               // still selected
  EXPECT_EQ(SelectObject(first, original), bitmap);
  EXPECT_EQ(SelectObject(second, bitmap), original);
  // Deleting the DC lets go of the bitmap, which the loader then deletes.
  EXPECT_TRUE(DeleteDC(second));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(platform::dib_section_of(bitmap), nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(SelectObject(first, bitmap), nullptr);
  EXPECT_TRUE(DeleteDC(first));
  EXPECT_FALSE(DeleteDC(first));

  platform::dib_section short_of_pixels;
  short_of_pixels.width = 3;
  short_of_pixels.height = 3;
  short_of_pixels.bgr.assign(26, 0);
  EXPECT_EQ(platform::create_dib_section_object(short_of_pixels), nullptr);
  EXPECT_EQ(platform::create_dib_section_object(platform::dib_section{}), nullptr);
}

TEST(Gdi, AResetLeavesNoObjectOfAnEarlierRunAlive) {
  HBITMAP bitmap = bitmap_of(1, 1, {{1, 2, 3}});
  HDC memory = CreateCompatibleDC(nullptr);
  ASSERT_NE(SelectObject(memory, bitmap), nullptr);
  platform::reset_gdi_objects();
  EXPECT_EQ(platform::dib_section_of(bitmap), nullptr);
  EXPECT_FALSE(DeleteDC(memory));
  EXPECT_FALSE(DeleteObject(bitmap));
  // The stock bitmap is still there for the next memory DC.
  HDC next = CreateCompatibleDC(nullptr);
  ASSERT_NE(next, nullptr);
  HBITMAP other = bitmap_of(1, 1, {{4, 5, 6}});
  HGDIOBJ stock = SelectObject(next, other);
  EXPECT_NE(stock, nullptr);
  EXPECT_EQ(SelectObject(next, stock), other);
  EXPECT_TRUE(DeleteDC(next));
  EXPECT_TRUE(DeleteObject(other));
}

TEST(Gdi, ABackgroundLoadFillsTheWholeSurface) {
  test_host_settings settings;
  settings.layout16 = pixel_layout::rgb555;
  test_display display(settings);
  ASSERT_EQ(display.open(16), DD_OK);
  IDirectDrawSurface *background = display.offscreen(640, 480, false, 0x20004040);
  std::vector<colour> pixels;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      pixels.push_back({std::uint8_t(x / 2), std::uint8_t(y / 2), std::uint8_t(x ^ y)});
  HBITMAP bitmap = bitmap_of(640, 480, pixels);
  ASSERT_TRUE(blit_bitmap(background, bitmap, 0, 0, 640, 480));
  DeleteObject(bitmap);
  const std::vector<std::uint32_t> after = read_pixels(background);
  ASSERT_EQ(after.size(), pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i)
    ASSERT_EQ(after[i], platform::encode_rgb(pixel_layout::rgb555, pixels[i].red, pixels[i].green,
                                             pixels[i].blue))
        << i;
}

} // namespace
