// An X server of our own for tests that need a real screen: Xvfb on a display number it picks
// itself, gone when the object is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class xvfb_server {
public:
  // Starts Xvfb with one screen of width×height at 24 bits and waits until it answers; on
  // failure `name()` is empty and `error()` says why.
  xvfb_server(int width, int height);
  ~xvfb_server();
  xvfb_server(const xvfb_server &) = delete;
  xvfb_server &operator=(const xvfb_server &) = delete;

  const std::string &name() const { return name_; } // such as ":3"
  const std::string &error() const { return error_; }

  // The whole screen as the X server holds it, 0x00RRGGBB, rows top first; empty on failure.
  std::vector<std::uint32_t> capture_screen() const;

  int width() const { return width_; }
  int height() const { return height_; }

private:
  int width_;
  int height_;
  int pid_ = -1;
  std::string name_;
  std::string error_;
};

// Another client of the server, as a window manager or another program would be: it moves the
// input focus and has a window of its own to move it to.
class x_client {
public:
  explicit x_client(const xvfb_server &server);
  ~x_client();
  x_client(const x_client &) = delete;
  x_client &operator=(const x_client &) = delete;

  bool connected() const { return display_ != nullptr; }
  void focus(unsigned long window);
  // A top-level window whose title is `title`; 0 when there is none.
  unsigned long find_window(const std::string &title);
  unsigned long own_window() const { return own_window_; }
  // Asks `window` to close as a window manager's close button does (WM_DELETE_WINDOW).
  void request_close(unsigned long window);

private:
  void *display_ = nullptr;
  unsigned long own_window_ = 0;
};

// The X window behind an SDL window; 0 when it has none.
unsigned long x11_window_of(void *sdl_window);

// Runs xdotool on the server with these arguments and waits for it; true when it succeeded.
bool run_xdotool(const xvfb_server &server, const std::vector<std::string> &arguments);

} // namespace testing_support

namespace testing_support {

// Keeps every shared library loaded so far in memory until the process ends, so that what the
// leak checker reports from libraries that SDL loads and unloads names its library.
void keep_loaded_libraries();

} // namespace testing_support
