#include "media/png_file.h"
#include "media/whole_file.h"

#include <zlib.h>

namespace media {
namespace {

// zlib's level 1: a show frame in about 33 KB, 7% more than level 3 in three quarters of
// its time; level 6 takes 25 KB and four times as long.
const int compression_level = 1;

void put_u32(std::vector<std::uint8_t> &out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(std::uint8_t(value >> shift));
}

void put_chunk(std::vector<std::uint8_t> &out, const char type[4],
               const std::vector<std::uint8_t> &data) {
  put_u32(out, std::uint32_t(data.size()));
  std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, out.data() + type_at, uInt(out.size() - type_at));
  put_u32(out, std::uint32_t(crc));
}

} // namespace

std::vector<std::uint8_t> encode_png(const std::uint8_t *pixels, int width, int height,
                                     int channels) {
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put_u32(header, std::uint32_t(width));
  put_u32(header, std::uint32_t(height));
  // 8 bits per channel; colour type 2 (RGB) or 6 (RGBA); deflate; filter method 0; no
  // interlace.
  header.insert(header.end(), {8, std::uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});
  put_chunk(file, "IHDR", header);

  // Every row unfiltered (filter type 0): the intro's pixel art, its doubled pixels and flat
  // areas, deflates best as it is, and the capture spends its time on nothing else.
  std::size_t row_bytes = std::size_t(width) * std::size_t(channels);
  std::vector<std::uint8_t> rows;
  rows.reserve((row_bytes + 1) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), pixels + row_bytes * std::size_t(y),
                pixels + row_bytes * std::size_t(y + 1));
  }
  uLongf packed_size = compressBound(uLong(rows.size()));
  std::vector<std::uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, rows.data(), uLong(rows.size()), compression_level);
  packed.resize(packed_size);
  put_chunk(file, "IDAT", packed);
  put_chunk(file, "IEND", {});
  return file;
}

bool write_png(const std::string &path, const std::uint8_t *pixels, int width, int height,
               int channels, std::string *error) {
  std::vector<std::uint8_t> bytes = encode_png(pixels, width, height, channels);
  std::string reason;
  bool written = write_file_whole(path, bytes.data(), bytes.size(), reason);
  if (error)
    *error = reason;
  return written;
}

} // namespace media
