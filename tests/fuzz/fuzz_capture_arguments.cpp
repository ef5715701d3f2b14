// libFuzzer: brevantic-capture's command line, the input being its arguments separated by NUL
// bytes.
#include "capture/capture_options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The way in: the parser as brevantic-capture's main calls it. Only this changes when it does.
void parse_arguments(int argc, const char *const *argv) {
  capture::capture_options options;
  std::string error;
  capture::parse_capture_arguments(argc, argv, options, error);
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
  std::vector<const char *> argv;
  for (const std::string &argument : arguments)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  parse_arguments(int(arguments.size()), argv.data());
  return 0;
}
