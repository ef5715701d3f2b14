#include "support/opening_frames.h"

#include <string>

namespace test_support {

namespace {

const bmp_pixel pure_green = {0, 255, 0};

struct artwork {
  bmp_file background, logo, name;
};

const artwork &opening_artwork() {
  static const artwork loaded = {
      read_bmp(std::string(BREVANTIC_SOURCE_DIR) + "/resources/background.bmp"),
      read_bmp(std::string(BREVANTIC_SOURCE_DIR) + "/resources/logo.bmp"),
      read_bmp(std::string(BREVANTIC_SOURCE_DIR) + "/resources/name.bmp")};
  return loaded;
}

// The fade's end colour as written raw: (61, 81, 139) at 24 bits, the word 0x1D51 at 16.
std::uint32_t end_colour(platform::pixel_layout layout) {
  return layout == platform::pixel_layout::rgb888 ? 0x3D518B : 0x1D51;
}

// An artwork colour as the display holds it.
std::uint32_t raw_pixel(platform::pixel_layout layout, bmp_pixel colour) {
  return platform::encode_rgb(layout, colour.r, colour.g, colour.b);
}

// surf_background holds the picture at twice its size; the screen shows its top-left 320x240.
std::uint32_t background_at(platform::pixel_layout layout, int x, int y) {
  return raw_pixel(layout, opening_artwork().background.at(x / 2, y / 2));
}

screen_image whole_background(platform::pixel_layout layout) {
  screen_image image;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      image.pixels[std::size_t(y) * 320 + std::size_t(x)] = background_at(layout, x, y);
  return image;
}

// A keyed copy of one artwork pixel: pure green leaves the screen as it is.
void put_keyed(platform::pixel_layout layout, screen_image &image, int x, int y, bmp_pixel colour) {
  if (!(colour == pure_green))
    image.pixels[std::size_t(y) * 320 + std::size_t(x)] = raw_pixel(layout, colour);
}

// Logo line m sits on screen row m + 2; at frame k the even lines show their leftmost 4k + 4
// pixels at the right edge, the odd lines their rightmost at the left edge.
screen_image logo_split_frame(platform::pixel_layout layout, int k) {
  screen_image image = whole_background(layout);
  const int width = 4 + 4 * k, split = 320 - width;
  for (int line = 0; line < 90; ++line)
    for (int i = 0; i < width; ++i) {
      int logo_x = line % 2 == 0 ? i : split + i;
      int screen_x = line % 2 == 0 ? split + i : i;
      put_keyed(layout, image, screen_x, line + 2, opening_artwork().logo.at(logo_x, line));
    }
  return image;
}

screen_image name_reveal_frame(platform::pixel_layout layout, int rows) {
  screen_image image = logo_split_frame(layout, 79);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 260; ++x)
      put_keyed(layout, image, 30 + x, 96 + y, opening_artwork().name.at(x, y));
  return image;
}

} // namespace

bmp_pixel colour_of(platform::pixel_layout layout, std::uint32_t raw) {
  switch (layout) {
  case platform::pixel_layout::rgb888:
    return {std::uint8_t(raw >> 16), std::uint8_t(raw >> 8), std::uint8_t(raw)};
  case platform::pixel_layout::rgb565:
    return {std::uint8_t((raw >> 11 & 31) << 3), std::uint8_t((raw >> 5 & 63) << 2),
            std::uint8_t((raw & 31) << 3)};
  case platform::pixel_layout::rgb555:
    return {std::uint8_t((raw >> 10 & 31) << 3), std::uint8_t((raw >> 5 & 31) << 3),
            std::uint8_t((raw & 31) << 3)};
  }
  return {};
}

opening_phases phases_of(platform::pixel_layout layout) {
  const int fade = layout == platform::pixel_layout::rgb888 ? 20 : 1;
  return {fade, fade + 1, fade + 81, fade + 161, fade + 174};
}

screen_image expected_opening_frame(platform::pixel_layout layout, int flip) {
  const opening_phases phases = phases_of(layout);
  if (flip >= phases.name_reveal_first)
    return name_reveal_frame(layout, flip - phases.name_reveal_first + 1);
  if (flip >= phases.logo_split_first)
    return logo_split_frame(layout, flip - phases.logo_split_first);
  screen_image image;
  if (flip < phases.slide_in_first) {
    // Red 3i + 1, green 4i + 1, blue 7i - 1 at step i; at 16 bits only the end colour.
    const std::uint32_t fill =
        layout == platform::pixel_layout::rgb888
            ? std::uint32_t(3 * flip + 1) << 16 | std::uint32_t(4 * flip + 1) << 8 | (7 * flip - 1)
            : end_colour(layout);
    image.pixels.assign(image.pixels.size(), fill);
    return image;
  }
  // Slide-in step s: the picture's top-left 4s x 3s in the bottom-right corner, end colour around.
  const int step = flip - phases.slide_in_first + 1;
  const int left = 320 - 4 * step, top = 240 - 3 * step;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      image.pixels[std::size_t(y) * 320 + std::size_t(x)] =
          x >= left && y >= top ? background_at(layout, x - left, y - top) : end_colour(layout);
  return image;
}

screen_image finished_opening(platform::pixel_layout layout) {
  return name_reveal_frame(layout, 14);
}

std::vector<bool> foreground_mask() {
  std::vector<bool> mask(320 * 240);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 320; ++x)
      mask[std::size_t(y + 2) * 320 + std::size_t(x)] =
          !(opening_artwork().logo.at(x, y) == pure_green);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 260; ++x)
      mask[std::size_t(y + 96) * 320 + std::size_t(x + 30)] =
          !(opening_artwork().name.at(x, y) == pure_green);
  return mask;
}

std::vector<std::uint8_t> stored_bytes(platform::pixel_layout layout, const screen_image &image) {
  const int bytes = layout == platform::pixel_layout::rgb888 ? 3 : 2;
  std::vector<std::uint8_t> stored;
  stored.reserve(image.pixels.size() * std::size_t(bytes));
  for (std::uint32_t value : image.pixels)
    for (int b = 0; b < bytes; ++b)
      stored.push_back(std::uint8_t(value >> (8 * b)));
  return stored;
}

const std::vector<screen_image> &opening_at_24_bits() {
  static const std::vector<screen_image> frames = [] {
    const platform::pixel_layout rgb = platform::pixel_layout::rgb888;
    std::vector<screen_image> computed;
    for (int flip = 1; flip <= phases_of(rgb).last; ++flip)
      computed.push_back(expected_opening_frame(rgb, flip));
    return computed;
  }();
  return frames;
}

int view_shown(const screen_image &shown) {
  const std::vector<screen_image> &opening = opening_at_24_bits();
  for (std::size_t i = 0; i < opening.size(); ++i)
    if (shown.pixels == opening[i].pixels)
      return int(i) + 1;
  static const std::vector<bool> foreground = foreground_mask();
  for (std::size_t at = 0; at < foreground.size(); ++at)
    if (foreground[at] && shown.pixels[at] != opening.back().pixels[at])
      return 0;
  return -1;
}

} // namespace test_support
