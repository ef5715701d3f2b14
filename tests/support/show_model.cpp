#include "support/show_model.h"

#include "support/bmp_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>

namespace test_support {
namespace {

display_picture read_picture(const char *file, platform::pixel_layout layout, int scale = 1) {
  bmp_file bmp = read_bmp(std::string(BREVANTIC_SOURCE_DIR) + "/resources/" + file);
  display_picture picture{bmp.width * scale, bmp.height * scale, {}};
  picture.pixels.resize(std::size_t(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      bmp_pixel p = bmp.at(x / scale, y / scale);
      picture.at(x, y) = platform::encode_rgb(layout, p.r, p.g, p.b);
    }
  return picture;
}

// Copies `from`'s rectangle to (x, y) of `to`, leaving out `key` unless it is null.
void copy(display_picture &to, int x, int y, const display_picture &from, int left, int top,
          int right, int bottom, const std::uint32_t *key) {
  for (int row = top; row < bottom; ++row)
    for (int column = left; column < right; ++column) {
      std::uint32_t value = from.at(column, row);
      if (!key || value != *key)
        to.at(x + column - left, y + row - top) = value;
    }
}

void copy_whole(display_picture &to, int x, int y, const display_picture &from,
                const std::uint32_t *key) {
  copy(to, x, y, from, 0, 0, from.width, from.height, key);
}

int bounce(int &position, int &velocity, int limit) {
  int next = position + velocity;
  if (next > limit || next < 0)
    velocity = -velocity;
  else
    position = next;
  return position;
}

} // namespace

show_artwork load_show_artwork(platform::pixel_layout layout) {
  show_artwork art;
  art.layout = layout;
  art.key = platform::encode_rgb(layout, 0, 255, 0);
  art.background = read_picture("background.bmp", layout, 2);
  art.logo = read_picture("logo.bmp", layout);
  art.name = read_picture("name.bmp", layout);
  art.font_1 = read_picture("f12x17_01.bmp", layout);
  art.font_2 = read_picture("f12x17_02.bmp", layout);
  art.fps = read_picture("fps.bmp", layout);
  art.label_24 = read_picture("label_24.bmp", layout);
  art.label_16 = read_picture("label_16.bmp", layout);
  return art;
}

int wave_entry(int k) {
  const int amplitude[4] = {50, 40, 30, 40};
  double value = 50 + amplitude[k / 256] * std::sin(2 * std::numbers::pi * (k % 256) / 256);
  return int(std::floor(value + 0.5));
}

display_picture captured_picture(const std::vector<std::uint8_t> &bytes,
                                 platform::pixel_layout layout) {
  const int size = platform::bytes_per_pixel(layout);
  display_picture picture{320, 240, {}};
  picture.pixels.resize(bytes.size() / size);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + i * size, size);
    picture.pixels[i] = value;
  }
  return picture;
}

std::string first_difference(const display_picture &got, const display_picture &want) {
  if (got.pixels.size() != want.pixels.size())
    return "sizes differ: " + std::to_string(got.pixels.size()) + " pixels, want " +
           std::to_string(want.pixels.size());
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      if (got.at(x, y) != want.at(x, y)) {
        std::ostringstream out;
        out << "(" << x << ", " << y << "): got " << std::hex << got.at(x, y) << ", want "
            << want.at(x, y);
        return out.str();
      }
  return "";
}

show_model::show_model(const show_artwork &art, bool mode24, const std::string &segment_1_1,
                       const std::string &segment_1_2, const std::string &segment_2_1,
                       const std::string &segment_2_2)
    : text_1("x1"), text_2(std::string(63, ' ') + "x1"), art_(art),
      mode24_(mode24), segments_1_{segment_1_1, segment_1_2}, segments_2_{segment_2_1,
                                                                          segment_2_2} {
  space_1 = {332, 17, std::vector<std::uint32_t>(332 * 17, art.key)};
  space_2 = space_1;
  fps = art.fps;
}

display_picture show_model::draw(bool meter, int rate) {
  display_picture screen{320, 240, std::vector<std::uint32_t>(320 * 240)};
  bounce(roam_x, roam_dx, 320);
  bounce(roam_y, roam_dy, 240);
  copy(screen, 0, 0, art_.background, roam_x, roam_y, roam_x + 320, roam_y + 240, nullptr);
  copy_whole(screen, 0, 2, art_.logo, &art_.key);
  copy_whole(screen, 30, 96, art_.name, &art_.key);
  ink_crossings = 0;
  ink_under_meter = 0;
  const display_picture &label = mode24_ ? art_.label_24 : art_.label_16;
  for (int b = 0; b < 320; ++b) {
    const int top_2 = 120 + wave_entry((phase_2 + b) % 1024);
    const int top_1 = 120 + wave_entry((phase_1 + b) % 1024);
    copy(screen, b, top_2, space_2, b, 0, b + 1, 17, &art_.key);
    copy(screen, b, top_1, space_1, b, 0, b + 1, 17, &art_.key);
    for (int y = std::max(top_1, top_2); y < std::min(top_1, top_2) + 17; ++y)
      ink_crossings += space_1.at(b, y - top_1) != art_.key && space_2.at(b, y - top_2) != art_.key;
    // The meter's rows: its caption and digits at 1..70, the mode's label from 179.
    if ((b >= 1 && b < 71) || (b >= 179 && b < 179 + label.width))
      for (int y = 231; y < 231 + 8; ++y)
        ink_under_meter += (y >= top_1 && y < top_1 + 17 && space_1.at(b, y - top_1) != art_.key) ||
                           (y >= top_2 && y < top_2 + 17 && space_2.at(b, y - top_2) != art_.key);
  }
  if (meter) {
    const int digits[3] = {rate / 100 % 10, rate / 10 % 10, rate % 10};
    for (int i = 0; i < 3; ++i)
      copy(fps, 40 + 10 * i, 0, fps, 70 + 10 * digits[i], 0, 80 + 10 * digits[i], 8, nullptr);
    copy(screen, 1, 231, fps, 0, 0, 70, 8, &art_.key);
    copy_whole(screen, 179, 231, mode24_ ? art_.label_24 : art_.label_16, &art_.key);
  }
  shift();
  return screen;
}

void show_model::shift() {
  // Left by 2 and by 1; the last columns keep what they held.
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 330; ++x)
      space_1.at(x, y) = space_1.at(x + 2, y);
    for (int x = 0; x < 331; ++x)
      space_2.at(x, y) = space_2.at(x + 1, y);
  }
}

display_picture show_model::calibration_frame() { return draw(false, 0); }

void show_model::begin_step() {
  auto follow = [](std::string &text, int &position, const std::string *segments) {
    if (text[position] != 'x')
      return;
    char digit = position + 1 < int(text.size()) ? text[position + 1] : 0;
    // A shorter text copied over a longer one leaves a tail that is never read: left out here.
    if (digit == '1' || digit == '2')
      text = segments[digit - '1'];
    position = 0;
  };
  follow(text_1, position_1, segments_1_);
  follow(text_2, position_2, segments_2_);
  auto feed = [](display_picture &space, const display_picture &font, char code) {
    copy(space, 320, 0, font, (code - 32) * 12, 0, (code - 32) * 12 + 12, 17, nullptr);
  };
  fed_1 = text_1[position_1];
  feed(space_1, art_.font_1, fed_1);
  fed_2 = 0;
  if (half_speed == 0) {
    fed_2 = text_2[position_2];
    feed(space_2, art_.font_2, fed_2);
  }
  ++half_speed;
}

display_picture show_model::show_frame(bool meter, int rate) {
  display_picture screen = draw(meter, rate);
  phase_1 = (phase_1 + 1023) % 1024;
  phase_2 = (phase_2 + 1022) % 1024;
  return screen;
}

void show_model::end_step() {
  ++position_1;
  if (half_speed == 2) {
    half_speed = 0;
    ++position_2;
  }
}

} // namespace test_support
