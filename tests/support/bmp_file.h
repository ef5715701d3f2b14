// Reads Windows bitmap files as the artwork stores them, keeping every header field so tests can
// hold a file to its format as well as look at its pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct bmp_pixel {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const bmp_pixel &, const bmp_pixel &) = default;
};

struct bmp_file {
  // BITMAPFILEHEADER
  std::uint16_t type = 0;
  std::uint32_t file_size = 0;
  std::uint32_t reserved = 0;
  std::uint32_t pixel_offset = 0;
  // BITMAPINFOHEADER
  std::uint32_t header_size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0; // positive: rows stored bottom-up
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t compression = 0;
  std::uint32_t image_size = 0;
  std::uint32_t colours_used = 0;
  std::uint32_t colours_important = 0;

  std::size_t bytes_on_disk = 0;
  // Top row first; filled only for uncompressed 24-bit bitmaps.
  std::vector<bmp_pixel> pixels;

  bmp_pixel at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + x]; }
};

// Reads `path`; throws std::runtime_error when the file is missing, short or not a bitmap.
bmp_file read_bmp(const std::string &path);

// The whole file as bytes; throws std::runtime_error when it cannot be read.
std::vector<std::uint8_t> read_file_bytes(const std::string &path);

} // namespace test_support
