// Small 24-bit bitmaps built in tests: as a packed DIB (what a BITMAP resource holds) or as a
// .bmp file (what the resource list names).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct bgr_pixel {
  std::uint8_t blue, green, red;
  bool operator==(const bgr_pixel &) const = default;
};

struct packed_dib_options {
  bool top_down = false;          // rows stored top first (negative height)
  std::uint32_t colour_table = 0; // entries of a colour table before the pixels
};

// A packed DIB of width×height whose pixel (x, y), counted from the top-left, is pixel(x, y).
std::vector<std::uint8_t> make_packed_dib(int width, int height,
                                          const std::function<bgr_pixel(int x, int y)> &pixel,
                                          packed_dib_options options = {});

// The same bitmap as a .bmp file: a BITMAPFILEHEADER, then the packed DIB.
std::string make_bmp_file(int width, int height,
                          const std::function<bgr_pixel(int x, int y)> &pixel);

// A distinct colour for every pixel of a bitmap up to 4096 pixels wide.
bgr_pixel pixel_code(int x, int y);
