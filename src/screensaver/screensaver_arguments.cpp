#include "screensaver/screensaver_arguments.h"

#include <cctype>

namespace screensaver {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

const char *skip_spaces(const char *at) {
  while (is_space(*at))
    ++at;
  return at;
}

// A window handle as Windows writes it for a screensaver: decimal digits, then nothing but
// spaces. Handles are 32-bit values on both targets; zero is no window.
bool parse_window(const char *at, std::uint32_t &window) {
  at = skip_spaces(at);
  if (*at == ':')
    at = skip_spaces(at + 1);
  std::uint64_t value = 0;
  const char *digits = at;
  while (*at >= '0' && *at <= '9') {
    value = value * 10 + std::uint64_t(*at - '0');
    if (value > 0xFFFFFFFFu)
      return false;
    ++at;
  }
  if (at == digits || value == 0 || *skip_spaces(at) != '\0')
    return false;
  window = std::uint32_t(value);
  return true;
}

} // namespace

screensaver_request parse_screensaver_arguments(const char *arguments) {
  screensaver_request request;
  const char *at = skip_spaces(arguments ? arguments : "");
  if (*at != '/' && *at != '-')
    return request;
  char letter = char(std::tolower(static_cast<unsigned char>(at[1])));
  const char *rest = at[1] ? at + 2 : at + 1;
  switch (letter) {
  case 's':
    request.mode = screensaver_mode::show;
    break;
  case 'p':
    request.mode =
        parse_window(rest, request.window) ? screensaver_mode::preview : screensaver_mode::refused;
    break;
  case 'c':
    // An owner that cannot be read leaves the box without one.
    if (!parse_window(rest, request.window))
      request.window = 0;
    break;
  }
  return request;
}

} // namespace screensaver
