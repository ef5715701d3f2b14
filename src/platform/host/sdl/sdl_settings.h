// What the SDL host is given: the emulated display's settings and how it meets the screen, read
// by the program that installs the host.
#pragma once

#include "host/display_settings.h"

#include <string>

namespace platform {

struct sdl_host_settings : screen_settings {
  bool windowed = false; // start in a window rather than full screen
  bool vsync = true;     // present with the real display's refresh, else on the emulated one alone
  int desktop_display = 0;      // the desktop's display to start on, from 0
  std::string frame_stats_file; // where the flips' statistics go at the end; empty: nowhere
  // An X window of another program's to draw into, at whatever size it has, and whose input is
  // that program's: a screensaver's. 0: a window of the host's own.
  unsigned long foreign_window = 0;
  bool sound = true; // open the sound device when the intro asks for it
};

} // namespace platform
