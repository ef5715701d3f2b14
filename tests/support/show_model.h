// What the show must put on the screen, worked out in the test from the artwork files and the
// show's arithmetic: the roaming window, the wave table's rule, the glyph feed and the shifts,
// the meter's digits. Whole-run tests compare the frames the intro flipped with these.
#pragma once

#include "core/pixel_buffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// A picture as the display holds it: pixel values in the display's layout, top row first.
struct display_picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  std::uint32_t &at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
};

// The eight bitmaps of resources/ in the display's layout; the background doubled to 640x480.
struct show_artwork {
  platform::pixel_layout layout = platform::pixel_layout::rgb888;
  std::uint32_t key = 0; // pure green in that layout
  display_picture background, logo, name, font_1, font_2, fps, label_24, label_16;
};
show_artwork load_show_artwork(platform::pixel_layout layout);

// Entry k of the wave table by its rule: 50 + A sin(2 pi j / 256) rounded to the nearest.
int wave_entry(int k);

// A flipped frame as the test host captured it, as pixel values.
display_picture captured_picture(const std::vector<std::uint8_t> &bytes,
                                 platform::pixel_layout layout);

// The first pixel where two screens differ, as "(x, y): got ..., want ...", or "".
std::string first_difference(const display_picture &got, const display_picture &want);

// The show's state, advanced as the arithmetic advances it, frame by frame and step by step.
class show_model {
public:
  show_model(const show_artwork &art, bool mode24, const std::string &segment_1_1,
             const std::string &segment_1_2, const std::string &segment_2_1,
             const std::string &segment_2_2);

  // A calibration frame as it is flipped; the scroll spaces shift after it.
  display_picture calibration_frame();
  // The start of a show step: markers followed, glyphs fed into the entry cells.
  void begin_step();
  // A show frame as it is flipped, with the meter showing `rate` when `meter` is set.
  display_picture show_frame(bool meter, int rate);
  // The end of a show step: the text positions move on.
  void end_step();

  int roam_x = 0, roam_y = 0, roam_dx = 3, roam_dy = 2;
  int phase_1 = 0, phase_2 = 384;
  std::string text_1, text_2; // the buffers' texts
  int position_1 = 0, position_2 = 0, half_speed = 0;
  display_picture space_1, space_2, fps;
  // Pixels of the last frame where both scrollers' ink met, scroller 1's then on top.
  int ink_crossings = 0;
  // Pixels of the last frame where scroller ink lies in the meter's rows and columns.
  int ink_under_meter = 0;
  // Which code each scroller drew into its entry cell at the last begin_step (0: none).
  char fed_1 = 0, fed_2 = 0;

private:
  display_picture draw(bool meter, int rate);
  void shift();

  const show_artwork &art_;
  bool mode24_;
  std::string segments_1_[2], segments_2_[2];
};

} // namespace test_support
