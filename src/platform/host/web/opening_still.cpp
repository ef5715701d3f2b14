#include "host/web/opening_still.h"

#include "host/host.h"
#include "user32/images.h"
#include "user32/resources.h"

namespace platform {
namespace {

struct placed_picture {
  const char *name;
  int left;
  int top;
};
// Where the show draws them, over the whole-screen background.
constexpr placed_picture opening_pictures[] = {
    {"BACKGROUND", 0, 0}, {"LOGO", 0, 2}, {"NAME", 30, 96}};

bool is_key_colour(const std::uint8_t *bgr) { return bgr[0] == 0 && bgr[1] == 255 && bgr[2] == 0; }

} // namespace

std::vector<std::uint8_t> opening_still_rgba() {
  std::vector<std::uint8_t> rgba(std::size_t(display_width) * display_height * 4, 255);
  for (const placed_picture &picture : opening_pictures) {
    const resource *found = find_resource("BITMAP", picture.name);
    dib_section dib;
    if (!found || !decode_packed_dib(found->data, found->size, dib))
      return {};
    for (int y = 0; y < dib.height; ++y) {
      for (int x = 0; x < dib.width; ++x) {
        int screen_x = picture.left + x, screen_y = picture.top + y;
        const std::uint8_t *bgr = &dib.bgr[(std::size_t(y) * dib.width + x) * 3];
        if (screen_x >= display_width || screen_y >= display_height || is_key_colour(bgr))
          continue;
        std::uint8_t *target = &rgba[(std::size_t(screen_y) * display_width + screen_x) * 4];
        target[0] = bgr[2];
        target[1] = bgr[1];
        target[2] = bgr[0];
      }
    }
  }
  return rgba;
}

} // namespace platform
