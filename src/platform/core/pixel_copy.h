// Pixel copying behind DirectDraw's BltFast and Blt and GDI's BitBlt: opaque copies, keyed copies
// and fills over pixel stores of one layout. Callers have checked every rectangle; nothing here
// clips.
#pragma once

#include "core/pixel_buffer.h"

#include <cstdint>
#include <vector>

namespace platform {

// A width×height block from (src_x, src_y) of the source to (dst_x, dst_y) of the destination.
struct blit_area {
  int src_x = 0;
  int src_y = 0;
  int dst_x = 0;
  int dst_y = 0;
  int width = 0;
  int height = 0;
};

// Copies the block. Source and destination may be the same store: the result is that of a move
// of overlapping memory, every destination pixel getting what its source pixel held before.
void copy_pixels(const pixel_buffer &dst, const pixel_buffer &src, const blit_area &area);

// As copy_pixels, but source pixels equal to `key` leave the destination as it was.
void copy_pixels_keyed(const pixel_buffer &dst, const pixel_buffer &src, const blit_area &area,
                       std::uint32_t key);

// Where a keyed source differs from its key: for each row, runs of columns [begin, end).
struct opaque_runs {
  std::vector<std::uint32_t> row_start; // each row's first run, then one past the last run
  std::vector<std::uint16_t> bounds;    // begin and end of every run, row after row
};

// The runs of a whole store, for a source that is copied again and again without changing.
opaque_runs find_opaque_runs(const pixel_buffer &src, std::uint32_t key);

// As copy_pixels_keyed from a source whose runs (with its key) are `runs`; the two stores are
// distinct.
void copy_runs(const pixel_buffer &dst, const pixel_buffer &src, const opaque_runs &runs,
               const blit_area &area);

// Writes the low bytes of `value` into every pixel of the block at (x, y), unconverted.
void fill_pixels(const pixel_buffer &dst, int x, int y, int width, int height, std::uint32_t value);

} // namespace platform
