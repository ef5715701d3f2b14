// The capture's command line.
#pragma once

#include <string>
#include <vector>

namespace capture {

struct scripted_event {
  int flip = 0; // 1-based: the input arrives as that flip is shown
  enum { space, escape, click } what = space;
};

struct capture_options {
  int frames = 3600; // the capture stops after this many flips
  int depth = 24;    // 24, 16 (5-6-5) or 555 (16 bits, 5-5-5)
  int refresh_hz = 60;
  std::vector<scripted_event> events;
  std::string video_path; // empty: no video
  std::string output_directory;
};

enum class parse_outcome { capture, help, usage_error };

// Reads argv[1..argc-1]; on a usage error `error` says what is wrong.
parse_outcome parse_capture_arguments(int argc, const char *const *argv, capture_options &options,
                                      std::string &error);

extern const char capture_usage[];

} // namespace capture
