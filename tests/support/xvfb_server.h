// An X server of our own for tests that need a real screen: Xvfb on a display number it picks
// itself, gone when the object is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

class xvfb_server {
public:
  // Starts Xvfb with one screen of width×height at 24 bits and waits until it answers; on
  // failure `name()` is empty and `error()` says why. `extra_arguments` go to Xvfb as they are.
  xvfb_server(int width, int height, const std::vector<std::string> &extra_arguments = {});
  ~xvfb_server();
  xvfb_server(const xvfb_server &) = delete;
  xvfb_server &operator=(const xvfb_server &) = delete;

  const std::string &name() const { return name_; } // such as ":3"
  const std::string &error() const { return error_; }

  // The whole screen as the X server holds it, 0x00RRGGBB, rows top first; empty on failure.
  std::vector<std::uint32_t> capture_screen() const;

  int width() const { return width_; }
  int height() const { return height_; }
  int pid() const { return pid_; } // -1 once it has ended

  // Kills the server at once, as a crash would end it.
  void kill_now();

private:
  int width_;
  int height_;
  int pid_ = -1;
  std::string name_;
  std::string error_;
};

// Another client of the server, as a window manager or another program would be: it moves the
// input focus and has a window of its own to move it to. While it exists, X errors of this
// process are ignored rather than ending it.
class x_client {
public:
  // With `own_window` false it has no window of its own: one that a window manager would place
  // where it might cover another's.
  explicit x_client(const xvfb_server &server, bool own_window = true);
  ~x_client();
  x_client(const x_client &) = delete;
  x_client &operator=(const x_client &) = delete;

  bool connected() const { return display_ != nullptr; }
  void focus(unsigned long window);
  // A shown window whose title is `title`, a top-level one or one a window manager has framed;
  // 0 when there is none.
  unsigned long find_window(const std::string &title);
  // Where `window` is on the screen, and its size; false when it is gone.
  bool window_area(unsigned long window, int &x, int &y, int &width, int &height);
  unsigned long own_window() const { return own_window_; }
  // The size of a window that is on the screen (mapped); false while it is not.
  bool shown_size(unsigned long window, int &width, int &height);
  // Asks `window` to close as a window manager's close button does (WM_DELETE_WINDOW).
  void request_close(unsigned long window);

private:
  void *display_ = nullptr;
  unsigned long own_window_ = 0;
  void *previous_error_handler_ = nullptr;
};

// A window manager (Openbox) on the server, managing every window as a desktop's would: it
// frames, focuses, iconifies and restores them. Gone when the object is.
class window_manager {
public:
  explicit window_manager(const xvfb_server &server);
  ~window_manager();
  window_manager(const window_manager &) = delete;
  window_manager &operator=(const window_manager &) = delete;

  // Whether it runs and manages the windows mapped on the screen.
  bool running() const { return running_; }

private:
  int pid_ = -1;
  bool running_ = false;
};

// The X window behind an SDL window; 0 when it has none.
unsigned long x11_window_of(void *sdl_window);

// Runs a program (xprop, xwininfo...) on the server and waits for it; true when it exited with
// status 0, its standard output in `output` when given. One that has not ended after
// `limit_ms` is killed and counts as failed.
bool run_on_server(const xvfb_server &server, const std::vector<std::string> &command,
                   std::string *output = nullptr, int limit_ms = 20000);

// Runs xdotool on the server with these arguments and waits for it; true when it succeeded.
// One that has not ended after `limit_ms` is killed and counts as failed.
bool run_xdotool(const xvfb_server &server, const std::vector<std::string> &arguments,
                 int limit_ms = 20000);

} // namespace test_support
