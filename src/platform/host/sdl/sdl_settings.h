// The SDL host's settings: what the emulated display offers and how it meets the screen. Each
// comes from a BREVANTIC_ environment variable or from the command line's option of the same
// meaning, the option winning; the intro itself has no settings.
#pragma once

#include "host/display_settings.h"

#include <string>
#include <vector>

namespace platform {

// The display's settings, and how it meets the screen.
struct sdl_host_settings : display_settings {
  bool windowed = false;        // BREVANTIC_WINDOWED=1
  std::string frame_stats_file; // BREVANTIC_FRAME_STATS=<file>, for measuring
};

// Reads every setting through `lookup`. A value that is set but invalid keeps the default and
// adds one line, ending in a line feed, to `complaints`.
sdl_host_settings read_sdl_host_settings(const environment_lookup &lookup, std::string &complaints);

// What a command line asks the program to do.
enum class command_line_action {
  run,          // start the intro
  show_help,    // print the usage on stdout and end with status 0
  show_version, // print the name and version on stdout and end with status 0
  refuse,       // print `refusal` and the usage on stderr and end with status 2
};

struct command_line_request {
  command_line_action action = command_line_action::run;
  sdl_host_settings settings;
  bool state_folder = false; // --state-folder: run in the user's state folder
  std::string refusal;       // one line, ending in a line feed, naming what was refused
};

// Reads the options of `arguments` (the program's name first, as main receives them) and the
// variables through `lookup`: an option's setting wins over its variable, whose value is then
// not looked at. A bad variable adds its line to `complaints` as above; a bad option, an
// unknown one or an argument that is no option refuses the command line.
command_line_request read_sdl_host_command_line(const std::vector<std::string> &arguments,
                                                const environment_lookup &lookup,
                                                std::string &complaints);

// The options, in the order --help lists them.
const option_list &sdl_host_options();

// The usage text, as --help prints it.
std::string sdl_host_usage();

} // namespace platform
