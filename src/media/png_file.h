// PNG files of 8-bit RGB or RGBA pixels, written with zlib: the same pixels give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace media {

// The whole file for width×height pixels of `channels` bytes each (3: RGB, 4: RGBA), rows top
// first and tightly packed.
std::vector<std::uint8_t> encode_png(const std::uint8_t *pixels, int width, int height,
                                     int channels);

// Writes the file whole or not at all (see write_file_whole); false when it cannot be written,
// with the reason in `error` when given.
bool write_png(const std::string &path, const std::uint8_t *pixels, int width, int height,
               int channels, std::string *error = nullptr);

} // namespace media
