#include "capture/video_picture.h"
#include "host/host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace capture {
namespace {

constexpr std::size_t display_pixels =
    std::size_t(platform::display_width) * std::size_t(platform::display_height);

// BT.709 in the limited range: luma from 16 to 235, the colour differences from 16 to 240
// around 128. Weights of R, G and B in 65536ths.
constexpr double red_share = 0.2126, blue_share = 0.0722, green_share = 1 - red_share - blue_share;
constexpr double luma_scale = 219.0 / 255, blue_scale = 224.0 / 255 / (2 * (1 - blue_share)),
                 red_scale = 224.0 / 255 / (2 * (1 - red_share));

struct channel_weights {
  int red, green, blue, offset;
};

constexpr int in_65536ths(double weight) { return int(weight * 65536 + (weight < 0 ? -0.5 : 0.5)); }

constexpr channel_weights luma{in_65536ths(red_share * luma_scale),
                               in_65536ths(green_share *luma_scale),
                               in_65536ths(blue_share *luma_scale), 16};
constexpr channel_weights blue_difference{in_65536ths(-red_share * blue_scale),
                                          in_65536ths(-green_share *blue_scale),
                                          in_65536ths((1 - blue_share) * blue_scale), 128};
constexpr channel_weights red_difference{in_65536ths((1 - red_share) * red_scale),
                                         in_65536ths(-green_share *red_scale),
                                         in_65536ths(-blue_share *red_scale), 128};

std::uint8_t weigh(const channel_weights &weights, int red, int green, int blue) {
  return std::uint8_t(
      weights.offset +
      ((weights.red * red + weights.green * green + weights.blue * blue + 32768) >> 16));
}

// The display's RGB bytes as the format's three channels, a display-sized plane each.
void split_channels(picture_format format, const std::uint8_t *rgb, std::uint8_t *channels) {
  std::uint8_t *first = channels, *second = channels + display_pixels,
               *third = channels + 2 * display_pixels;
  for (std::size_t i = 0; i < display_pixels; ++i, rgb += 3) {
    const int red = rgb[0], green = rgb[1], blue = rgb[2];
    if (format == picture_format::planar_rgb) {
      first[i] = std::uint8_t(green);
      second[i] = std::uint8_t(blue);
      third[i] = std::uint8_t(red);
    } else {
      first[i] = weigh(luma, red, green, blue);
      second[i] = weigh(blue_difference, red, green, blue);
      third[i] = weigh(red_difference, red, green, blue);
    }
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

// The display rows a band needs scaled across, two at a time: each target row is a copy of one
// or a blend of two neighbours, and the rows come in order.
struct across_rows {
  std::vector<std::uint8_t> rows;
  int held[2] = {-1, -1};
};

const std::uint8_t *scaled_across(across_rows &across, const picture_plane &plane,
                                  const std::uint8_t *channel, int row, int keep) {
  const int width = plane.picture.width;
  for (int i = 0; i < 2; ++i)
    if (across.held[i] == row)
      return &across.rows[std::size_t(i) * std::size_t(width)];
  const int slot = across.held[0] == keep ? 1 : 0;
  across.held[slot] = row;
  std::uint8_t *out = &across.rows[std::size_t(slot) * std::size_t(width)];
  const std::uint8_t *in = channel + std::size_t(row) * platform::display_width;
  for (int x = 0; x < width; ++x) {
    const platform::sharp_tap &tap = plane.columns[std::size_t(x)];
    out[x] =
        tap.weight ? blend(in[tap.first], in[tap.second], unsigned(tap.weight)) : in[tap.first];
  }
  return out;
}

// Rows [first, end) of the display's picture in the plane, from its channel.
void make_band(const picture_plane &plane, const std::uint8_t *channel, std::uint8_t *picture,
               int first, int end, across_rows &across) {
  const int width = plane.picture.width;
  across.rows.resize(2 * std::size_t(width));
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
  plane.columns = platform::sharp_taps(picture.width, platform::display_width, picture.block);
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

video_frame scaled_video_frame(int scale) {
  video_frame frame;
  frame.width = platform::display_width * scale;
  frame.height = platform::display_height * scale;
  frame.picture = {0, 0, frame.width, frame.height, scale};
  return frame;
}

video_frame sized_video_frame(int width, int height) {
  return {width, height,
          platform::place_picture(platform::scaling_mode::sharp, width, height,
                                  platform::display_width, platform::display_height)};
}

bool frame_filtered(const video_frame &frame) {
  const platform::picture_place &picture = frame.picture;
  return picture.width != platform::display_width * picture.block ||
         picture.height != platform::display_height * picture.block;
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

void start_picture_maker(picture_maker &maker, const video_frame &frame, picture_format format,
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
