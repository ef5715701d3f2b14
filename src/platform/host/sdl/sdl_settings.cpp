#include "sdl_settings.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

bool parse_windowed(const std::string &text, bool &windowed) {
  if (text == "1")
    windowed = true;
  else if (text == "0")
    windowed = false;
  else
    return false;
  return true;
}

bool parse_file_name(const std::string &text, std::string &file) {
  if (text.empty())
    return false;
  file = text;
  return true;
}

} // namespace

sdl_host_settings read_sdl_host_settings(const environment_lookup &lookup,
                                         std::string &complaints) {
  sdl_host_settings settings;
  read_setting(lookup, complaints, "BREVANTIC_WINDOWED", parse_windowed, settings.windowed,
               "0 or 1", "0");
  static_cast<display_settings &>(settings) = read_display_settings(lookup, complaints);
  read_setting(lookup, complaints, "BREVANTIC_FRAME_STATS", parse_file_name,
               settings.frame_stats_file, "a file name", "none");
  return settings;
}

sdl_host_settings read_sdl_host_settings_from_environment() {
  std::string complaints;
  sdl_host_settings settings =
      read_sdl_host_settings([](const char *name) { return std::getenv(name); }, complaints);
  std::fputs(complaints.c_str(), stderr);
  return settings;
}

} // namespace platform
