// Writes the intro's icon (its 32×32 image with 256 colours) as a PNG with alpha, the format
// desktops take for an application's icon.
#include "host/sdl/sdl_icon.h"
#include "media/png_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// Exits with 2 for a wrong argument count and 1 when decoding or writing fails, so a build step
// can tell the two apart.
int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon_png ICON.ico OUT.png\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  // The extra parentheses stop this from being parsed as a function declaration. A file that can't
  // be opened gives an empty vector.
  std::vector<unsigned char> ico((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  platform::icon_image image;
  if (!platform::decode_icon_32x32_8bit(ico.data(), ico.size(), image)) {
    std::fprintf(stderr, "icon_png: %s holds no 32x32 image with 256 colours\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> rgba;
  // Reorders each 0xAARRGGBB value into the bytes R, G, B, A: 0x80FF4020 becomes FF 40 20 80.
  for (std::uint32_t argb : image.argb)
    rgba.insert(rgba.end(), {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb),
                             std::uint8_t(argb >> 24)});
  if (!media::write_png(argv[2], rgba.data(), image.width, image.height, 4)) {
    std::fprintf(stderr, "icon_png: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
