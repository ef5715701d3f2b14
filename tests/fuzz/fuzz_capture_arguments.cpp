// libFuzzer: brevantic-capture's command line, the input being its arguments separated by NUL
// bytes.
#include "capture/capture_options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The way in: the parser as brevantic-capture's main calls it. Only this changes when it does.
void parse_arguments(const std::vector<std::string> &arguments) {
  capture::capture_options options;
  capture::read_capture_options(arguments, options);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<std::string> arguments{"brevantic-capture"};
  std::string current;
  for (std::size_t i = 0; i < size && arguments.size() < 64; ++i) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current += char(data[i]);
    }
  }
  arguments.push_back(current);
  parse_arguments(arguments);
  return 0;
}
