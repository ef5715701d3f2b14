// How LoadImageA turns a bitmap resource into a DIB section.
#pragma once

#include "gdi/dib_section.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// Reads a packed DIB (BITMAPINFOHEADER, any colour table, then the rows) of 24 bits per pixel,
// BI_RGB, bottom-up or top-down. False, with `out` untouched, for anything else or anything
// that does not fit in `size` bytes.
bool decode_packed_dib(const std::uint8_t *data, std::size_t size, dib_section &out);

// `source` at width×height by pixel replication: each target pixel takes the source pixel under
// its top-left corner, so doubling makes 2×2 blocks. False when the result would be too large
// for a GDI bitmap.
bool scale_dib(const dib_section &source, int width, int height, dib_section &out);

} // namespace platform
