#include "host/pixel_conversion.h"

#include <cstddef>
#include <vector>

namespace platform {

namespace {

// A 16-bit pixel widened to 0x00RRGGBB is the OR of one word for its low byte and one for its
// high byte: every widened bit comes from a single source bit, even for green, whose bits lie in
// both bytes. Two tables of 256 words each do the whole conversion.
struct widening_tables {
  std::uint32_t low[256];
  std::uint32_t high[256];
};

constexpr std::uint32_t widen5(std::uint32_t v) { return (v << 3) | (v >> 2); }
constexpr std::uint32_t widen6(std::uint32_t v) { return (v << 2) | (v >> 4); }

std::uint32_t widen16(pixel_layout layout, std::uint32_t value) {
  if (layout == pixel_layout::rgb565)
    return (widen5(value >> 11) << 16) | (widen6((value >> 5) & 0x3F) << 8) | widen5(value & 0x1F);
  return (widen5((value >> 10) & 0x1F) << 16) | (widen5((value >> 5) & 0x1F) << 8) |
         widen5(value & 0x1F);
}

widening_tables make_widening_tables(pixel_layout layout) {
  widening_tables tables{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    tables.low[byte] = widen16(layout, byte);
    tables.high[byte] = widen16(layout, byte << 8);
  }
  return tables;
}

const widening_tables &tables_for(pixel_layout layout) {
  static const widening_tables rgb565 = make_widening_tables(pixel_layout::rgb565);
  static const widening_tables rgb555 = make_widening_tables(pixel_layout::rgb555);
  return layout == pixel_layout::rgb565 ? rgb565 : rgb555;
}

} // namespace

void convert_to_xrgb8888(const pixel_buffer &source, std::uint32_t *target, int target_pitch) {
  std::ptrdiff_t row_words = target_pitch > 0 ? target_pitch / 4 : source.width;
  const widening_tables *tables =
      source.layout == pixel_layout::rgb888 ? nullptr : &tables_for(source.layout);
  for (int y = 0; y < source.height; ++y) {
    const std::uint8_t *row = source.pixels + std::ptrdiff_t(y) * source.pitch;
    std::uint32_t *out = target + std::ptrdiff_t(y) * row_words;
    if (!tables) {
      for (int x = 0; x < source.width; ++x, row += 3)
        out[x] =
            std::uint32_t(row[0]) | (std::uint32_t(row[1]) << 8) | (std::uint32_t(row[2]) << 16);
    } else {
      for (int x = 0; x < source.width; ++x, row += 2)
        out[x] = tables->low[row[0]] | tables->high[row[1]];
    }
  }
}

void convert_to_rgb_bytes(const pixel_buffer &source, std::uint8_t *target) {
  std::vector<std::uint32_t> row(std::size_t(source.width));
  for (int y = 0; y < source.height; ++y) {
    pixel_buffer line = source;
    line.pixels = source.pixels + std::ptrdiff_t(y) * source.pitch;
    line.height = 1;
    convert_to_xrgb8888(line, row.data());
    for (std::uint32_t pixel : row) {
      *target++ = std::uint8_t(pixel >> 16);
      *target++ = std::uint8_t(pixel >> 8);
      *target++ = std::uint8_t(pixel);
    }
  }
}

void convert_to_rgba_bytes(const pixel_buffer &source, std::uint32_t *target) {
  convert_to_xrgb8888(source, target);
  // Little-endian words: 0xAABBGGRR puts R, G, B, A in memory.
  std::size_t count = std::size_t(source.width) * source.height;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t pixel = target[i];
    target[i] = 0xFF000000u | ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
  }
}

} // namespace platform
