#include "core/pixel_copy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

// Kept here rather than called across files: it is asked on every blit.
int pixel_bytes(pixel_layout layout) { return layout == pixel_layout::rgb888 ? 3 : 2; }

std::uint8_t *pixel_address(const pixel_buffer &buffer, int x, int y, int bytes) {
  return buffer.pixels + std::ptrdiff_t(y) * buffer.pitch + std::ptrdiff_t(x) * bytes;
}

// Loads and stores of one pixel of 2 or 3 bytes.
template <int bytes> struct pixel_io;
template <> struct pixel_io<2> {
  static std::uint32_t load(const std::uint8_t *at) {
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
  }
  static void store(std::uint8_t *at, std::uint32_t value) {
    const std::uint16_t low = std::uint16_t(value);
    std::memcpy(at, &low, 2);
  }
};
template <> struct pixel_io<3> {
  static std::uint32_t load(const std::uint8_t *at) {
    std::uint16_t low;
    std::memcpy(&low, at, 2);
    return low | std::uint32_t(at[2]) << 16;
  }
  static void store(std::uint8_t *at, std::uint32_t value) {
    const std::uint16_t low = std::uint16_t(value);
    std::memcpy(at, &low, 2);
    at[2] = std::uint8_t(value >> 16);
  }
};

// n pixels from s to d one at a time, leaving out those equal to the key.
template <int bytes>
inline void keyed_pixels(std::uint8_t *d, const std::uint8_t *s, int n, std::uint32_t key) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t value = pixel_io<bytes>::load(s + bytes * i);
    if (value != key)
      pixel_io<bytes>::store(d + bytes * i, value);
  }
}

// One row of a keyed copy, wide enough for the vector paths.
void keyed_row_16(std::uint8_t *d, const std::uint8_t *s, int n, std::uint32_t key) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i key_vector = _mm_set1_epi16(short(key));
  for (; i + 8 <= n; i += 8) {
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 2 * i));
    const __m128i keep = _mm_cmpeq_epi16(source, key_vector);
    const int keep_bits = _mm_movemask_epi8(keep);
    __m128i *out = reinterpret_cast<__m128i *>(d + 2 * i);
    if (keep_bits == 0) {
      _mm_storeu_si128(out, source);
    } else if (keep_bits != 0xFFFF) {
      const __m128i old = _mm_loadu_si128(out);
      _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, source)));
    }
  }
#endif
  keyed_pixels<2>(d + 2 * i, s + 2 * i, n - i, key);
}

#if defined(__SSE2__)
// A 16-byte mask from 16 bits: byte j is 0xFF where bit j is set.
__m128i bytes_from_bits(unsigned bits) {
  const __m128i select = _mm_set1_epi64x(std::int64_t(0x8040201008040201ULL));
  const __m128i spread = _mm_set_epi64x(std::int64_t(((bits >> 8) & 0xFF) * 0x0101010101010101ULL),
                                        std::int64_t((bits & 0xFF) * 0x0101010101010101ULL));
  return _mm_cmpeq_epi8(_mm_and_si128(spread, select), select);
}
#endif

// 24 bits: 16 pixels are three 16-byte vectors. A byte-wise comparison with the key repeated
// every three bytes finds the key pixels (all three bytes equal); runs of opaque or key pixels,
// common in artwork, take the fast paths.
void keyed_row_24(std::uint8_t *d, const std::uint8_t *s, int n, std::uint32_t key) {
  int i = 0;
#if defined(__SSE2__)
  {
    const std::uint8_t blue = key & 0xFF, green = (key >> 8) & 0xFF, red = (key >> 16) & 0xFF;
    alignas(16) std::uint8_t pattern[48];
    for (int j = 0; j < 48; j += 3) {
      pattern[j] = blue;
      pattern[j + 1] = green;
      pattern[j + 2] = red;
    }
    const __m128i key0 = _mm_load_si128(reinterpret_cast<const __m128i *>(pattern));
    const __m128i key1 = _mm_load_si128(reinterpret_cast<const __m128i *>(pattern + 16));
    const __m128i key2 = _mm_load_si128(reinterpret_cast<const __m128i *>(pattern + 32));
    const std::uint64_t first_bytes = 0x249249249249ULL; // bit 3p for each of the 16 pixels
    for (; i + 16 <= n; i += 16) {
      const std::uint8_t *in = s + 3 * i;
      __m128i *out = reinterpret_cast<__m128i *>(d + 3 * i);
      const __m128i source0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
      const __m128i source1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16));
      const __m128i source2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 32));
      const std::uint64_t equal =
          std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(source0, key0)))) |
          std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(source1, key1)))) << 16 |
          std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(source2, key2)))) << 32;
      const std::uint64_t key_pixels = equal & (equal >> 1) & (equal >> 2) & first_bytes;
      if (key_pixels == first_bytes)
        continue;
      if (key_pixels == 0) {
        _mm_storeu_si128(out, source0);
        _mm_storeu_si128(out + 1, source1);
        _mm_storeu_si128(out + 2, source2);
        continue;
      }
      const std::uint64_t keep = key_pixels | key_pixels << 1 | key_pixels << 2;
      const __m128i sources[3] = {source0, source1, source2};
      for (int part = 0; part < 3; ++part) {
        const __m128i keep_bytes = bytes_from_bits(unsigned(keep >> (16 * part)) & 0xFFFF);
        const __m128i old = _mm_loadu_si128(out + part);
        _mm_storeu_si128(out + part, _mm_or_si128(_mm_and_si128(keep_bytes, old),
                                                  _mm_andnot_si128(keep_bytes, sources[part])));
      }
    }
  }
#endif
  keyed_pixels<3>(d + 3 * i, s + 3 * i, n - i, key);
}

// A keyed block: narrow ones (the scrollers' one-pixel columns) pixel by pixel without a call
// per row, wide ones row by row through the vector paths. Glyph strokes run in long vertical
// runs, so a plain branch on the key predicts well and saves reading the destination.
template <int bytes>
void keyed_block(std::uint8_t *to, int to_pitch, const std::uint8_t *from, int from_pitch,
                 int width, int height, std::uint32_t key) {
  constexpr int wide = bytes == 3 ? 16 : 8;
  if (width == 1) {
    for (int row = 0; row < height; ++row, to += to_pitch, from += from_pitch) {
      const std::uint32_t value = pixel_io<bytes>::load(from);
      if (value != key)
        pixel_io<bytes>::store(to, value);
    }
    return;
  }
  if (width < wide) {
    for (int row = 0; row < height; ++row, to += to_pitch, from += from_pitch)
      keyed_pixels<bytes>(to, from, width, key);
    return;
  }
  for (int row = 0; row < height; ++row, to += to_pitch, from += from_pitch)
    bytes == 3 ? keyed_row_24(to, from, width, key) : keyed_row_16(to, from, width, key);
}

// Whether the byte after pixel (x, y) still belongs to the store.
bool byte_follows(const pixel_buffer &buffer, int x, int y) {
  return y + 1 < buffer.height || x + 1 < buffer.width || buffer.pitch > buffer.width * 3;
}

// A 24-bit column: each source pixel is read as one 4-byte word, which is cheaper than
// assembling three bytes; the destination is only written, three bytes, never read, so the
// next column never waits on a store that overlaps it. A last source row that nothing follows
// is read byte by byte.
void keyed_column_24(std::uint8_t *to, int to_pitch, const std::uint8_t *from, int from_pitch,
                     int height, bool last_row_wide, std::uint32_t key) {
  const int wide_rows = last_row_wide ? height : height - 1;
  for (int row = 0; row < wide_rows; ++row, to += to_pitch, from += from_pitch) {
    std::uint32_t source;
    std::memcpy(&source, from, 4);
    const std::uint32_t value = source & 0xFFFFFF;
    if (value != key)
      pixel_io<3>::store(to, value);
  }
  if (!last_row_wide)
    keyed_pixels<3>(to, from, 1, key);
}

bool blocks_overlap(const blit_area &area) {
  return area.src_x < area.dst_x + area.width && area.dst_x < area.src_x + area.width &&
         area.src_y < area.dst_y + area.height && area.dst_y < area.src_y + area.height;
}

} // namespace

void copy_pixels(const pixel_buffer &dst, const pixel_buffer &src, const blit_area &area) {
  if (area.width <= 0 || area.height <= 0)
    return;
  const int bytes = pixel_bytes(dst.layout);
  const std::size_t row_bytes = std::size_t(area.width) * bytes;
  const std::uint8_t *from = pixel_address(src, area.src_x, area.src_y, bytes);
  std::uint8_t *to = pixel_address(dst, area.dst_x, area.dst_y, bytes);
  if (dst.pixels == src.pixels) {
    // One store: walk the rows away from the overlap, and move each row as a whole.
    if (area.dst_y > area.src_y) {
      for (int row = area.height - 1; row >= 0; --row)
        std::memmove(to + std::ptrdiff_t(row) * dst.pitch, from + std::ptrdiff_t(row) * src.pitch,
                     row_bytes);
    } else {
      for (int row = 0; row < area.height; ++row)
        std::memmove(to + std::ptrdiff_t(row) * dst.pitch, from + std::ptrdiff_t(row) * src.pitch,
                     row_bytes);
    }
    return;
  }
  if (row_bytes == std::size_t(dst.pitch) && row_bytes == std::size_t(src.pitch)) {
    std::memcpy(to, from, row_bytes * area.height);
    return;
  }
  for (int row = 0; row < area.height; ++row)
    std::memcpy(to + std::ptrdiff_t(row) * dst.pitch, from + std::ptrdiff_t(row) * src.pitch,
                row_bytes);
}

void copy_pixels_keyed(const pixel_buffer &dst, const pixel_buffer &src, const blit_area &area,
                       std::uint32_t key) {
  if (area.width <= 0 || area.height <= 0)
    return;
  const int bytes = pixel_bytes(dst.layout);
  if (key >> (8 * bytes) != 0) {
    // Wider than a pixel: no pixel equals it.
    copy_pixels(dst, src, area);
    return;
  }
  if (dst.pixels == src.pixels && blocks_overlap(area)) {
    // A keyed move within one store reads the block as it was before: copy it aside first.
    std::vector<std::uint8_t> saved(std::size_t(area.width) * bytes * area.height);
    const pixel_buffer aside{saved.data(), area.width * bytes, area.width, area.height, src.layout};
    copy_pixels(aside, src, {area.src_x, area.src_y, 0, 0, area.width, area.height});
    copy_pixels_keyed(dst, aside, {0, 0, area.dst_x, area.dst_y, area.width, area.height}, key);
    return;
  }
  const std::uint8_t *from = pixel_address(src, area.src_x, area.src_y, bytes);
  std::uint8_t *to = pixel_address(dst, area.dst_x, area.dst_y, bytes);
  if (bytes == 3 && area.width == 1) {
    const int last = area.height - 1;
    keyed_column_24(to, dst.pitch, from, src.pitch, area.height,
                    byte_follows(src, area.src_x, area.src_y + last), key);
  } else if (bytes == 3)
    keyed_block<3>(to, dst.pitch, from, src.pitch, area.width, area.height, key);
  else
    keyed_block<2>(to, dst.pitch, from, src.pitch, area.width, area.height, key);
}

opaque_runs find_opaque_runs(const pixel_buffer &src, std::uint32_t key) {
  opaque_runs found;
  const int bytes = pixel_bytes(src.layout);
  for (int y = 0; y < src.height; ++y) {
    found.row_start.push_back(std::uint32_t(found.bounds.size() / 2));
    const std::uint8_t *row = src.pixels + std::ptrdiff_t(y) * src.pitch;
    int x = 0;
    while (x < src.width) {
      auto is_key = [&](int at) {
        return (bytes == 3 ? pixel_io<3>::load(row + 3 * at) : pixel_io<2>::load(row + 2 * at)) ==
               key;
      };
      while (x < src.width && is_key(x))
        ++x;
      const int begin = x;
      while (x < src.width && !is_key(x))
        ++x;
      if (x > begin) {
        found.bounds.push_back(std::uint16_t(begin));
        found.bounds.push_back(std::uint16_t(x));
      }
    }
  }
  found.row_start.push_back(std::uint32_t(found.bounds.size() / 2));
  return found;
}

namespace {

// n bytes between distinct stores; short runs, the common case in artwork, without a call.
inline void copy_run_bytes(std::uint8_t *to, const std::uint8_t *from, std::size_t n) {
  if (n > 32) {
    std::memcpy(to, from, n);
    return;
  }
  // Two moves of a fixed size that together cover the run, overlapping in its middle.
  auto pair = [&](auto word) {
    decltype(word) head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
  };
  struct sixteen {
    std::uint64_t low, high;
  };
  if (n >= 16)
    pair(sixteen{});
  else if (n >= 8)
    pair(std::uint64_t{});
  else if (n >= 4)
    pair(std::uint32_t{});
  else
    pair(std::uint16_t{});
}

} // namespace

void copy_runs(const pixel_buffer &dst, const pixel_buffer &src, const opaque_runs &runs,
               const blit_area &area) {
  const int bytes = pixel_bytes(dst.layout);
  const int left = area.src_x, right = area.src_x + area.width;
  for (int row = 0; row < area.height; ++row) {
    const int y = area.src_y + row;
    const std::uint8_t *from = src.pixels + std::ptrdiff_t(y) * src.pitch;
    std::uint8_t *to = pixel_address(dst, area.dst_x, area.dst_y + row, bytes);
    for (std::uint32_t run = runs.row_start[y]; run < runs.row_start[y + 1]; ++run) {
      const int begin = std::max<int>(runs.bounds[2 * run], left);
      const int end = std::min<int>(runs.bounds[2 * run + 1], right);
      if (begin >= right)
        break;
      if (end > begin)
        copy_run_bytes(to + std::ptrdiff_t(begin - left) * bytes,
                       from + std::ptrdiff_t(begin) * bytes, std::size_t(end - begin) * bytes);
    }
  }
}

void fill_pixels(const pixel_buffer &dst, int x, int y, int width, int height,
                 std::uint32_t value) {
  if (width <= 0 || height <= 0)
    return;
  const int bytes = pixel_bytes(dst.layout);
  std::uint8_t *first = pixel_address(dst, x, y, bytes);
  // The first row pixel by pixel, then every other row as a copy of it.
  for (int i = 0; i < width; ++i)
    for (int b = 0; b < bytes; ++b)
      first[i * bytes + b] = std::uint8_t(value >> (8 * b));
  const std::size_t row_bytes = std::size_t(width) * bytes;
  for (int row = 1; row < height; ++row)
    std::memcpy(first + std::ptrdiff_t(row) * dst.pitch, first, row_bytes);
}

} // namespace platform
