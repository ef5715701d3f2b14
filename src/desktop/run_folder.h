// Where the installed program runs and finds its music. The intro opens "kavrin.dat" and writes
// "kavrin.log" by those names, in the current folder, as on Windows; on a Linux desktop that
// folder may be one the user cannot write (the package's data folder, /), and the music is
// installed in a data folder of its own. So before the intro starts, the program enters a
// folder where the log can be kept (enter_log_folder), and tells the XM player where else the
// music may be (music_folders).
#pragma once

#include "host/command_line.h"

#include <string>
#include <vector>

namespace desktop {

// The user's state folder for the intro: $XDG_STATE_HOME/brevantic-intro when that variable is
// an absolute path, else .local/state/brevantic-intro in the home folder ($HOME, or the
// account's). Empty when no home folder is known.
std::string intro_state_folder(const platform::environment_lookup &lookup);

// Makes `path` and every missing folder above it, each only for its owner (0700); true when
// `path` is a folder afterwards, else false with the reason in `error`.
bool make_private_folders(const std::string &path, std::string &error);

// The current folder; empty when it cannot be known.
std::string current_folder();

// A relative path made absolute from the current folder, so that it keeps its meaning once the
// run folder is entered; an empty or absolute one as it is.
std::string absolute_path(const std::string &path);

// Enters the folder the run keeps its log in: the current folder when it can be written and
// `state_folder_asked` is false, else the state folder (made if missing). A folder that cannot
// be entered adds one line, ending in a line feed, to `complaints`; the run then stays where it
// is.
void enter_log_folder(bool state_folder_asked, const platform::environment_lookup &lookup,
                      std::string &complaints);

// The folders, in order, where a relative music file name not found in the folder the run is
// in is looked for: `started_in`, the folder the program started in, when the run has left it,
// and the installed data folder (empty: none).
std::vector<std::string> music_folders(const std::string &started_in,
                                       const std::string &data_folder);

} // namespace desktop
