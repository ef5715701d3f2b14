// The capture's command line: one row per option, and the checks of the whole.
#pragma once

#include "host/command_line.h"
#include "host/display_settings.h"

#include <string>
#include <vector>

namespace capture {

struct scripted_event {
  int flip = 0; // 1-based: the input arrives as that flip is shown
  enum { space, escape, click } what = space;
};

// The display's settings are the intro's own (its refresh, the depths it offers and its 16-bit
// layout), given by the same options.
struct capture_options : platform::display_settings {
  int frames = 3600; // the capture stops after this many flips
  std::vector<scripted_event> events;
  std::string video_path; // empty: no video
  int video_scale = 2;    // each display pixel a block of this many video pixels a side
  // A video of this size instead, the display's picture within it (see sized_video_frame); 0:
  // the size --scale gives.
  int video_width = 0, video_height = 0;
  bool write_frames = true;
  int threads = 0; // threads that encode the PNG frames; 0: one for each processor
  std::string output_directory;
};

// One row per option, in the order --help lists them.
const std::vector<platform::setting_row<capture_options>> &capture_option_rows();

// Reads the command line (the program's name first) into `options`; a refusal says what is
// wrong in one line.
platform::command_line_reading read_capture_options(const std::vector<std::string> &arguments,
                                                    capture_options &options);

// The usage text, as --help prints it.
std::string capture_usage();

} // namespace capture
