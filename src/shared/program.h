// What brevantic-intro and brevantic-capture share about themselves: their version, the
// installed music's folder, and how they answer --help, --version and a refused command line.
#pragma once

#include "host/command_line.h"

#include <optional>
#include <string>

namespace program {

// The status of a refused command line, as of every failure before the intro starts.
inline constexpr int usage_status = 2;

// The build's version, such as "1.0.0".
const char *version();

// The installed data folder, found from the executable's own place: `data_from_bin` (by default
// where the installation puts the music, "../share/brevantic-intro") beside the folder that
// holds the executable. Empty when it does not exist, as in a build folder.
std::string installed_data_folder(const std::string &data_from_bin);
std::string installed_data_folder();

// Answers --help (the usage on stdout), --version (the name and version on stdout) or a refused
// command line (its line and the usage on stderr): the exit status, or none when the program is
// to run.
std::optional<int> answer_without_running(const platform::command_line_reading &reading,
                                          const std::string &usage);

} // namespace program
