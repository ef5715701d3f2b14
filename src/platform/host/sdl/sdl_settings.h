// The SDL host's settings: what the emulated display offers and how it meets the screen. They
// come from BREVANTIC_ environment variables; the intro itself has no settings.
#pragma once

#include "host/display_settings.h"

#include <string>

namespace platform {

// The display's settings, and how it meets the screen.
struct sdl_host_settings : display_settings {
  bool windowed = false;        // BREVANTIC_WINDOWED=1
  std::string frame_stats_file; // BREVANTIC_FRAME_STATS=<file>, for measuring
};

// Reads every setting through `lookup`. A value that is set but invalid keeps the default and
// adds one line, ending in a line feed, to `complaints`.
sdl_host_settings read_sdl_host_settings(const environment_lookup &lookup, std::string &complaints);

// The same from the process environment, with complaints written to stderr.
sdl_host_settings read_sdl_host_settings_from_environment();

} // namespace platform
