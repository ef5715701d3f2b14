/*
 * Finds the installed data beside the running executable and settles command lines that end before
 * the intro starts. Both build-time macros have fallbacks, the folder lookup hands back an empty
 * string on failure, and an empty optional tells the caller to carry on.
 */
#include "shared/program.h"
#include "host/complaints.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>

#ifndef BREVANTIC_VERSION
#define BREVANTIC_VERSION "unknown"
#endif
#ifndef BREVANTIC_DATA_FROM_BIN
#define BREVANTIC_DATA_FROM_BIN "../share/brevantic-intro"
#endif

namespace program {

const char *version() { return BREVANTIC_VERSION; }

std::string installed_data_folder(const std::string &data_from_bin) {
  char executable[PATH_MAX];
  // readlink writes no terminating zero, so the string below is built from the returned length; -1
  // means failure.
  ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
  if (length <= 0)
    return "";
  std::string path(executable, std::size_t(length));
  // For /opt/bin/intro and the default suffix, the kept prefix /opt/bin/ leads to
  // /opt/share/brevantic-intro once the dots are folded.
  std::string folder = std::filesystem::path(path.substr(0, path.rfind('/') + 1) + data_from_bin)
                           .lexically_normal()
                           .string();
  struct stat status;
  return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? folder : "";
}

std::string installed_data_folder() { return installed_data_folder(BREVANTIC_DATA_FROM_BIN); }

std::optional<int> answer_without_running(const platform::command_line_reading &reading,
                                          const std::string &usage) {
  switch (reading.action) {
  case platform::command_line_action::run:
    return std::nullopt;
  case platform::command_line_action::show_help:
    std::fputs(usage.c_str(), stdout);
    return 0;
  case platform::command_line_action::show_version:
    std::printf("%s %s\n", platform::program_name(), version());
    return 0;
  case platform::command_line_action::refuse:
    std::fputs((platform::complaint(reading.refusal) + usage).c_str(), stderr);
    return usage_status;
  }
  return std::nullopt;
}

} // namespace program
