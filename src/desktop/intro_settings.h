// brevantic-intro's settings: what the SDL host is given, each from a BREVANTIC_ variable or from
// the option of the same meaning, the option winning, and where the run goes. The intro itself
// has no settings.
#pragma once

#include "host/command_line.h"
#include "host/sdl/sdl_settings.h"

#include <string>
#include <vector>

namespace desktop {

struct intro_settings : platform::sdl_host_settings {
  bool state_folder = false; // run in the user's state folder
  bool root_window = false;  // as a screensaver's hack, into the root window
  bool hack_sound = false;   // as a screensaver's hack, with the music all the same
};

// One row per setting, in the order --help lists them.
const std::vector<platform::setting_row<intro_settings>> &intro_setting_rows();

// Reads the options of `arguments` (the program's name first) and the variables through
// `lookup`, as platform::read_settings does; an argument that is no option is refused.
platform::command_line_reading read_intro_settings(const std::vector<std::string> &arguments,
                                                   const platform::environment_lookup &lookup,
                                                   intro_settings &settings,
                                                   std::string &complaints);

// The usage text, as --help prints it.
std::string intro_usage();

} // namespace desktop
