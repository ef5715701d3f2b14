// libFuzzer: the platform's settings, as environment variables for the desktop and as the
// page's parameters for the browser, and the desktop program's command line: the input is lines
// of NAME=VALUE, and lines that begin with '-' are the command line's arguments.
#include "desktop/intro_settings.h"
#include "host/web/web_settings.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// The way in: the readers as the hosts call them. Only this changes when they do.
void read_settings(const std::vector<std::string> &arguments,
                   const platform::environment_lookup &lookup) {
  std::string complaints;
  platform::read_web_host_settings(lookup, complaints);
  desktop::intro_settings settings;
  desktop::read_intro_settings(arguments, lookup, settings, complaints);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::map<std::string, std::string> variables;
  std::vector<std::string> arguments = {"brevantic-intro"};
  std::string text(reinterpret_cast<const char *>(data), size);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    std::size_t equals = line.find('=');
    if (!line.empty() && line[0] == '-')
      arguments.push_back(line);
    else if (equals != std::string::npos)
      variables[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 1;
  }
  read_settings(arguments, [&](const char *name) -> const char * {
    auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  });
  return 0;
}
