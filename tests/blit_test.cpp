// The software blitter against a pixel-by-pixel model of what each operation means.
#include "core/pixel_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using platform::blit_area;
using platform::pixel_buffer;
using platform::pixel_layout;

// The layouts cover both pixel sizes, three bytes and two. The two 16-bit ones differ in the width
// of green and so in the key.
const pixel_layout all_layouts[] = {pixel_layout::rgb888, pixel_layout::rgb565,
                                    pixel_layout::rgb555};

// A store with a pitch wider than its rows, so row arithmetic that ignores the pitch shows.
struct image {
  // Members are initialised in the order they are declared, so bytes must stay ahead of store,
  // whose size depends on it. A 48-pixel row of rgb888 has a pitch of 48 * 3 + 5 = 149.
  image(int width, int height, pixel_layout layout)
      : bytes(platform::bytes_per_pixel(layout)),
        store(std::size_t(width * bytes + 5) * height, 0xEE) {
    view = {store.data(), width * bytes + 5, width, height, layout};
  }

  // Puts the pixel together low byte first and leaves the upper bits zero, so the result compares
  // directly with a key.
  std::uint32_t get(int x, int y) const {
    std::uint32_t value = 0;
    for (int b = 0; b < bytes; ++b)
      value |= std::uint32_t(store[std::size_t(y) * view.pitch + x * bytes + b]) << (8 * b);
    return value;
  }
  // The inverse of get: bits beyond the pixel's bytes are dropped.
  void set(int x, int y, std::uint32_t value) {
    for (int b = 0; b < bytes; ++b)
      store[std::size_t(y) * view.pitch + x * bytes + b] = std::uint8_t(value >> (8 * b));
  }

  int bytes;
  std::vector<std::uint8_t> store;
  // Points into store. A copied image has bytes of its own, but its view still points at the
  // original's; get and set are unaffected, as they take only the pitch from the view.
  pixel_buffer view;
};

// The green mask is full green without red or blue, for rgb565 0x07E0.
std::uint32_t green_key(pixel_layout layout) { return platform::masks_of(layout).green; }

// Pixels that are the key about half the time, in runs of varied length, and otherwise colours
// that differ from the key in one channel only, the near misses a sloppy compare lets through.
void paint(image &picture, std::uint32_t key, unsigned seed) {
  // A fixed seed gives the same picture on every run, so a failure can be repeated.
  std::mt19937 random(seed);
  const std::uint32_t pixel_mask = picture.bytes == 3 ? 0xFFFFFF : 0xFFFF;
  bool in_key_run = false;
  for (int y = 0; y < picture.view.height; ++y)
    for (int x = 0; x < picture.view.width; ++x) {
      // Switches with a chance of one in five, so a run averages five pixels. The state carries
      // over the end of a row, so runs also start at varied columns.
      if (random() % 5 == 0)
        in_key_run = !in_key_run;
      // One bit of the key is flipped for about a third of these pixels: 0x07E0 with bit 5 flipped
      // is 0x07C0.
      std::uint32_t value = random() & pixel_mask;
      if (random() % 3 == 0)
        value = key ^ (std::uint32_t(1) << (random() % (8 * picture.bytes)));
      picture.set(x, y, in_key_run ? key : value);
    }
}

// A failed ASSERT leaves only this helper, so the calling test goes on with its next case.
void expect_same(const image &actual, const image &expected, const char *what) {
  for (int y = 0; y < actual.view.height; ++y)
    for (int x = 0; x < actual.view.width; ++x)
      ASSERT_EQ(actual.get(x, y), expected.get(x, y)) << what << " at " << x << "," << y;
}

struct block_case {
  int src_x, src_y, dst_x, dst_y, width, height;
};

// Widths around the 8- and 16-pixel strides of the wide paths, columns, and whole rows.
const block_case blocks[] = {
    {0, 0, 0, 0, 1, 17},  {3, 1, 5, 2, 7, 4},  {0, 0, 1, 0, 8, 3},  {2, 2, 0, 0, 15, 5},
    {0, 0, 0, 0, 16, 1},  {1, 3, 2, 0, 17, 6}, {0, 0, 9, 9, 31, 2}, {4, 0, 0, 4, 33, 3},
    {0, 0, 0, 0, 48, 12}, {5, 5, 3, 1, 43, 7}, {0, 0, 0, 0, 1, 1},
};

TEST(Blit, KeyedCopyLeavesOutExactlyTheKeyInEveryLayout) {
  for (pixel_layout layout : all_layouts)
    for (const block_case &c : blocks) {
      const std::uint32_t key = green_key(layout);
      // Each block in the table fits these sizes, since the expected picture is built without
      // clipping.
      image source(48, 17, layout), dest(60, 20, layout), expected(60, 20, layout);
      paint(source, key, 1 + c.width);
      // The key's bits are cleared from the value used for the runs, for rgb565 giving 0x1014. A
      // key pixel copied by mistake then shows against them.
      paint(dest, 0x1234 & ~key, 2 + c.height);
      // The model starts from the destination as it was, so pixels under a key and pixels around
      // the block must both come out untouched.
      expected.store = dest.store;
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          if (source.get(c.src_x + x, c.src_y + y) != key)
            expected.set(c.dst_x + x, c.dst_y + y, source.get(c.src_x + x, c.src_y + y));
      platform::copy_pixels_keyed(dest.view, source.view,
                                  {c.src_x, c.src_y, c.dst_x, c.dst_y, c.width, c.height}, key);
      SCOPED_TRACE(testing::Message() << "layout " << int(layout) << " width " << c.width);
      expect_same(dest, expected, "keyed copy");
    }
}

TEST(Blit, OpaqueCopyTakesEveryPixelAndNothingAround) {
  for (pixel_layout layout : all_layouts)
    for (const block_case &c : blocks) {
      image source(48, 17, layout), dest(60, 20, layout), expected(60, 20, layout);
      // The source holds runs of the key here too, which an opaque copy must carry over like any
      // other colour.
      paint(source, green_key(layout), 3 + c.width);
      paint(dest, 0, 4);
      expected.store = dest.store;
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          expected.set(c.dst_x + x, c.dst_y + y, source.get(c.src_x + x, c.src_y + y));
      platform::copy_pixels(dest.view, source.view,
                            {c.src_x, c.src_y, c.dst_x, c.dst_y, c.width, c.height});
      SCOPED_TRACE(testing::Message() << "layout " << int(layout) << " width " << c.width);
      expect_same(dest, expected, "opaque copy");
    }
}

// Stores with no byte to spare after their last pixel: a column ending there must stay inside
// (the sanitizer build catches a stray access) and leave its neighbours alone.
TEST(Blit, ColumnsEndingAtTheLastPixelOfTightStores) {
  for (pixel_layout layout : all_layouts) {
    const int bytes = platform::bytes_per_pixel(layout);
    const std::uint32_t key = green_key(layout);
    // The pitch is exactly the width times the pixel size. In rgb888 the destination has 90 bytes,
    // and the last pixel written takes bytes 87 to 89, so a four-byte access there would run over
    // the end.
    std::vector<std::uint8_t> source_store(std::size_t(4 * bytes) * 3);
    std::vector<std::uint8_t> dest_store(std::size_t(5 * bytes) * 6, 0x5A);
    const pixel_buffer source{source_store.data(), 4 * bytes, 4, 3, layout};
    const pixel_buffer dest{dest_store.data(), 5 * bytes, 5, 6, layout};
    // The key sits between two colours, so the column has to skip its middle row and still write
    // the last.
    const std::uint32_t column[3] = {0x0102, key, 0x0304};
    for (int y = 0; y < 3; ++y)
      for (int b = 0; b < bytes; ++b)
        source_store[std::size_t(y) * source.pitch + 3 * bytes + b] =
            std::uint8_t(column[y] >> (8 * b));
    const std::vector<std::uint8_t> before = dest_store;
    platform::copy_pixels_keyed(dest, source, {3, 0, 4, 3, 1, 3}, key);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 5; ++x)
        for (int b = 0; b < bytes; ++b) {
          const std::size_t at = std::size_t(y) * dest.pitch + x * bytes + b;
          // Source column 3 goes to column 4, rows 3 to 5. Every other byte must equal the earlier
          // copy.
          const bool written = x == 4 && y >= 3 && column[y - 3] != key;
          ASSERT_EQ(dest_store[at], written ? std::uint8_t(column[y - 3] >> (8 * b)) : before[at])
              << "layout " << int(layout) << " at " << x << "," << y;
        }
  }
}

TEST(Blit, KeyAboveThePixelWidthMatchesNothing) {
  image source(20, 2, pixel_layout::rgb565), dest(20, 2, pixel_layout::rgb565);
  for (int x = 0; x < 20; ++x)
    source.set(x, 0, 0x07E0);
  // The low 16 bits of this key equal the source pixels. If it were cut to the pixel size, all of
  // them would be skipped and the destination would keep its 0xEEEE.
  platform::copy_pixels_keyed(dest.view, source.view, {0, 0, 0, 0, 20, 1}, 0x107E0);
  for (int x = 0; x < 20; ++x)
    EXPECT_EQ(dest.get(x, 0), 0x07E0u) << x;
}

// Moves within one store: each destination pixel gets what its source pixel held before.
struct move_case {
  const char *name;
  block_case block;
};

// The space is 332 pixels wide, so a shift left by 2 moves 330 columns. In a shift right by 3, a
// plain left-to-right copy would overwrite column 3 before reading it for column 6.
const move_case moves[] = {
    {"scroller shift left by 2", {2, 0, 0, 0, 330, 17}},
    {"scroller shift left by 1", {1, 0, 0, 0, 331, 17}},
    {"shift right by 3", {0, 0, 3, 0, 329, 17}},
    {"shift down and right", {1, 0, 4, 2, 300, 15}},
    {"shift up and left", {5, 3, 0, 0, 320, 14}},
    {"in place", {0, 0, 0, 0, 332, 17}},
};

TEST(Blit, MovesWithinOneStoreActAsOverlappingMemoryMoves) {
  for (pixel_layout layout : all_layouts)
    for (bool keyed : {false, true})
      for (const move_case &move : moves) {
        const block_case &c = move.block;
        const std::uint32_t key = green_key(layout);
        image space(332, 17, layout), expected(332, 17, layout);
        paint(space, key, 7);
        expected.store = space.store;
        // The untouched source for the model. It must be copied before the move, which reads and
        // writes the one store.
        const image before = space;
        for (int y = 0; y < c.height; ++y)
          for (int x = 0; x < c.width; ++x) {
            const std::uint32_t value = before.get(c.src_x + x, c.src_y + y);
            if (!keyed || value != key)
              expected.set(c.dst_x + x, c.dst_y + y, value);
          }
        const blit_area area{c.src_x, c.src_y, c.dst_x, c.dst_y, c.width, c.height};
        if (keyed)
          platform::copy_pixels_keyed(space.view, space.view, area, key);
        else
          platform::copy_pixels(space.view, space.view, area);
        SCOPED_TRACE(testing::Message()
                     << move.name << " layout " << int(layout) << " keyed " << keyed);
        expect_same(space, expected, "move");
      }
}

TEST(Blit, FillWritesTheRawValueIntoTheBlockOnly) {
  struct fill_case {
    pixel_layout layout;
    std::uint32_t value;
    std::uint32_t stored;
  };
  const fill_case cases[] = {
      {pixel_layout::rgb888, 0x00FF00, 0x00FF00},
      {pixel_layout::rgb888, 0x12345678, 0x345678}, // bytes beyond the pixel are dropped
      {pixel_layout::rgb565, 0x07E0, 0x07E0},
      {pixel_layout::rgb555, 0x1D51, 0x1D51}, // unconverted, even in 5-5-5
      {pixel_layout::rgb565, 0xABCD1234, 0x1234},
  };
  for (const fill_case &c : cases) {
    image picture(30, 9, c.layout);
    // Clears the 0xEE filling so that pixels outside the block read 0. The size stays the same, so
    // the store is not reallocated and the view stays valid.
    picture.store.assign(picture.store.size(), 0);
    platform::fill_pixels(picture.view, 2, 3, 25, 4, c.value);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 30; ++x) {
        // Start 2 and width 25 cover columns 2 to 26; start 3 and height 4 cover rows 3 to 6.
        const bool inside = x >= 2 && x < 27 && y >= 3 && y < 7;
        ASSERT_EQ(picture.get(x, y), inside ? c.stored : 0u) << x << "," << y;
      }
  }
}

} // namespace
