// libFuzzer: the bytes of an icon resource through the decoder that gives the window its icon.
#include "host/sdl/sdl_icon.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  platform::icon_image image;
  if (platform::decode_icon_32x32_8bit(data, size, image) &&
      image.argb.size() != std::size_t(image.width) * std::size_t(image.height))
    __builtin_trap(); // a decoded icon holds exactly its pixels
  return 0;
}
