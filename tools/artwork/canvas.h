// Pixel pictures, ink masks and the two file formats the intro's resources use: 24-bit BMP and
// 8-bit ICO. Everything here is exact integer work, so a picture comes out the same on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artwork {

struct rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const rgb &, const rgb &) = default;
};

// The transparent colour of every keyed picture.
inline constexpr rgb key_green{0, 255, 0};
inline constexpr rgb black{0, 0, 0};

// Channel-wise mix of a and b, t/den of the way from a to b, rounded to nearest.
rgb mix(rgb a, rgb b, int t, int den);
// Adds delta to each channel, clamped to 0..255.
rgb brighten(rgb c, int delta);

class image {
public:
  image(int width, int height, rgb fill);
  int width() const { return width_; }
  int height() const { return height_; }
  rgb &at(int x, int y) { return pixels_[index(x, y)]; }
  rgb at(int x, int y) const { return pixels_[index(x, y)]; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

private:
  std::size_t index(int x, int y) const { return std::size_t(y) * std::size_t(width_) + x; }
  int width_, height_;
  std::vector<rgb> pixels_;
};

// A set of pixels: where a shape or a glyph has ink. Reads outside the mask are empty.
class ink_mask {
public:
  ink_mask(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  bool get(int x, int y) const;
  void set(int x, int y, bool on = true);
  // Every pixel within `radius` steps (8-neighbourhood) of ink: the ink with a border around it.
  ink_mask grown(int radius) const;
  // The ink moved by (dx, dy); what leaves the mask is lost.
  ink_mask shifted(int dx, int dy) const;
  // Ink here and not in `other`.
  ink_mask minus(const ink_mask &other) const;

private:
  int width_, height_;
  std::vector<std::uint8_t> bits_;
};

// Paints `colour` wherever `mask` has ink, the mask's origin at (left, top) of the picture.
void paint(image &picture, const ink_mask &mask, rgb colour, int left = 0, int top = 0);

// A Windows bitmap file: 24 bits per pixel, BI_RGB, rows bottom-up and padded to 4 bytes.
std::vector<std::uint8_t> encode_bmp(const image &picture);

// A Windows icon file holding one 8-bit image with its palette and AND mask; the pixels where
// `opaque` has no ink are transparent. The picture may use at most 256 colours.
std::vector<std::uint8_t> encode_ico(const image &picture, const ink_mask &opaque);

// Replaces the file at `path` with `bytes`; false (with errno set) when that fails, leaving any
// earlier file as it was.
bool write_file(const std::string &path, const std::vector<std::uint8_t> &bytes);

} // namespace artwork
