#include "host/picture_place.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace platform {

int whole_scale_to_fit(int output_width, int output_height, int width, int height) {
  if (width <= 0 || height <= 0)
    return 1;
  int scale = std::min(output_width / width, output_height / height);
  return scale < 1 ? 1 : scale;
}

picture_place place_picture(scaling_mode mode, int output_width, int output_height, int width,
                            int height) {
  picture_place place;
  place.display_width = width;
  place.display_height = height;
  if (width <= 0 || height <= 0)
    return place;
  if (mode == scaling_mode::whole) {
    place.block = whole_scale_to_fit(output_width, output_height, width, height);
    place.width = width * place.block;
    place.height = height * place.block;
  } else {
    // The height that the output's width allows at the display's shape, then the width that
    // height takes, rounded to the nearest pixel.
    long long fitting_height =
        std::min<long long>(output_height, (long long)(output_width)*height / width);
    place.height = int(std::max<long long>(1, fitting_height));
    place.width = int(std::min<long long>(
        std::max(1, output_width), ((long long)(place.height) * width + height / 2) / height));
    place.block = std::max((place.width + width - 1) / width, (place.height + height - 1) / height);
  }
  place.x = (output_width - place.width) / 2;
  place.y = (output_height - place.height) / 2;
  return place;
}

std::vector<sharp_tap> sharp_taps(int target_size, int source_size, int block) {
  std::vector<sharp_tap> taps(std::size_t(std::max(target_size, 0)));
  const long long enlarged = (long long)(source_size)*block;
  for (int i = 0; i < target_size; ++i) {
    // The centre of target pixel i in the enlargement's pixels, in 256ths, less half a pixel.
    long long centre = ((2LL * i + 1) * enlarged * 256 / target_size - 256) / 2;
    centre = std::clamp<long long>(centre, 0, (enlarged - 1) * 256);
    long long left = centre / 256, right = std::min(left + 1, enlarged - 1);
    int first = int(left / block), second = int(right / block);
    taps[std::size_t(i)] = {first, second, first == second ? 0 : int(centre % 256)};
  }
  return taps;
}

namespace {

std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
  const std::uint32_t keep = std::uint32_t(256 - weight), take = std::uint32_t(weight);
  std::uint32_t red_blue = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * take) >> 8) & 0xFF00FFu;
  std::uint32_t green = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * take) >> 8) & 0x00FF00u;
  return red_blue | green;
}

} // namespace

void sharp_scale(const std::uint32_t *source, int width, int height, const picture_place &place,
                 std::uint32_t *target, int target_pitch) {
  const std::vector<sharp_tap> columns = sharp_taps(place.width, width, place.block);
  const std::vector<sharp_tap> rows = sharp_taps(place.height, height, place.block);
  // Each source row scaled across once; each target row a copy of one or a blend of two.
  std::vector<std::uint32_t> across(std::size_t(height) * std::size_t(place.width));
  for (int y = 0; y < height; ++y) {
    const std::uint32_t *in = source + std::ptrdiff_t(y) * width;
    std::uint32_t *out = &across[std::size_t(y) * std::size_t(place.width)];
    for (int x = 0; x < place.width; ++x) {
      const sharp_tap &tap = columns[std::size_t(x)];
      out[x] = tap.weight ? blend(in[tap.first], in[tap.second], tap.weight) : in[tap.first];
    }
  }
  for (int y = 0; y < place.height; ++y) {
    const sharp_tap &tap = rows[std::size_t(y)];
    std::uint32_t *out = reinterpret_cast<std::uint32_t *>(
        reinterpret_cast<std::uint8_t *>(target) + std::ptrdiff_t(y) * target_pitch);
    const std::uint32_t *top = &across[std::size_t(tap.first) * std::size_t(place.width)];
    if (!tap.weight) {
      std::copy(top, top + place.width, out);
      continue;
    }
    const std::uint32_t *bottom = &across[std::size_t(tap.second) * std::size_t(place.width)];
    for (int x = 0; x < place.width; ++x)
      out[x] = blend(top[x], bottom[x], tap.weight);
  }
}

} // namespace platform
