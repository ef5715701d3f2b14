#include "support/bmp_file.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

namespace {

std::uint32_t u16(const std::vector<std::uint8_t> &b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}

std::uint32_t u32(const std::vector<std::uint8_t> &b, std::size_t at) {
  return u16(b, at) | u16(b, at + 2) << 16;
}

} // namespace

std::vector<std::uint8_t> read_file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bmp_file read_bmp(const std::string &path) {
  const std::vector<std::uint8_t> bytes = read_file_bytes(path);
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
    throw std::runtime_error(path + " is not a bitmap file");
  bmp_file bmp;
  bmp.bytes_on_disk = bytes.size();
  bmp.type = std::uint16_t(u16(bytes, 0));
  bmp.file_size = u32(bytes, 2);
  bmp.reserved = u32(bytes, 6);
  bmp.pixel_offset = u32(bytes, 10);
  bmp.header_size = u32(bytes, 14);
  bmp.width = std::int32_t(u32(bytes, 18));
  bmp.height = std::int32_t(u32(bytes, 22));
  bmp.planes = std::uint16_t(u16(bytes, 26));
  bmp.bit_count = std::uint16_t(u16(bytes, 28));
  bmp.compression = u32(bytes, 30);
  bmp.image_size = u32(bytes, 34);
  bmp.colours_used = u32(bytes, 46);
  bmp.colours_important = u32(bytes, 50);
  if (bmp.bit_count != 24 || bmp.compression != 0 || bmp.width <= 0 || bmp.height == 0)
    return bmp;

  const int rows = std::abs(bmp.height);
  const std::size_t row_bytes = (std::size_t(bmp.width) * 3 + 3) / 4 * 4;
  if (bmp.pixel_offset + row_bytes * std::size_t(rows) > bytes.size())
    throw std::runtime_error(path + " is shorter than its pixels");
  bmp.pixels.resize(std::size_t(bmp.width) * std::size_t(rows));
  for (int y = 0; y < rows; ++y) {
    const int stored_row = bmp.height > 0 ? rows - 1 - y : y;
    const std::size_t row_start = bmp.pixel_offset + row_bytes * std::size_t(stored_row);
    for (int x = 0; x < bmp.width; ++x) {
      const std::size_t at = row_start + std::size_t(x) * 3;
      bmp.pixels[std::size_t(y) * std::size_t(bmp.width) + x] = {bytes[at + 2], bytes[at + 1],
                                                                 bytes[at]};
    }
  }
  return bmp;
}

} // namespace test_support
