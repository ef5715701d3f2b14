#include "desktop/screensaver_hack.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdint>
#include <cstring>

namespace desktop {
namespace {

bool hex_digit(char c, unsigned &value) {
  if (c >= '0' && c <= '9')
    value = unsigned(c - '0');
  else if (c >= 'a' && c <= 'f')
    value = unsigned(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F')
    value = unsigned(c - 'A' + 10);
  else
    return false;
  return true;
}

// The root window of the default screen of $DISPLAY; 0 when no display answers.
unsigned long root_window() {
  Display *display = XOpenDisplay(nullptr);
  if (!display)
    return 0;
  unsigned long root = DefaultRootWindow(display);
  XCloseDisplay(display);
  return root;
}

// The default action for SIGTERM, unblocked: the screensaver's signal ends the hack at once. A
// hack keeps nothing open that the system does not close with the process (its run log is
// written only at an orderly end).
void end_at_once_on_sigterm() {
  std::signal(SIGTERM, SIG_DFL);
  sigset_t terminate;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  sigprocmask(SIG_UNBLOCK, &terminate, nullptr);
}

} // namespace

std::vector<std::string> hack_arguments(const std::vector<std::string> &arguments) {
  std::vector<std::string> translated;
  for (const std::string &argument : arguments) {
    std::string spelled = argument;
    if (argument == "-root")
      spelled = "--root";
    for (const char *window_id : {"-window-id", "--window-id"})
      if (argument == window_id || argument.rfind(std::string(window_id) + "=", 0) == 0)
        spelled = "--screensaver-window" + argument.substr(std::strlen(window_id));
    translated.push_back(spelled);
  }
  return translated;
}

bool parse_window_id(const std::string &text, unsigned long &window) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const unsigned base = hex ? 16 : 10;
  std::uint64_t value = 0;
  for (std::size_t i = hex ? 2 : 0; i < text.size(); ++i) {
    unsigned digit = 0;
    if (!hex_digit(text[i], digit) || digit >= base)
      return false;
    value = value * base + digit;
    if (value > 0xFFFFFFFFu)
      return false;
  }
  if (text.empty() || value == 0)
    return false;
  window = static_cast<unsigned long>(value);
  return true;
}

bool runs_as_hack(const intro_settings &settings) {
  return settings.foreign_window != 0 || settings.root_window;
}

bool settle_hack_run(intro_settings &settings, std::string &error) {
  if (settings.foreign_window == 0) {
    settings.foreign_window = root_window();
    if (settings.foreign_window == 0) {
      error = "no X display to find the root window on";
      return false;
    }
  }
  settings.sound = settings.hack_sound;
  settings.state_folder = true;
  end_at_once_on_sigterm();
  return true;
}

} // namespace desktop
