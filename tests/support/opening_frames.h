// What the opening sequence shows at each of its flips, computed from the artwork files in
// resources/ by the rules of the four effects, independently of the intro's code.
#pragma once

#include "core/pixel_buffer.h"
#include "support/bmp_file.h"

#include <cstdint>
#include <vector>

namespace test_support {

// The artwork colour back from a raw value, each channel's bits at the top of its byte.
bmp_pixel colour_of(platform::pixel_layout layout, std::uint32_t raw);

// A 320x240 screen of raw pixel values, rows top first.
struct screen_image {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(320 * 240);
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * 320 + std::size_t(x)]; }
};

// The phases of the opening and where they fall in its flips (1-based).
struct opening_phases {
  int fade_flips;        // 20 at 24 bits, 1 at 16
  int slide_in_first;    // the first slide-in flip
  int logo_split_first;  // the first logo-split flip (frame k = 0)
  int name_reveal_first; // the first name-reveal flip (one row)
  int last;              // the last flip of the opening
};
opening_phases phases_of(platform::pixel_layout layout);

// The front buffer the opening's flip `flip` (1-based) shows.
screen_image expected_opening_frame(platform::pixel_layout layout, int flip);

// The last picture of the opening: the background with the whole logo and the whole name.
screen_image finished_opening(platform::pixel_layout layout);

// Where the logo and the name cover the screen at the end of the opening and in every show frame:
// their pixels other than pure green.
std::vector<bool> foreground_mask();

// The frame's bytes as the display stores them (rows tightly packed), the way the test host
// captures a front buffer.
std::vector<std::uint8_t> stored_bytes(platform::pixel_layout layout, const screen_image &image);

// Every flip of the opening at 24 bits, computed from the artwork once.
const std::vector<screen_image> &opening_at_24_bits();

// What a screen at 24 bits shows: the opening flip (1-based), -1 for a show frame (the logo and
// the name in place over something other than the opening), 0 for anything else.
int view_shown(const screen_image &shown);

} // namespace test_support
