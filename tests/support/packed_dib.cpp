#include "support/packed_dib.h"

#include <cstring>

namespace {

void put_u16(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = value & 0xFF;
  bytes[at + 1] = value >> 8;
}

void put_u32(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = (value >> (8 * i)) & 0xFF;
}

} // namespace

std::vector<std::uint8_t> make_packed_dib(int width, int height,
                                          const std::function<bgr_pixel(int x, int y)> &pixel,
                                          packed_dib_options options) {
  std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
  std::size_t pixels_at = 40 + std::size_t(options.colour_table) * 4;
  std::vector<std::uint8_t> bytes(pixels_at + stride * height, 0);
  put_u32(bytes, 0, 40);
  put_u32(bytes, 4, std::uint32_t(width));
  put_u32(bytes, 8, std::uint32_t(options.top_down ? -height : height));
  put_u16(bytes, 12, 1);
  put_u16(bytes, 14, 24);
  put_u32(bytes, 16, 0); // BI_RGB
  put_u32(bytes, 20, std::uint32_t(stride * height));
  put_u32(bytes, 32, options.colour_table);
  for (std::uint32_t i = 0; i < options.colour_table; ++i)
    put_u32(bytes, 40 + i * 4, 0xDEADBEEF); // never read as pixels
  for (int y = 0; y < height; ++y) {
    int stored_row = options.top_down ? y : height - 1 - y;
    std::uint8_t *row = bytes.data() + pixels_at + stride * stored_row;
    for (int x = 0; x < width; ++x) {
      bgr_pixel p = pixel(x, y);
      row[x * 3] = p.blue;
      row[x * 3 + 1] = p.green;
      row[x * 3 + 2] = p.red;
    }
    std::memset(row + width * 3, 0xEE, stride - width * 3); // padding is not pixels either
  }
  return bytes;
}

std::string make_bmp_file(int width, int height,
                          const std::function<bgr_pixel(int x, int y)> &pixel) {
  std::vector<std::uint8_t> dib = make_packed_dib(width, height, pixel);
  std::vector<std::uint8_t> header(14, 0);
  header[0] = 'B';
  header[1] = 'M';
  put_u32(header, 2, std::uint32_t(14 + dib.size()));
  put_u32(header, 10, 14 + 40);
  std::string file(header.begin(), header.end());
  file.append(dib.begin(), dib.end());
  return file;
}

bgr_pixel pixel_code(int x, int y) {
  return {std::uint8_t(x & 0xFF), std::uint8_t((x >> 8) | (y << 4)), std::uint8_t(y >> 4)};
}
