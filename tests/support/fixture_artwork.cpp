#include "support/fixture_artwork.h"

#include <cstdint>
#include <deque>

namespace {
struct fixture_bitmap {
  const char *name;
  int width;
  int height;
};

const fixture_bitmap fixture_bitmaps[] = {
    {"BACKGROUND", 320, 240}, {"LOGO", 320, 90}, {"NAME", 260, 14},   {"F12X17_01", 708, 17},
    {"F12X17_02", 708, 17},   {"FPS", 170, 8},   {"3224BPP", 140, 8}, {"3216BPP", 140, 8},
};

// Ink on every third column, pure green elsewhere.
bgr_pixel fixture_foreground_pixel(int x, int y) {
  if (x % 3 == 0)
    return {std::uint8_t(40 + y), 200, 220};
  return {0, 255, 0};
}
} // namespace

bgr_pixel fixture_background_pixel(int x, int y) {
  return {std::uint8_t((x + y) * 8), std::uint8_t(y * 4 + 1), std::uint8_t(x * 8 + 3)};
}

std::vector<platform::resource> fixture_artwork(const std::vector<std::string> &left_out) {
  // Stable addresses for the bytes of every table handed out.
  static std::deque<std::vector<std::uint8_t>> storage;
  std::vector<platform::resource> table;
  for (const fixture_bitmap &bitmap : fixture_bitmaps) {
    bool leave_out = false;
    for (const std::string &name : left_out)
      leave_out = leave_out || name == bitmap.name;
    if (leave_out)
      continue;
    bool background = std::string(bitmap.name) == "BACKGROUND";
    storage.push_back(
        make_packed_dib(bitmap.width, bitmap.height,
                        background ? fixture_background_pixel : fixture_foreground_pixel));
    table.push_back({"BITMAP", bitmap.name, storage.back().data(), storage.back().size()});
  }
  return table;
}

whole_run_options with_fixture_artwork(const std::vector<std::string> &left_out) {
  whole_run_options options;
  options.embedded_resources = false;
  options.resources = fixture_artwork(left_out);
  return options;
}
