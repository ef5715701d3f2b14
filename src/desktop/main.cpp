// The executable's entry point: reads the settings, sets up the SDL host, the run folder and the
// built-in resources, then runs the Windows program as Windows would, through WinMain.
#include "desktop/intro_settings.h"
#include "desktop/run_folder.h"
#include "desktop/screensaver_hack.h"
#include "host/complaints.h"
#include "host/sdl/sdl_host.h"
#include "shared/program.h"
#include "user32/resources.h"
#include "xm/xm_module.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The command line as WinMain receives it: the arguments after the program's name, those with
// spaces quoted.
std::string command_line_of(int argc, char **argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (!line.empty())
      line += ' ';
    if (argument.empty() || argument.find_first_of(" \t") != std::string::npos)
      line += '"' + argument + '"';
    else
      line += argument;
  }
  return line;
}

const char *environment_variable(const char *name) { return std::getenv(name); }

} // namespace

int main(int argc, char **argv) {
  platform::set_program_name("brevantic-intro");
  std::string command_line = command_line_of(argc, argv);
  desktop::intro_settings settings;
  std::string complaints;
  platform::command_line_reading reading = desktop::read_intro_settings(
      desktop::hack_arguments(std::vector<std::string>(argv, argv + argc)), environment_variable,
      settings, complaints);
  if (std::optional<int> status = program::answer_without_running(reading, desktop::intro_usage()))
    return *status;
  std::fputs(complaints.c_str(), stderr);
  if (desktop::runs_as_hack(settings)) {
    std::string error;
    if (!desktop::settle_hack_run(settings, error)) {
      platform::complain("cannot open the display: " + error);
      return platform::host_failure_status;
    }
  }
  // Named from the folder the program was started in, wherever the run then goes.
  settings.frame_stats_file = desktop::absolute_path(settings.frame_stats_file);

  platform::sdl_host host(settings);
  std::string error;
  if (!host.start(error)) {
    platform::complain("cannot open the display: " + error);
    return platform::host_failure_status;
  }
  platform::set_current_host(&host);

  complaints.clear();
  const std::string started_in = desktop::current_folder();
  desktop::enter_log_folder(settings.state_folder, environment_variable, complaints);
  std::fputs(complaints.c_str(), stderr);
  xm::set_search_folders(desktop::music_folders(started_in, program::installed_data_folder()));

  platform::set_resources(platform::embedded_resources, platform::embedded_resource_count);
  if (const platform::resource *icon = platform::find_resource("ICON", "IDI_MAIN_ICON"))
    host.set_window_icon(icon->data, icon->size);

  int result = WinMain(GetModuleHandleA(NULL), NULL, command_line.data(), SW_SHOWDEFAULT);
  platform::set_current_host(nullptr);
  // A host that could not open the intro's window fails the run itself: the intro only saw its
  // window creation fail.
  if (!host.window_failure().empty())
    return platform::host_failure_status;
  return result;
}
