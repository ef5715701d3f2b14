// The web page's entry point: sets up the browser host and the built-in resources, fetches
// nothing itself (the page has put kavrin.dat into the current folder), waits for the page's
// first gesture, then runs the Windows program through WinMain and shows the run log.
#include "host/web/web_host.h"
#include "user32/resources.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main() {
  std::string complaints;
  platform::web_host host(platform::read_web_host_settings(
      [](const char *name) { return std::getenv(name); }, complaints));
  std::fputs(complaints.c_str(), stderr);
  platform::set_current_host(&host);
  platform::set_resources(platform::embedded_resources, platform::embedded_resource_count);

  host.wait_for_start();
  char command_line[] = "";
  int result = WinMain(GetModuleHandleA(NULL), NULL, command_line, SW_SHOWDEFAULT);

  // A page has no folder to leave the log in: its text goes to the page and the console.
  std::ifstream log("kavrin.log", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  host.finish(result, text, bool(log));
  platform::set_current_host(nullptr);
  return result;
}
