// The executable's entry point: reads the command line, sets up the SDL host, the run folder and
// the built-in resources, then runs the Windows program as Windows would, through WinMain.
#include "desktop/run_folder.h"
#include "host/complaints.h"
#include "host/sdl/sdl_host.h"
#include "user32/resources.h"
#include "xm/xm_module.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef BREVANTIC_VERSION
#define BREVANTIC_VERSION "unknown"
#endif
// Where the installed music is, from the folder that holds the installed executable.
#ifndef BREVANTIC_DATA_FROM_BIN
#define BREVANTIC_DATA_FROM_BIN "../share/brevantic-intro"
#endif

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

// Answers --help, --version or a refused command line; false when the intro is to run.
bool answered_without_running(const platform::command_line_request &request, int &status) {
  switch (request.action) {
  case platform::command_line_action::run:
    return false;
  case platform::command_line_action::show_help:
    std::fputs(platform::sdl_host_usage().c_str(), stdout);
    status = 0;
    return true;
  case platform::command_line_action::show_version:
    std::printf("%s %s\n", platform::program_name(), BREVANTIC_VERSION);
    status = 0;
    return true;
  case platform::command_line_action::refuse:
    std::fputs(request.refusal.c_str(), stderr);
    std::fputs(platform::sdl_host_usage().c_str(), stderr);
    status = platform::host_failure_status;
    return true;
  }
  return false;
}

} // namespace

int main(int argc, char **argv) {
  platform::set_program_name("brevantic-intro");
  std::string command_line = command_line_of(argc, argv);
  std::string complaints;
  platform::command_line_request request = platform::read_sdl_host_command_line(
      std::vector<std::string>(argv, argv + argc), environment_variable, complaints);
  int status = 0;
  if (answered_without_running(request, status))
    return status;
  std::fputs(complaints.c_str(), stderr);
  // Named from the folder the program was started in, wherever the run then goes.
  request.settings.frame_stats_file = platform::absolute_path(request.settings.frame_stats_file);

  platform::sdl_host host(request.settings);
  std::string error;
  if (!host.start(error)) {
    platform::complain("cannot open the display: " + error);
    return platform::host_failure_status;
  }
  platform::set_current_host(&host);

  complaints.clear();
  xm::set_search_folders(platform::enter_run_folder(
      request.state_folder, environment_variable,
      platform::installed_data_folder(BREVANTIC_DATA_FROM_BIN), complaints));
  std::fputs(complaints.c_str(), stderr);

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
