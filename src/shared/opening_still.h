// The last picture of the intro's opening, composed from its artwork: the background with the
// logo at (0, 2) and the name at (30, 96) over it, their pure green transparent. The page shows
// it before its first gesture, the Windows screensaver as its preview.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// A bitmap of the artwork: 24 bits per pixel, top row first, each pixel the bytes B, G, R.
struct still_picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgr;
};

// Reads the bitmap resource `name` ("BACKGROUND", "LOGO", "NAME") into `picture`; false when it
// is missing or unreadable.
using still_picture_loader = std::function<bool(const char *name, still_picture &picture)>;

// The still at the background's size, each pixel 0x00RRGGBB, rows top first; empty when a
// picture cannot be loaded.
std::vector<std::uint32_t> compose_opening_still(const still_picture_loader &load, int &width,
                                                 int &height);
