// The arguments Windows starts a screensaver with: /s to run it, /p HWND to draw its preview into
// the window HWND (decimal), /c or /c:HWND (the box's owner) or none at all for its settings.
// Letters in either case, '-' as well as '/', and the handle after ':' or spaces.
#pragma once

#include <cstdint>

namespace screensaver {

enum class screensaver_mode {
  show,     // /s
  preview,  // /p with a window
  settings, // /c, no argument, or one that is not a screensaver's
  refused,  // /p without a usable window: there is nothing to draw into
};

struct screensaver_request {
  screensaver_mode mode = screensaver_mode::settings;
  // The preview's parent, or the settings box's owner; 0 when none was given.
  std::uint32_t window = 0;
};

// `arguments` as WinMain receives them: the command line after the program's name.
screensaver_request parse_screensaver_arguments(const char *arguments);

} // namespace screensaver
