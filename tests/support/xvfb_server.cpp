#include "support/xvfb_server.h"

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

namespace testing_support {
namespace {

constexpr int start_timeout_ms = 20000;

int spawn(const std::vector<std::string> &arguments, posix_spawn_file_actions_t *actions,
          char **environment) {
  std::vector<char *> argv;
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environment) != 0)
    return -1;
  return pid;
}

} // namespace

xvfb_server::xvfb_server(int width, int height) : width_(width), height_(height) {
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
  pid_ = spawn({"Xvfb", "-displayfd", std::to_string(child_fd), "-screen", "0", screen, "-nolisten",
                "tcp", "-noreset"},
               &actions, environ);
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
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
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

x_client::x_client(const xvfb_server &server) {
  Display *display = XOpenDisplay(server.name().c_str());
  if (!display)
    return;
  display_ = display;
  own_window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(display, own_window_);
  XSync(display, False);
}

x_client::~x_client() {
  if (display_)
    XCloseDisplay(static_cast<Display *>(display_));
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

unsigned long x_client::find_window(const std::string &title) {
  if (!display_)
    return 0;
  Display *display = static_cast<Display *>(display_);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  unsigned long found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XTextProperty name;
    if (XGetWMName(display, children[i], &name) && name.value) {
      if (std::string(reinterpret_cast<char *>(name.value), name.nitems) == title)
        found = children[i];
      XFree(name.value);
    }
  }
  if (children)
    XFree(children);
  return found;
}

unsigned long x11_window_of(void *sdl_window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window *>(sdl_window), &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return 0;
  return info.info.x11.window;
}

bool run_xdotool(const xvfb_server &server, const std::vector<std::string> &arguments) {
  std::vector<std::string> command = {"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::string display = "DISPLAY=" + server.name();
  std::vector<char *> environment;
  for (char **variable = environ; *variable; ++variable)
    if (std::strncmp(*variable, "DISPLAY=", 8) != 0)
      environment.push_back(*variable);
  environment.push_back(const_cast<char *>(display.c_str()));
  environment.push_back(nullptr);
  int pid = spawn(command, nullptr, environment.data());
  if (pid < 0)
    return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testing_support

#include <dlfcn.h>
#include <link.h>

namespace testing_support {

void keep_loaded_libraries() {
  dl_iterate_phdr(
      [](dl_phdr_info *info, std::size_t, void *) {
        if (info->dlpi_name && info->dlpi_name[0])
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

} // namespace testing_support
