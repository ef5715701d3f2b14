#include "capture/png_file.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

namespace capture {
namespace {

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

std::uint8_t paeth(int left, int up, int up_left) {
  int estimate = left + up - up_left;
  int to_left = std::abs(estimate - left), to_up = std::abs(estimate - up),
      to_up_left = std::abs(estimate - up_left);
  if (to_left <= to_up && to_left <= to_up_left)
    return std::uint8_t(left);
  return std::uint8_t(to_up <= to_up_left ? up : up_left);
}

// One row filtered with each of the five filters; the one whose bytes, read as signed, add up
// to the least is kept (the usual heuristic: small residues deflate well).
void filter_row(const std::uint8_t *row, const std::uint8_t *above, std::size_t bytes, int channels,
                std::vector<std::uint8_t> &out) {
  std::vector<std::uint8_t> best, candidate(bytes);
  long best_sum = -1;
  for (std::uint8_t filter = 0; filter < 5; ++filter) {
    long sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      int left = i >= std::size_t(channels) ? row[i - channels] : 0;
      int up = above ? above[i] : 0;
      int up_left = above && i >= std::size_t(channels) ? above[i - channels] : 0;
      int predicted = 0;
      switch (filter) {
      case 1:
        predicted = left;
        break;
      case 2:
        predicted = up;
        break;
      case 3:
        predicted = (left + up) / 2;
        break;
      case 4:
        predicted = paeth(left, up, up_left);
        break;
      }
      candidate[i] = std::uint8_t(row[i] - predicted);
      sum += std::abs(int(std::int8_t(candidate[i])));
    }
    if (best_sum < 0 || sum < best_sum) {
      best_sum = sum;
      best.assign(1, filter);
      best.insert(best.end(), candidate.begin(), candidate.end());
    }
  }
  out.insert(out.end(), best.begin(), best.end());
}

} // namespace

std::vector<std::uint8_t> encode_png(const std::uint8_t *pixels, int width, int height,
                                     int channels) {
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put_u32(header, std::uint32_t(width));
  put_u32(header, std::uint32_t(height));
  // 8 bits per channel; colour type 2 (RGB) or 6 (RGBA); deflate; adaptive filtering; no
  // interlace.
  header.insert(header.end(), {8, std::uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});
  put_chunk(file, "IHDR", header);

  std::size_t row_bytes = std::size_t(width) * std::size_t(channels);
  std::vector<std::uint8_t> filtered;
  filtered.reserve((row_bytes + 1) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    filter_row(pixels + row_bytes * std::size_t(y),
               y > 0 ? pixels + row_bytes * std::size_t(y - 1) : nullptr, row_bytes, channels,
               filtered);
  uLongf packed_size = compressBound(uLong(filtered.size()));
  std::vector<std::uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, filtered.data(), uLong(filtered.size()), 6);
  packed.resize(packed_size);
  put_chunk(file, "IDAT", packed);
  put_chunk(file, "IEND", {});
  return file;
}

bool write_png(const std::string &path, const std::uint8_t *pixels, int width, int height,
               int channels) {
  std::vector<std::uint8_t> bytes = encode_png(pixels, width, height, channels);
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

} // namespace capture
