#include "desktop/intro_settings.h"
#include "desktop/screensaver_hack.h"

#include <climits>

namespace desktop {
namespace {

using row = platform::setting_row<intro_settings>;

// An option of its own that turns `flag` on, with no variable and no default said.
template <bool intro_settings::*flag> row switch_row(const char *name, const char *help) {
  return {
      .parse = [](const std::string &text,
                  intro_settings &settings) { return platform::parse_flag(text, settings.*flag); },
      .fixed = {{name, "1", help}}};
}

std::vector<row> make_rows() {
  std::vector<row> rows = {
      {.variable = "BREVANTIC_WINDOWED",
       .expected = "0 or 1",
       .said =
           [](const intro_settings &settings) { return platform::flag_said(settings.windowed); },
       .parse =
           [](const std::string &text, intro_settings &settings) {
             return platform::parse_flag(text, settings.windowed);
           },
       .fixed = {{"window", "1", "start in a window"}, {"fullscreen", "0", "start full screen"}}},
  };
  rows.push_back(platform::scaling_setting_row<intro_settings>());
  rows.push_back(
      {.variable = "BREVANTIC_VSYNC",
       .expected = "0 or 1",
       .said = [](const intro_settings &settings) { return platform::flag_said(settings.vsync); },
       .parse = [](const std::string &text,
                   intro_settings &settings) { return platform::parse_flag(text, settings.vsync); },
       .fixed = {{"vsync", "1", "show each flip at the display's own refresh, never torn"},
                 {"no-vsync", "0",
                  "present each flip at once, paced by the emulated refresh alone"}}});
  rows.push_back(platform::desktop_display_setting_row<intro_settings>());
  for (row &display : platform::display_setting_rows<intro_settings>())
    rows.push_back(std::move(display));
  rows.push_back(
      {.option = "frame-stats",
       .variable = "BREVANTIC_FRAME_STATS",
       .value_name = "FILE",
       .help = "append the flips' statistics to FILE at the end",
       .expected = "a file name",
       // Any name the system could open: not empty, and within the longest path it takes.
       .parse = [](const std::string &text, intro_settings &settings) {
         if (text.empty() || text.size() >= PATH_MAX)
           return false;
         settings.frame_stats_file = text;
         return true;
       }});
  rows.push_back(switch_row<&intro_settings::state_folder>(
      "state-folder", "run in the state folder, as the desktop entry does, so that the run "
                      "log goes there"));
  rows.push_back(
      {.option = "screensaver-window",
       .variable = "XSCREENSAVER_WINDOW",
       .value_name = "ID",
       .help = "as a screensaver's hack, draw into the X window ID (decimal or 0x hex), silent "
               "and taking no input; also -window-id ID or --window-id ID",
       .expected = "an X window id, decimal or 0x hex",
       .parse = [](const std::string &text, intro_settings &settings) {
         return parse_window_id(text, settings.foreign_window);
       }});
  rows.push_back(switch_row<&intro_settings::root_window>(
      "root", "as a screensaver's hack, draw into the root window unless a window "
              "is named; -root too"));
  rows.push_back(switch_row<&intro_settings::hack_sound>(
      "sound", "as a screensaver's hack, play the music too"));
  return rows;
}

} // namespace

const std::vector<row> &intro_setting_rows() {
  static const std::vector<row> rows = make_rows();
  return rows;
}

platform::command_line_reading read_intro_settings(const std::vector<std::string> &arguments,
                                                   const platform::environment_lookup &lookup,
                                                   intro_settings &settings,
                                                   std::string &complaints) {
  return platform::read_settings(intro_setting_rows(), arguments, false, lookup, settings,
                                 complaints);
}

std::string intro_usage() {
  return "Usage: brevantic-intro [OPTION]...\n"
         "Plays the Brevantic Intro full screen; Escape or a left click ends it.\n"
         "\n" +
         platform::options_help(platform::options_of(intro_setting_rows()), 24) +
         "\n"
         "An option wins over its variable. The intro runs in the current folder, or in\n"
         "$XDG_STATE_HOME/brevantic-intro (by default ~/.local/state/brevantic-intro) when\n"
         "that folder cannot be written or with --state-folder, and writes its run log,\n"
         "kavrin.log, there. The music is kavrin.dat from the folder it runs in, else from\n"
         "the folder it was started in, else the installed one.\n"
         "\n"
         "Given a window (XSCREENSAVER_WINDOW, --screensaver-window) or --root, it runs\n"
         "as a screensaver's hack: the show in that window until SIGTERM ends it, the run\n"
         "log in the state folder.\n";
}

} // namespace desktop
