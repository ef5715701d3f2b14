// The emulated display's pixels in the forms the hosts and the capture hand on: 32-bit words for
// a screen's texture, R, G, B bytes for a PNG file or a video frame, R, G, B, A for a canvas.
#pragma once

#include "core/pixel_buffer.h"

#include <cstdint>

namespace platform {

// The display's pixels as 0x00RRGGBB words, rows `target_pitch` bytes apart (a multiple of 4;
// 0 packs them tightly), bytes between rows untouched; 5- and 6-bit channels widen by repeating
// their top bits, so full intensity stays full.
void convert_to_xrgb8888(const pixel_buffer &source, std::uint32_t *target, int target_pitch = 0);

// The same as the bytes R, G, B of each pixel, rows tightly packed, as a PNG or a video frame
// holds them.
void convert_to_rgb_bytes(const pixel_buffer &source, std::uint8_t *target);
// The same as the bytes R, G, B, 255 of each pixel, as a web page's canvas holds them.
void convert_to_rgba_bytes(const pixel_buffer &source, std::uint32_t *target);

} // namespace platform
