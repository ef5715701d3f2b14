#include "support/xvfb_server.h"
#include "support/spawned_program.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace test_support {
namespace {

constexpr int start_timeout_ms = 20000;

} // namespace

xvfb_server::xvfb_server(int width, int height, const std::vector<std::string> &extra_arguments)
    : width_(width), height_(height) {
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return;
  }
  // Xvfb writes the display number it chose to this descriptor once it accepts connections.
  int child_fd = 3;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], child_fd);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> command = {"Xvfb",      "-displayfd", std::to_string(child_fd),
                                      "-screen",   "0",          screen,
                                      "-nolisten", "tcp",        "-noreset"};
  command.insert(command.end(), extra_arguments.begin(), extra_arguments.end());
  pid_ = spawn_program(command, &actions, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (pid_ < 0) {
    close(pipe_ends[0]);
    error_ = "cannot start Xvfb";
    return;
  }
  std::string number;
  pollfd waiting{pipe_ends[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos) {
    if (poll(&waiting, 1, start_timeout_ms) <= 0)
      break;
    char buffer[32];
    ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
    if (got <= 0)
      break;
    number.append(buffer, std::size_t(got));
  }
  close(pipe_ends[0]);
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb did not report a display";
    return;
  }
  name_ = ":" + number.substr(0, number.find('\n'));
}

xvfb_server::~xvfb_server() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    wait_at_most(pid_, 5000);
  }
}

void xvfb_server::kill_now() {
  if (pid_ <= 0)
    return;
  kill(pid_, SIGKILL);
  wait_at_most(pid_, 5000);
  pid_ = -1;
}

std::vector<std::uint32_t> xvfb_server::capture_screen() const {
  std::vector<std::uint32_t> pixels;
  Display *display = XOpenDisplay(name_.c_str());
  if (!display)
    return pixels;
  Window root = DefaultRootWindow(display);
  XImage *image =
      XGetImage(display, root, 0, 0, unsigned(width_), unsigned(height_), AllPlanes, ZPixmap);
  if (image) {
    pixels.resize(std::size_t(width_) * height_);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        pixels[std::size_t(y) * width_ + x] = std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return pixels;
}

namespace {

// A window found a moment ago may be gone by the next request: that is no reason to end the
// process, as Xlib's own handler would.
int ignore_x_errors(Display *, XErrorEvent *) { return 0; }

} // namespace

x_client::x_client(const xvfb_server &server, bool own_window) {
  previous_error_handler_ = reinterpret_cast<void *>(XSetErrorHandler(ignore_x_errors));
  Display *display = XOpenDisplay(server.name().c_str());
  if (!display)
    return;
  display_ = display;
  if (!own_window)
    return;
  own_window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(display, own_window_);
  XSync(display, False);
}

x_client::~x_client() {
  if (display_)
    XCloseDisplay(static_cast<Display *>(display_));
  XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_error_handler_));
}

void x_client::focus(unsigned long window) {
  if (!display_)
    return;
  XSetInputFocus(static_cast<Display *>(display_), window, RevertToNone, CurrentTime);
  XSync(static_cast<Display *>(display_), False);
}

void x_client::request_close(unsigned long window) {
  if (!display_)
    return;
  Display *display = static_cast<Display *>(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

bool x_client::shown_size(unsigned long window, int &width, int &height) {
  if (!display_ || !window)
    return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(static_cast<Display *>(display_), window, &attributes) ||
      attributes.map_state != IsViewable)
    return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

namespace {

// The first shown window named `title` among `parent`'s children and, `depth` levels down,
// theirs.
Window find_named(Display *display, Window parent, const std::string &title, int depth) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count))
    return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XTextProperty name;
    if (XGetWMName(display, children[i], &name) && name.value) {
      XWindowAttributes attributes;
      if (std::string(reinterpret_cast<char *>(name.value), name.nitems) == title &&
          XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
      XFree(name.value);
    }
  }
  for (unsigned int i = 0; i < count && !found && depth > 0; ++i)
    found = find_named(display, children[i], title, depth - 1);
  if (children)
    XFree(children);
  return found;
}

} // namespace

unsigned long x_client::find_window(const std::string &title) {
  if (!display_)
    return 0;
  Display *display = static_cast<Display *>(display_);
  return find_named(display, DefaultRootWindow(display), title, 2);
}

bool x_client::window_area(unsigned long window, int &x, int &y, int &width, int &height) {
  if (!display_)
    return false;
  Display *display = static_cast<Display *>(display_);
  XWindowAttributes attributes;
  Window child = 0;
  if (!XGetWindowAttributes(display, window, &attributes) ||
      !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
    return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

window_manager::window_manager(const xvfb_server &server) {
  std::string display_variable = "DISPLAY=" + server.name();
  program_environment environment({display_variable});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_ = spawn_program({"openbox", "--sm-disable"}, &actions, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ < 0)
    return;
  // It is ready once it frames a window: announcing itself on the root window comes earlier,
  // and a window mapped in between may be left unmapped and unmanaged.
  Display *display = XOpenDisplay(server.name().c_str());
  if (!display)
    return;
  Window root = DefaultRootWindow(display);
  Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  XMapWindow(display, probe);
  XSync(display, False);
  for (int waited_ms = 0; !running_ && waited_ms < start_timeout_ms; waited_ms += 20) {
    Window probe_root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, probe, &probe_root, &parent, &children, &count)) {
      running_ = parent != root;
      if (children)
        XFree(children);
    }
    if (!running_)
      usleep(20000);
  }
  XDestroyWindow(display, probe);
  XCloseDisplay(display);
}

window_manager::~window_manager() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    wait_at_most(pid_, 5000);
  }
}

unsigned long x11_window_of(void *sdl_window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window *>(sdl_window), &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return 0;
  return info.info.x11.window;
}

bool run_on_server(const xvfb_server &server, const std::vector<std::string> &command,
                   std::string *output, int limit_ms) {
  program_environment environment({"DISPLAY=" + server.name()});
  return run_program(command, environment.data(), limit_ms, output);
}

bool run_xdotool(const xvfb_server &server, const std::vector<std::string> &arguments,
                 int limit_ms) {
  std::vector<std::string> command = {"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_on_server(server, command, nullptr, limit_ms);
}

} // namespace test_support
