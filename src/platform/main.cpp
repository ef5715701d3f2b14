// The executable's entry point: sets up the SDL host and the built-in resources, then runs the
// Windows program as Windows would, through WinMain.
#include "host/sdl/sdl_host.h"
#include "user32/resources.h"

#include <windows.h>

#include <cstdio>
#include <string>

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

} // namespace

int main(int argc, char **argv) {
  platform::sdl_host host(platform::read_sdl_host_settings_from_environment());
  std::string error;
  if (!host.start(error)) {
    std::fprintf(stderr, "brevantic-intro: cannot open the display: %s\n", error.c_str());
    return platform::host_failure_status;
  }
  platform::set_current_host(&host);

#ifdef BREVANTIC_EMBEDDED_RESOURCES
  platform::set_resources(platform::embedded_resources, platform::embedded_resource_count);
  if (const platform::resource *icon = platform::find_resource("ICON", "IDI_MAIN_ICON"))
    host.set_window_icon(icon->data, icon->size);
#endif

  std::string command_line = command_line_of(argc, argv);
  int result = WinMain(GetModuleHandleA(NULL), NULL, command_line.data(), SW_SHOWDEFAULT);
  platform::set_current_host(nullptr);
  // A host that could not open the intro's window fails the run itself: the intro only saw its
  // window creation fail.
  if (!host.window_failure().empty())
    return platform::host_failure_status;
  return result;
}
