#include "capture/video_picture.h"
#include "host/host.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace capture {
namespace {

constexpr std::size_t display_pixels =
    std::size_t(platform::display_width) * std::size_t(platform::display_height);

// BT.709 in the limited range: luma from 16 to 235, the colour differences from 16 to 240
// around 128.
constexpr double red_share = 0.2126, blue_share = 0.0722, green_share = 1 - red_share - blue_share;
constexpr double luma_scale = 219.0 / 255, blue_scale = 224.0 / 255 / (2 * (1 - blue_share)),
                 red_scale = 224.0 / 255 / (2 * (1 - red_share));

// Each picture channel a sum of what each of R, G and B adds to it, in 1024ths: the three sums
// made at once as fields of 21 bits of one 64-bit word, each table entry the three parts one
// value of one of R, G and B adds, so that a pixel takes three look-ups and two additions.
constexpr int fraction_bits = 10, field_bits = 21;
using channel_tables = std::array<std::array<std::int64_t, 256>, 3>; // R, G, B

channel_tables make_channel_tables(const double weights[3][3], const double offsets[3]) {
  channel_tables tables{};
  for (int source = 0; source < 3; ++source)
    for (int value = 0; value < 256; ++value) {
      std::int64_t entry = 0;
      for (int channel = 0; channel < 3; ++channel) {
        double part = weights[channel][source] * value;
        if (source == 0) // the offsets and the rounding once, with R's part
          part += offsets[channel] + 0.5;
        entry += std::int64_t(std::llround(part * (1 << fraction_bits))) << (field_bits * channel);
      }
      tables[std::size_t(source)][std::size_t(value)] = entry;
    }
  return tables;
}

const channel_tables &tables_for(picture_format format) {
  // Rows: the picture's channels; columns: what R, G and B give each.
  static const double yuv_weights[3][3] = {
      {red_share * luma_scale, green_share * luma_scale, blue_share * luma_scale},
      {-red_share * blue_scale, -green_share * blue_scale, (1 - blue_share) * blue_scale},
      {(1 - red_share) * red_scale, -green_share * red_scale, -blue_share * red_scale}};
  static const double yuv_offsets[3] = {16, 128, 128};
  // gbrp: G, B, R.
  static const double rgb_weights[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  static const double rgb_offsets[3] = {0, 0, 0};
  static const channel_tables yuv = make_channel_tables(yuv_weights, yuv_offsets);
  static const channel_tables rgb = make_channel_tables(rgb_weights, rgb_offsets);
  return format == picture_format::planar_rgb ? rgb : yuv;
}

// The display's RGB bytes as the format's three channels, a display-sized plane each.
void split_channels(picture_format format, const std::uint8_t *rgb, std::uint8_t *channels) {
  const channel_tables &tables = tables_for(format);
  std::uint8_t *first = channels, *second = channels + display_pixels,
               *third = channels + 2 * display_pixels;
  constexpr std::int64_t field = (std::int64_t(1) << field_bits) - 1;
  for (std::size_t i = 0; i < display_pixels; ++i, rgb += 3) {
    const std::int64_t sums = tables[0][rgb[0]] + tables[1][rgb[1]] + tables[2][rgb[2]];
    first[i] = std::uint8_t((sums & field) >> fraction_bits);
    second[i] = std::uint8_t(((sums >> field_bits) & field) >> fraction_bits);
    third[i] = std::uint8_t((sums >> (2 * field_bits)) >> fraction_bits);
  }
}

// The same blend as sharp_scale's of each 8-bit channel, so that the same taps make the same
// values.
inline std::uint8_t blend(unsigned a, unsigned b, unsigned weight) {
  return std::uint8_t((a * (256 - weight) + b * weight) >> 8);
}

void blend_row(const std::uint8_t *__restrict top, const std::uint8_t *__restrict bottom,
               unsigned weight, std::uint8_t *__restrict out, int width) {
  for (int x = 0; x < width; ++x)
    out[x] = blend(top[x], bottom[x], weight);
}

// Each display pixel `Block` bytes across: a loop the compiler makes into wide stores.
template <int Block>
void widen_row(const std::uint8_t *__restrict in, std::uint8_t *__restrict out, int width) {
  for (int x = 0; x < width; ++x)
    for (int k = 0; k < Block; ++k)
      out[x * Block + k] = in[x];
}

using row_widener = void (*)(const std::uint8_t *, std::uint8_t *, int);

template <int... Blocks>
constexpr std::array<row_widener, sizeof...(Blocks) + 1>
make_wideners(std::integer_sequence<int, Blocks...>) {
  return {nullptr, widen_row<Blocks + 1>...};
}

// Whole blocks of 1 to 8, every --scale; larger ones (4K's 9) go by runs.
constexpr auto row_wideners = make_wideners(std::make_integer_sequence<int, 8>());

// A display row across the plane's picture by its runs: a run of copies of one pixel, written 8
// bytes at a time (the row has 8 bytes to spare after it), or one pixel blended from two.
void scale_row_by_runs(const std::vector<column_run> &runs, const std::uint8_t *in,
                       std::uint8_t *out) {
  for (const column_run &run : runs) {
    if (run.weight) {
      *out++ = blend(in[run.first], in[run.second], run.weight);
      continue;
    }
    const std::uint64_t copies = 0x0101010101010101ull * in[run.first];
    for (int done = 0; done < run.length; done += 8)
      std::memcpy(out + done, &copies, 8);
    out += run.length;
  }
}

// The display rows a band needs scaled across, two at a time: each target row is a copy of one
// or a blend of two neighbours, and the rows come in order.
struct across_rows {
  std::vector<std::uint8_t> rows;
  std::size_t row_bytes = 0;
  int held[2] = {-1, -1};
};

const std::uint8_t *scaled_across(across_rows &across, const picture_plane &plane,
                                  const std::uint8_t *channel, int row, int keep) {
  for (int i = 0; i < 2; ++i)
    if (across.held[i] == row)
      return &across.rows[std::size_t(i) * across.row_bytes];
  const int slot = across.held[0] == keep ? 1 : 0;
  across.held[slot] = row;
  std::uint8_t *out = &across.rows[std::size_t(slot) * across.row_bytes];
  const std::uint8_t *in = channel + std::size_t(row) * platform::display_width;
  const int block = plane.picture.block;
  if (!plane.filtered && block < int(row_wideners.size()))
    row_wideners[std::size_t(block)](in, out, platform::display_width);
  else
    scale_row_by_runs(plane.runs, in, out);
  return out;
}

// Rows [first, end) of the display's picture in the plane, from its channel.
void make_band(const picture_plane &plane, const std::uint8_t *channel, std::uint8_t *picture,
               int first, int end, across_rows &across) {
  const int width = plane.picture.width;
  across.row_bytes = std::size_t(width) + 8;
  across.rows.resize(2 * across.row_bytes);
  across.held[0] = across.held[1] = -1;
  for (int y = first; y < end; ++y) {
    const platform::sharp_tap &tap = plane.rows[std::size_t(y)];
    std::uint8_t *out = picture + plane.offset +
                        std::size_t(plane.picture.y + y) * std::size_t(plane.width) +
                        std::size_t(plane.picture.x);
    const std::uint8_t *top = scaled_across(across, plane, channel, tap.first, -1);
    if (!tap.weight) {
      std::memcpy(out, top, std::size_t(width));
      continue;
    }
    const std::uint8_t *bottom = scaled_across(across, plane, channel, tap.second, tap.first);
    blend_row(top, bottom, unsigned(tap.weight), out, width);
  }
}

picture_plane make_plane(std::size_t offset, int width, int height,
                         const platform::picture_place &picture, std::uint8_t black) {
  picture_plane plane;
  plane.offset = offset;
  plane.width = width;
  plane.height = height;
  plane.picture = picture;
  plane.black = black;
  plane.filtered = picture.width != platform::display_width * picture.block;
  plane.runs =
      column_runs(platform::sharp_taps(picture.width, platform::display_width, picture.block));
  plane.rows = platform::sharp_taps(picture.height, platform::display_height, picture.block);
  return plane;
}

std::vector<picture_plane> planes_of(const video_frame &frame, picture_format format) {
  const std::size_t full = std::size_t(frame.width) * std::size_t(frame.height);
  const bool yuv = format != picture_format::planar_rgb;
  const std::uint8_t black_luma = yuv ? 16 : 0, black_colour = yuv ? 128 : 0;
  std::vector<picture_plane> planes;
  planes.push_back(make_plane(0, frame.width, frame.height, frame.picture, black_luma));
  if (format == picture_format::yuv420) {
    // Chosen only where every 2×2 colour sample lies within one display pixel: its colour.
    const platform::picture_place &p = frame.picture;
    const platform::picture_place half = {p.x / 2, p.y / 2, p.width / 2, p.height / 2, p.block / 2};
    const std::size_t quarter = full / 4;
    planes.push_back(make_plane(full, frame.width / 2, frame.height / 2, half, black_colour));
    planes.push_back(
        make_plane(full + quarter, frame.width / 2, frame.height / 2, half, black_colour));
  } else {
    planes.push_back(make_plane(full, frame.width, frame.height, frame.picture, black_colour));
    planes.push_back(make_plane(2 * full, frame.width, frame.height, frame.picture, black_colour));
  }
  return planes;
}

void fill_black(const picture_maker &maker, std::uint8_t *picture) {
  for (const picture_plane &plane : maker.planes)
    std::memset(picture + plane.offset, plane.black,
                std::size_t(plane.width) * std::size_t(plane.height));
}

void help_make_pictures(picture_helpers &helpers, int share) {
  std::uint64_t made = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> held(helpers.lock);
      helpers.work_waiting.wait(held, [&] { return helpers.ending || helpers.picture != made; });
      if (helpers.ending)
        return;
      made = helpers.picture;
    }
    helpers.make_share(share);
    std::lock_guard<std::mutex> held(helpers.lock);
    if (--helpers.unfinished == 0)
      helpers.work_done.notify_one();
  }
}

} // namespace

std::vector<column_run> column_runs(const std::vector<platform::sharp_tap> &columns) {
  std::vector<column_run> runs;
  for (const platform::sharp_tap &tap : columns) {
    if (!tap.weight && !runs.empty() && !runs.back().weight && runs.back().first == tap.first) {
      ++runs.back().length;
      continue;
    }
    runs.push_back({tap.first, tap.second, 1, tap.weight});
  }
  return runs;
}

video_frame scaled_video_frame(int scale) {
  video_frame frame;
  frame.width = platform::display_width * scale;
  frame.height = platform::display_height * scale;
  frame.picture = platform::place_picture(platform::scaling_mode::whole, frame.width, frame.height,
                                          platform::display_width, platform::display_height);
  return frame;
}

video_frame sized_video_frame(int width, int height) {
  return {width, height,
          platform::place_picture(platform::scaling_mode::sharp, width, height,
                                  platform::display_width, platform::display_height)};
}

const char *ffmpeg_pixel_format(picture_format format) {
  switch (format) {
  case picture_format::yuv420:
    return "yuv420p";
  case picture_format::yuv444:
    return "yuv444p";
  case picture_format::planar_rgb:
    break;
  }
  return "gbrp";
}

bool start_picture_maker(picture_maker &maker, const video_frame &frame, picture_format format,
                         int shares, std::size_t bytes_between_reuse) {
  maker.frame = frame;
  maker.format = format;
  maker.planes = planes_of(frame, format);
  const picture_plane &last = maker.planes.back();
  maker.bytes = last.offset + std::size_t(last.width) * std::size_t(last.height);
  maker.channels.resize(3 * display_pixels);
  // Page-aligned, so that a pipe can refer to the pages themselves.
  const std::size_t page = 4096, rounded = (maker.bytes + page - 1) / page * page;
  const std::size_t buffers = 1 + (bytes_between_reuse + maker.bytes - 1) / maker.bytes;
  for (std::size_t i = 0; i < std::max<std::size_t>(2, buffers); ++i) {
    auto *picture = static_cast<std::uint8_t *>(std::aligned_alloc(page, rounded));
    if (!picture) {
      stop_picture_maker(maker);
      return false;
    }
    fill_black(maker, picture);
    maker.ring.push_back(picture);
  }
  maker.next = 0;
  maker.shares = std::max(1, shares);
  // Each share takes the same part of every plane's rows, with rows of its own to scale across.
  auto across = std::make_shared<std::vector<across_rows>>(std::size_t(maker.shares));
  maker.helpers.make_share = [&maker, across](int share) {
    std::uint8_t *picture = maker.ring[maker.next];
    for (std::size_t p = 0; p < maker.planes.size(); ++p) {
      const picture_plane &plane = maker.planes[p];
      const int rows = plane.picture.height;
      make_band(plane, maker.channels.data() + p * display_pixels, picture,
                rows * share / maker.shares, rows * (share + 1) / maker.shares,
                (*across)[std::size_t(share)]);
    }
  };
  maker.helpers.ending = false;
  for (int share = 1; share < maker.shares; ++share)
    maker.helpers.threads.emplace_back(help_make_pictures, std::ref(maker.helpers), share);
  return true;
}

const std::uint8_t *make_video_picture(picture_maker &maker, const std::uint8_t *rgb) {
  split_channels(maker.format, rgb, maker.channels.data());
  picture_helpers &helpers = maker.helpers;
  if (maker.shares > 1) {
    std::lock_guard<std::mutex> held(helpers.lock);
    ++helpers.picture;
    helpers.unfinished = maker.shares - 1;
    helpers.work_waiting.notify_all();
  }
  helpers.make_share(0);
  if (maker.shares > 1) {
    std::unique_lock<std::mutex> held(helpers.lock);
    helpers.work_done.wait(held, [&] { return helpers.unfinished == 0; });
  }
  const std::uint8_t *made = maker.ring[maker.next];
  maker.next = (maker.next + 1) % maker.ring.size();
  return made;
}

void stop_picture_maker(picture_maker &maker) {
  {
    std::lock_guard<std::mutex> held(maker.helpers.lock);
    maker.helpers.ending = true;
  }
  maker.helpers.work_waiting.notify_all();
  for (std::thread &thread : maker.helpers.threads)
    thread.join();
  maker.helpers.threads.clear();
  for (std::uint8_t *picture : maker.ring)
    std::free(picture);
  maker.ring.clear();
}

} // namespace capture
