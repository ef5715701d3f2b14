// GDI bitmap objects as LoadImageA makes them and BitBlt reads them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace platform {

// A device-independent bitmap: 24 bits per pixel, top row first, each pixel the bytes B, G, R.
struct dib_section {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgr;
};

// A GDI bitmap object that owns `dib`; DeleteObject frees it.
HBITMAP create_dib_section_object(dib_section dib);
// The bitmap behind a handle, or null when the handle is not a live bitmap object.
const dib_section *dib_section_of(HGDIOBJ object);

} // namespace platform
