#include "sdl_icon.h"

namespace platform {
namespace {

constexpr int side = 32;
constexpr std::size_t directory_size = 6;
constexpr std::size_t entry_size = 16;
constexpr std::size_t info_header_size = 40;

std::uint32_t read16(const unsigned char *p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
}
std::uint32_t read32(const unsigned char *p) { return read16(p) | (read16(p + 2) << 16); }

// One image of the directory: a BITMAPINFOHEADER with twice the height (colour rows, then
// mask rows), the palette, the colour rows bottom up, the 1-bit AND mask bottom up.
bool decode_image(const unsigned char *image_data, std::size_t size, icon_image &image) {
  if (size < info_header_size)
    return false;
  std::uint32_t header_size = read32(image_data);
  std::int32_t width = std::int32_t(read32(image_data + 4));
  std::int32_t double_height = std::int32_t(read32(image_data + 8));
  std::uint32_t bit_count = read16(image_data + 14);
  std::uint32_t compression = read32(image_data + 16);
  std::uint32_t colours_used = read32(image_data + 32);
  if (header_size < info_header_size || header_size > size || width != side ||
      double_height != 2 * side || bit_count != 8 || compression != 0 || colours_used > 256)
    return false;
  std::size_t colours = colours_used == 0 ? 256 : colours_used;
  std::size_t palette_offset = header_size;
  std::size_t colour_offset = palette_offset + colours * 4;
  std::size_t colour_row = side; // 32 bytes, already a multiple of 4
  std::size_t mask_offset = colour_offset + colour_row * side;
  std::size_t mask_row = 4; // 32 bits
  if (mask_offset + mask_row * side > size)
    return false;

  image.width = side;
  image.height = side;
  image.argb.assign(side * side, 0);
  for (int y = 0; y < side; ++y) {
    const unsigned char *colour = image_data + colour_offset + colour_row * (side - 1 - y);
    const unsigned char *mask = image_data + mask_offset + mask_row * (side - 1 - y);
    for (int x = 0; x < side; ++x) {
      std::size_t index = colour[x];
      if (index >= colours)
        return false;
      const unsigned char *entry = image_data + palette_offset + index * 4; // B, G, R, 0
      bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
      image.argb[y * side + x] = (transparent ? 0u : 0xFF000000u) |
                                 (std::uint32_t(entry[2]) << 16) | (std::uint32_t(entry[1]) << 8) |
                                 entry[0];
    }
  }
  return true;
}

} // namespace

bool decode_icon_32x32_8bit(const unsigned char *data, std::size_t size, icon_image &image) {
  if (!data || size < directory_size || read16(data) != 0 || read16(data + 2) != 1)
    return false;
  std::size_t count = read16(data + 4);
  if (directory_size + count * entry_size > size)
    return false;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char *entry = data + directory_size + i * entry_size;
    if (entry[0] != side || entry[1] != side)
      continue;
    std::size_t length = read32(entry + 8);
    std::size_t offset = read32(entry + 12);
    if (offset > size || length > size - offset)
      continue;
    if (decode_image(data + offset, length, image))
      return true;
  }
  return false;
}

} // namespace platform
