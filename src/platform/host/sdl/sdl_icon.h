// The window icon: the 32×32 image with 256 colours of an icon resource (an .ico file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct icon_image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb; // 0xAARRGGBB, top row first; the AND mask gives alpha 0
};

// Finds and decodes the icon's 32×32 image with 8 bits per pixel. False when the file holds
// no such image or is malformed; nothing outside `size` bytes is read.
bool decode_icon_32x32_8bit(const unsigned char *data, std::size_t size, icon_image &image);

} // namespace platform
