/*
 * Holds colours, pixel pictures and ink masks in memory and turns a finished picture into the
 * bytes of a BMP or ICO file. Masks decide where ink goes: grown, shifted and minus each build a
 * new mask from an old one, and paint lays a mask's ink on a picture in one colour. The encoders
 * append to a byte vector through the little-endian put helpers and share one header writer and
 * one row-padding rule. write_file then puts such a vector on disk.
 */
#include "artwork/canvas.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace artwork {

namespace {

std::uint8_t clamp_channel(int value) { return std::uint8_t(std::clamp(value, 0, 255)); }

// Low byte first, as both formats need whatever the host's byte order: 2835 (0x0B13) becomes 13
// 0B. Bits above the 16th are dropped.
void put16(std::vector<std::uint8_t> &out, unsigned value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}

void put32(std::vector<std::uint8_t> &out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

constexpr std::uint32_t info_header_size = 40;
constexpr std::uint32_t file_header_size = 14;
constexpr std::int32_t pixels_per_metre = 2835; // 72 dots per inch

void put_info_header(std::vector<std::uint8_t> &out, int width, int height, int bits,
                     std::uint32_t image_size, std::uint32_t colours_used) {
  put32(out, info_header_size);
  put32(out, std::uint32_t(width));
  put32(out, std::uint32_t(height)); // positive: rows are stored bottom-up
  put16(out, 1);                     // planes
  put16(out, unsigned(bits));
  put32(out, 0); // BI_RGB
  put32(out, image_size);
  put32(out, pixels_per_metre);
  put32(out, pixels_per_metre);
  put32(out, colours_used);
  put32(out, 0); // all colours important
}

// Rounds a row up to whole 32-bit words. Three pixels of 24 bits are 72 bits: (72 + 31) / 32 is 3
// words, so 12 bytes for 9 bytes of colour.
int padded_row_bytes(int width, int bits) { return (width * bits + 31) / 32 * 4; }

} // namespace

rgb mix(rgb a, rgb b, int t, int den) {
  auto channel = [&](int from, int to) {
    // Adding den / 2 before the division rounds instead of truncating: halfway from 0 to 255 with
    // t = 1, den = 2 gives (255 + 1) / 2 = 128. den must be positive; a t outside 0..den
    // overshoots and is clamped.
    int numerator = from * (den - t) + to * t;
    return clamp_channel((numerator + den / 2) / den);
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

rgb brighten(rgb c, int delta) {
  return {clamp_channel(c.r + delta), clamp_channel(c.g + delta), clamp_channel(c.b + delta)};
}

image::image(int width, int height, rgb fill)
    : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height), fill) {}

ink_mask::ink_mask(int width, int height)
    : width_(width), height_(height), bits_(std::size_t(width) * std::size_t(height), 0) {}

bool ink_mask::get(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    return false;
  return bits_[std::size_t(y) * std::size_t(width_) + x] != 0;
}

void ink_mask::set(int x, int y, bool on) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    return;
  bits_[std::size_t(y) * std::size_t(width_) + x] = on ? 1 : 0;
}

ink_mask ink_mask::grown(int radius) const {
  // Ink goes into a separate mask, so pixels added here are not read back and cannot spread
  // further. With radius 1 a lone pixel becomes a 3×3 block, clipped at the mask's edge; the size
  // of the mask does not change.
  ink_mask result(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      bool near = false;
      for (int dy = -radius; dy <= radius && !near; ++dy)
        for (int dx = -radius; dx <= radius && !near; ++dx)
          near = get(x + dx, y + dy);
      result.set(x, y, near);
    }
  return result;
}

// Each target pixel pulls from its source, so pixels whose source lies outside the mask come out
// empty.
ink_mask ink_mask::shifted(int dx, int dy) const {
  ink_mask result(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      result.set(x, y, get(x - dx, y - dy));
  return result;
}

// The result has this mask's size. Where `other` is smaller it reads as empty and the ink stays.
// Subtracting a mask from its own grown copy leaves just the outline.
ink_mask ink_mask::minus(const ink_mask &other) const {
  ink_mask result(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      result.set(x, y, get(x, y) && !other.get(x, y));
  return result;
}

void paint(image &picture, const ink_mask &mask, rgb colour, int left, int top) {
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x)
      if (mask.get(x, y) && picture.contains(left + x, top + y))
        picture.at(left + x, top + y) = colour;
}

std::vector<std::uint8_t> encode_bmp(const image &picture) {
  const int row_bytes = padded_row_bytes(picture.width(), 24);
  const auto image_size = std::uint32_t(row_bytes * picture.height());
  std::vector<std::uint8_t> out;
  out.reserve(file_header_size + info_header_size + image_size);
  out.push_back('B');
  out.push_back('M');
  put32(out, file_header_size + info_header_size + image_size);
  put32(out, 0); // two reserved words
  put32(out, file_header_size + info_header_size);
  put_info_header(out, picture.width(), picture.height(), 24, image_size, 0);
  // Last row first, to match the positive height in the header.
  for (int y = picture.height() - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width(); ++x) {
      rgb c = picture.at(x, y);
      out.insert(out.end(), {c.b, c.g, c.r});
    }
    // Zero bytes fill the row to its padded length: a width of 5 has 15 colour bytes and gets 1
    // more. image_size already counts them.
    out.resize(out.size() + std::size_t(row_bytes - picture.width() * 3), 0);
  }
  return out;
}

std::vector<std::uint8_t> encode_ico(const image &picture, const ink_mask &opaque) {
  const int width = picture.width(), height = picture.height();
  // The directory stores each side in one byte, where 0 means 256, so nothing larger can be
  // written.
  if (width > 256 || height > 256)
    throw std::invalid_argument("an icon image is at most 256 pixels wide and high");

  // Palette index 0 is black, the colour of every transparent pixel; the others follow in the
  // order the picture first uses them.
  std::vector<rgb> palette{black};
  // Black is entered beforehand, so opaque black pixels share index 0 with the transparent ones;
  // the AND mask alone tells them apart.
  std::map<std::uint32_t, std::uint8_t> index_of{{0, 0}};
  std::vector<std::uint8_t> indices(std::size_t(width) * std::size_t(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Skipped pixels keep index 0, and their colour in the picture, such as a key colour, takes
      // up no palette entry.
      if (!opaque.get(x, y))
        continue;
      rgb c = picture.at(x, y);
      std::uint32_t packed = std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
      auto found = index_of.find(packed);
      if (found == index_of.end()) {
        // Tested before the new index is made, so palette.size() is at most 255 there and fits the
        // byte.
        if (palette.size() == 256)
          throw std::invalid_argument("an 8-bit icon holds at most 256 colours");
        found = index_of.emplace(packed, std::uint8_t(palette.size())).first;
        palette.push_back(c);
      }
      indices[std::size_t(y) * std::size_t(width) + x] = found->second;
    }
  // A colour count of 0 in the header means the full 256 entries for 8 bits, so the unused ones
  // must be written too.
  palette.resize(256, black);

  const int colour_row = padded_row_bytes(width, 8), mask_row = padded_row_bytes(width, 1);
  // For 32×32 the rows take 32 and 4 bytes: 40 + 1024 + 36 * 32 = 2216 bytes. The directory needs
  // this size before the image itself is written.
  const auto image_bytes =
      std::uint32_t(info_header_size + 256 * 4 + (colour_row + mask_row) * height);
  const std::uint32_t image_offset = 6 + 16; // one directory entry

  std::vector<std::uint8_t> out;
  put16(out, 0); // reserved
  put16(out, 1); // type: icon
  put16(out, 1); // one image
  out.push_back(std::uint8_t(width == 256 ? 0 : width));
  out.push_back(std::uint8_t(height == 256 ? 0 : height));
  out.push_back(0); // 256 colours are written as 0
  out.push_back(0); // reserved
  put16(out, 1);    // planes
  put16(out, 8);    // bits per pixel
  put32(out, image_bytes);
  put32(out, image_offset);

  // The image's header counts the colour rows and the mask rows together: twice the height.
  put_info_header(out, width, height * 2, 8, std::uint32_t((colour_row + mask_row) * height), 0);
  for (rgb c : palette)
    out.insert(out.end(), {c.b, c.g, c.r, 0});
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x)
      out.push_back(indices[std::size_t(y) * std::size_t(width) + x]);
    out.resize(out.size() + std::size_t(colour_row - width), 0);
  }
  for (int y = height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(std::size_t(mask_row), 0);
    // A set bit marks a transparent pixel, and the leftmost pixel is the highest bit: x = 10 sets
    // 0x20 in byte 1.
    for (int x = 0; x < width; ++x)
      if (!opaque.get(x, y))
        row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

bool write_file(const std::string &path, const std::vector<std::uint8_t> &bytes) {
  // Written beside the target and renamed over it, so a failed run never leaves half a picture
  // in place of a good one.
  const std::string temporary = path + ".part";
  std::FILE *file = std::fopen(temporary.c_str(), "wb");
  if (!file)
    return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write. It also flushes
  // buffered data, so a full disk may show up only here; the rename must wait for its success.
  if (std::fclose(file) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0)
    return true;
  // remove may change errno, which the caller reads for the cause of the failure.
  const int error = errno;
  std::remove(temporary.c_str());
  errno = error;
  return false;
}

} // namespace artwork
