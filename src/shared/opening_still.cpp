/*
 * Paints the pictures over one another in table order, each fetched through the caller's loader.
 * The first sets the size and the later ones are clipped to it. One failed load or one pixel
 * buffer of the wrong length gives up the whole still.
 */
#include "shared/opening_still.h"

#include <cstddef>

namespace {

struct placed_picture {
  const char *name;
  int left;
  int top;
};
// Where the show draws them; the background covers the display.
constexpr placed_picture opening_pictures[] = {
    {"BACKGROUND", 0, 0}, {"LOGO", 0, 2}, {"NAME", 30, 96}};

bool is_key_colour(const std::uint8_t *bgr) { return bgr[0] == 0 && bgr[1] == 255 && bgr[2] == 0; }

} // namespace

std::vector<std::uint32_t> compose_opening_still(const still_picture_loader &load, int &width,
                                                 int &height) {
  std::vector<std::uint32_t> still;
  width = height = 0;
  for (const placed_picture &placed : opening_pictures) {
    still_picture picture;
    if (!load(placed.name, picture) || picture.width <= 0 || picture.height <= 0 ||
        picture.bgr.size() != std::size_t(picture.width) * picture.height * 3)
      return {};
    if (still.empty()) {
      width = picture.width;
      height = picture.height;
      still.assign(std::size_t(width) * height, 0);
    }
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        int still_x = placed.left + x, still_y = placed.top + y;
        const std::uint8_t *bgr = &picture.bgr[(std::size_t(y) * picture.width + x) * 3];
        // The offsets in the table are never negative, so only the right and bottom edges need a
        // check.
        if (still_x >= width || still_y >= height || is_key_colour(bgr))
          continue;
        // The bytes 1, 2, 3 (B, G, R) become 0x00030201.
        still[std::size_t(still_y) * width + still_x] =
            std::uint32_t(bgr[2]) << 16 | std::uint32_t(bgr[1]) << 8 | bgr[0];
      }
    }
  }
  return still;
}
