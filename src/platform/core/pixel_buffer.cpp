#include "pixel_buffer.h"

namespace platform {

int bits_per_pixel(pixel_layout layout) { return layout == pixel_layout::rgb888 ? 24 : 16; }

int bytes_per_pixel(pixel_layout layout) { return bits_per_pixel(layout) / 8; }

channel_masks masks_of(pixel_layout layout) {
  switch (layout) {
  case pixel_layout::rgb565:
    return {0xF800, 0x07E0, 0x001F};
  case pixel_layout::rgb555:
    return {0x7C00, 0x03E0, 0x001F};
  case pixel_layout::rgb888:
    break;
  }
  return {0xFF0000, 0x00FF00, 0x0000FF};
}

std::uint32_t encode_rgb(pixel_layout layout, std::uint8_t red, std::uint8_t green,
                         std::uint8_t blue) {
  switch (layout) {
  case pixel_layout::rgb565:
    return (std::uint32_t(red >> 3) << 11) | (std::uint32_t(green >> 2) << 5) | (blue >> 3);
  case pixel_layout::rgb555:
    return (std::uint32_t(red >> 3) << 10) | (std::uint32_t(green >> 3) << 5) | (blue >> 3);
  case pixel_layout::rgb888:
    break;
  }
  return (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue;
}

} // namespace platform
