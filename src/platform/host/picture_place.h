// Where the emulated display's picture lies on a larger output and whether it is filtered there,
// and the sharp filter itself: the one answer the SDL host, the page (through the web build's
// export) and the capture's video all take.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The largest whole multiple of a width×height display that fits an output; at least 1.
int whole_scale_to_fit(int output_width, int output_height, int width, int height);

// How the display's picture meets a larger output: `whole`, the largest whole multiple that
// fits, every pixel a square block of one size; `sharp`, the largest picture of the display's
// shape that fits, each pixel first a whole block at the next whole multiple above, then
// filtered linearly down to the exact size, so that at most one blended output pixel lies
// between two of the display's pixels.
enum class scaling_mode { whole, sharp };

// Where the picture lies on the output, centred (a picture larger than the output reaches past
// its edges), and the whole multiple `block` that each display pixel first becomes: the
// picture is exactly block times the display when no filtering is needed.
struct picture_place {
  int x = 0, y = 0, width = 0, height = 0;
  int block = 1;
  // The display's own size, of which the picture is a whole multiple when it is not filtered.
  int display_width = 0, display_height = 0;

  // Whether the picture is filtered down from its whole multiple (sharp_scale) rather than
  // shown as that multiple itself, every display pixel a block of one size.
  bool filtered() const {
    return width != display_width * block || height != display_height * block;
  }
  bool operator==(const picture_place &) const = default;
};

picture_place place_picture(scaling_mode mode, int output_width, int output_height, int width,
                            int height);

// For one direction of a sharp scaling: the two source pixels a target pixel blends, and the
// second's weight in 256ths (0 where both are the same pixel).
struct sharp_tap {
  int first, second, weight;
};

// The taps of each of `target_size` pixels from `source_size` pixels, each first a `block`-wide
// run, as sharp_scale takes them.
std::vector<sharp_tap> sharp_taps(int target_size, int source_size, int block);

// A width×height picture of 0x00RRGGBB words scaled sharp to `place`'s size: each pixel a
// place.block square, then each target pixel the linear blend of the two of that enlargement
// nearest its centre in each direction (weights in 256ths). Target rows `target_pitch` bytes
// apart.
void sharp_scale(const std::uint32_t *source, int width, int height, const picture_place &place,
                 std::uint32_t *target, int target_pitch);

} // namespace platform
