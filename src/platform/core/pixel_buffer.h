// Pixel stores shared by DirectDraw surfaces, GDI device contexts and the hosts.
#pragma once

#include <cstdint>

namespace platform {

// The layouts the emulated display offers: 24 bits (B, G, R bytes of 0x00RRGGBB), 16 bits 5-6-5
// and 16 bits 5-5-5.
enum class pixel_layout { rgb888, rgb565, rgb555 };

struct channel_masks {
  std::uint32_t red;
  std::uint32_t green;
  std::uint32_t blue;
};

int bits_per_pixel(pixel_layout layout);
int bytes_per_pixel(pixel_layout layout);
channel_masks masks_of(pixel_layout layout);
// The pixel value of an 8-bit-per-channel colour, keeping each channel's top bits.
std::uint32_t encode_rgb(pixel_layout layout, std::uint8_t red, std::uint8_t green,
                         std::uint8_t blue);

// A view of pixels owned elsewhere; rows are pitch bytes apart, top row first.
struct pixel_buffer {
  std::uint8_t *pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  pixel_layout layout = pixel_layout::rgb888;
};

} // namespace platform
