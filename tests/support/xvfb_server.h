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

// Runs xdotool on the server with these arguments and waits for it; true when it succeeded.
bool run_xdotool(const xvfb_server &server, const std::vector<std::string> &arguments);

} // namespace testing_support

namespace testing_support {

// Keeps every shared library loaded so far in memory until the process ends, so that what the
// leak checker reports from libraries that SDL loads and unloads names its library.
void keep_loaded_libraries();

} // namespace testing_support
