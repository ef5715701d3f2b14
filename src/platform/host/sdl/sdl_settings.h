// The SDL host's settings: what the emulated display offers and how it meets the screen. They
// come from BREVANTIC_ environment variables; the intro itself has no settings.
#pragma once

#include "core/pixel_buffer.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct sdl_host_settings {
  bool windowed = false;                        // BREVANTIC_WINDOWED=1
  int refresh_hz = 60;                          // BREVANTIC_REFRESH=<Hz>
  std::vector<int> offered_depths = {24, 16};   // BREVANTIC_DEPTHS=24,16
  pixel_layout layout16 = pixel_layout::rgb565; // BREVANTIC_16BIT_LAYOUT=565|555
  std::string frame_stats_file;                 // BREVANTIC_FRAME_STATS=<file>, for measuring
};

// Looks a variable up by name; null when it is not set.
using environment_lookup = std::function<const char *(const char *name)>;

// Reads every setting through `lookup`. A value that is set but invalid keeps the default and
// adds one line, ending in a line feed, to `complaints`.
sdl_host_settings read_sdl_host_settings(const environment_lookup &lookup, std::string &complaints);

// The same from the process environment, with complaints written to stderr.
sdl_host_settings read_sdl_host_settings_from_environment();

} // namespace platform
