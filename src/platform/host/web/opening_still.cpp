#include "host/web/opening_still.h"

#include "host/host.h"
#include "shared/opening_still.h"
#include "user32/images.h"
#include "user32/resources.h"

namespace platform {

std::vector<std::uint8_t> opening_still_rgba() {
  auto load = [](const char *name, still_picture &picture) {
    const resource *found = find_resource("BITMAP", name);
    dib_section dib;
    if (!found || !decode_packed_dib(found->data, found->size, dib))
      return false;
    picture = {dib.width, dib.height, std::move(dib.bgr)};
    return true;
  };
  int width, height;
  std::vector<std::uint32_t> still = compose_opening_still(load, width, height);
  if (width != display_width || height != display_height)
    return {};
  std::vector<std::uint8_t> rgba(still.size() * 4, 255);
  for (std::size_t at = 0; at < still.size(); ++at) {
    rgba[at * 4] = std::uint8_t(still[at] >> 16);
    rgba[at * 4 + 1] = std::uint8_t(still[at] >> 8);
    rgba[at * 4 + 2] = std::uint8_t(still[at]);
  }
  return rgba;
}

} // namespace platform
