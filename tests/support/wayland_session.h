// A Wayland session of our own for tests that need a real compositor: sway on a headless output
// of a given size and scale, with a seat, run as an ordinary user (it refuses root) in a private
// runtime folder; gone when the object is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// A screenshot of the output in its own (device) pixels, 0x00RRGGBB, rows top first.
struct output_picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// A window as the compositor holds it (its layout tree), in the output's logical units.
struct compositor_window {
  bool found = false;
  int x = 0, y = 0, width = 0, height = 0; // with the compositor's borders and title bar
  int client_width = 0, client_height = 0; // what the program draws
  int title_bar_height = 0;                // 0: none
  bool full_screen = false;
};

class wayland_session {
public:
  // Starts sway with an output HEADLESS-1 of width×height device pixels at `scale`, and waits
  // until it runs programs; on failure `running()` is false and `error()` says why.
  // `extra_config` is added to its configuration as it stands (one line each). With `outputs`
  // above 1 it has HEADLESS-2 and on beside the first, which `extra_config` sets up.
  wayland_session(int width, int height, int scale,
                  const std::vector<std::string> &extra_config = {}, int outputs = 1);
  ~wayland_session();
  wayland_session(const wayland_session &) = delete;
  wayland_session &operator=(const wayland_session &) = delete;

  bool running() const { return pid_ > 0 && !display_.empty(); }
  const std::string &error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int scale() const { return scale_; }

  // What a program of the session has in its environment ("NAME=value"), and no X display: a
  // client started with these changes reaches this compositor alone.
  std::vector<std::string> client_environment() const;

  // swaymsg with these arguments; true when it succeeded, its answer in `answer` when given.
  bool message(const std::vector<std::string> &arguments, std::string *answer = nullptr) const;
  // wtype with these arguments, as keys typed into the focused window.
  bool type(const std::vector<std::string> &arguments) const;
  // The seat's pointer (a virtual one, there all along) moved to (x, y) of the output's logical
  // units, and a click of its left button there.
  bool move_pointer(int x, int y);
  bool click();
  // The window whose title is `title`; not found when there is none.
  compositor_window find_window(const std::string &title) const;
  // The whole output as grim takes it, with the pointer when `with_pointer`; empty pixels on
  // failure.
  output_picture screenshot(bool with_pointer = false) const;

private:
  bool run(const std::vector<std::string> &command, std::string *answer = nullptr) const;
  void add_keyboard();
  void add_pointer();
  bool send_pointer(int request, const std::vector<std::uint32_t> &arguments);

  int width_;
  int height_;
  int scale_;
  int pid_ = -1;
  int keyboard_pid_ = -1;
  void *connection_ = nullptr;     // this process's own client of the compositor (wl_display)
  void *pointer_ = nullptr;        // its virtual pointer
  std::uint32_t pointer_time_ = 0; // the time its events carry, in ms
  std::string folder_;             // the private runtime folder
  std::string display_;            // WAYLAND_DISPLAY
  std::string ipc_;                // SWAYSOCK
  std::string error_;
};

} // namespace test_support
