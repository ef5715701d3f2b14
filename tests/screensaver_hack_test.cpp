// brevantic-intro as a screensaver's hack: how it is told its window, and the built program
// drawing into a window another client made, as XScreenSaver makes one, until SIGTERM ends it.
#include "desktop/intro_settings.h"
#include "desktop/screensaver_hack.h"
#include "host/sdl/sdl_host.h"
#include "support/files.h"
#include "support/intro_process.h"
#include "support/opening_frames.h"
#include "support/spawned_program.h"
#include "support/xvfb_suite.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

TEST(ScreensaverHack, WindowIdsAreDecimalOrHex) {
  const struct {
    const char *text;
    bool valid;
    unsigned long window;
  } cases[] = {
      {"4194311", true, 4194311},
      {"0x400007", true, 0x400007},
      {"0X1aF", true, 0x1AF},
      {"4294967295", true, 0xFFFFFFFF},
      {"0xFFFFFFFF", true, 0xFFFFFFFF},
      {"4294967296", false, 0},
      {"0x100000000", false, 0},
      {"0", false, 0},
      {"0x0", false, 0},
      {"", false, 0},
      {"0x", false, 0},
      {"-5", false, 0},
      {"+5", false, 0},
      {" 12", false, 0},
      {"12 ", false, 0},
      {"12abc", false, 0},
      {"0x12g", false, 0},
      {"1e3", false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    unsigned long window = 77;
    EXPECT_EQ(desktop::parse_window_id(c.text, window), c.valid);
    EXPECT_EQ(window, c.valid ? c.window : 77ul) << "a refused id leaves the window as it was";
  }
}

// XScreenSaver's one-dash options and its variable, through the program's own reading: the
// option wins over the variable, and the root window is only asked for where none is named.
TEST(ScreensaverHack, ItIsToldItsWindowAsScreensaversTellIt) {
  const struct {
    const char *what;
    std::vector<std::string> arguments;
    const char *variable; // XSCREENSAVER_WINDOW; null: not set
    platform::command_line_action action;
    unsigned long window;
    bool root;
    bool hack;
  } cases[] = {
      {"nothing", {}, nullptr, platform::command_line_action::run, 0, false, false},
      {"--screensaver-window",
       {"--screensaver-window", "0x2a"},
       nullptr,
       platform::command_line_action::run,
       42,
       false,
       true},
      {"-window-id hex",
       {"-window-id", "0x2a"},
       nullptr,
       platform::command_line_action::run,
       42,
       false,
       true},
      {"--window-id=ID",
       {"--window-id=42"},
       nullptr,
       platform::command_line_action::run,
       42,
       false,
       true},
      {"the variable", {}, "0x1c00007", platform::command_line_action::run, 0x1c00007, false, true},
      {"the option over the variable",
       {"-window-id", "9"},
       "0x1c00007",
       platform::command_line_action::run,
       9,
       false,
       true},
      {"-root", {"-root"}, nullptr, platform::command_line_action::run, 0, true, true},
      {"-root with the variable",
       {"-root"},
       "123",
       platform::command_line_action::run,
       123,
       true,
       true},
      {"a variable that is no window",
       {},
       "root",
       platform::command_line_action::run,
       0,
       false,
       false},
      {"an option that is no window",
       {"-window-id", "0"},
       nullptr,
       platform::command_line_action::refuse,
       0,
       false,
       false},
      {"-window-id without its id",
       {"-window-id"},
       nullptr,
       platform::command_line_action::refuse,
       0,
       false,
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = {"brevantic-intro"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const char *variable = c.variable;
    auto lookup = [variable](const char *name) -> const char * {
      return std::strcmp(name, "XSCREENSAVER_WINDOW") == 0 ? variable : nullptr;
    };
    desktop::intro_settings settings;
    std::string complaints;
    platform::command_line_reading reading = desktop::read_intro_settings(
        desktop::hack_arguments(arguments), lookup, settings, complaints);
    EXPECT_EQ(reading.action, c.action) << reading.refusal;
    if (c.action != platform::command_line_action::run)
      continue;
    EXPECT_EQ(settings.foreign_window, c.window);
    EXPECT_EQ(settings.root_window, c.root);
    EXPECT_EQ(desktop::runs_as_hack(settings), c.hack);
    EXPECT_EQ(complaints.empty(), c.window != 0 || !c.variable) << complaints;
  }
}

// A window as a screensaver makes one for its hack: a black child of the root, mapped.
class saver_window {
public:
  saver_window(const std::string &display_name, int x, int y, int width, int height)
      : display_(XOpenDisplay(display_name.c_str())) {
    if (!display_)
      return;
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, unsigned(width),
                                  unsigned(height), 0, BlackPixel(display_, screen),
                                  BlackPixel(display_, screen));
    XMapRaised(display_, window_);
    XSync(display_, False);
  }
  ~saver_window() {
    if (!display_)
      return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  saver_window(const saver_window &) = delete;
  saver_window &operator=(const saver_window &) = delete;

  unsigned long id() const { return window_; }
  void resize(int width, int height) {
    XResizeWindow(display_, window_, unsigned(width), unsigned(height));
    XSync(display_, False);
  }

private:
  Display *display_;
  Window window_ = 0;
};

// Where the display's picture is on the screen: from (left, top), each display pixel a
// scale×scale block.
struct picture_spot {
  int left, top, scale;
};

// The display as the screen shows it at `spot`, when each of its blocks is one colour all over
// (a picture of another scale or place shows blocks that are not); false when one is not.
bool read_blocks(const std::vector<std::uint32_t> &screen, int screen_width, picture_spot spot,
                 test_support::screen_image &image) {
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      auto at = [&](int dx, int dy) {
        return screen[std::size_t(spot.top + y * spot.scale + dy) * std::size_t(screen_width) +
                      std::size_t(spot.left + x * spot.scale + dx)];
      };
      const std::uint32_t colour = at(0, 0);
      for (int dy = 0; dy < spot.scale; ++dy)
        for (int dx = 0; dx < spot.scale; ++dx)
          if (at(dx, dy) != colour)
            return false;
      image.pixels[std::size_t(y) * 320 + std::size_t(x)] = colour;
    }
  return true;
}

// Whether the show (the logo and the name in place over the roaming background) appears at
// `spot` within `limit`, in sharp blocks of its scale, while `running` says the program showing
// it still runs.
bool show_appears(const test_support::xvfb_server &server, picture_spot spot,
                  const std::function<bool()> &running, std::chrono::seconds limit) {
  for (auto end = clock_type::now() + limit; clock_type::now() < end && running();) {
    std::vector<std::uint32_t> screen = server.capture_screen();
    test_support::screen_image image;
    if (screen.size() == std::size_t(server.width()) * std::size_t(server.height()) &&
        read_blocks(screen, server.width(), spot, image) && test_support::view_shown(image) == -1)
      return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The names in a folder but "." and "..".
std::vector<std::string> folder_entries(const std::string &path) {
  std::vector<std::string> names;
  if (DIR *folder = opendir(path.c_str())) {
    while (const dirent *entry = readdir(folder))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    closedir(folder);
  }
  return names;
}

// The processes whose current folder is `path`.
std::vector<std::string> processes_in(const std::string &path) {
  std::vector<std::string> found;
  for (const std::string &name : folder_entries("/proc")) {
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    char target[4096];
    ssize_t length = readlink(("/proc/" + name + "/cwd").c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, std::size_t(length)) == path)
      found.push_back(name);
  }
  return found;
}

struct hack_case {
  const char *name;
  bool by_variable; // the window in XSCREENSAVER_WINDOW (decimal), else by -window-id (hex)
  bool root;        // -root and no window: the whole screen
};

class HackOnXvfb : public xvfb_suite, public testing::WithParamInterface<hack_case> {};

// The hack in the screensaver's window, as the screensaver starts it: the show in sharp blocks
// at the window's size, then at its new size once the window is resized, in silence; SIGTERM
// ends it at once, leaving nothing in the folder it ran in and no process.
TEST_P(HackOnXvfb, ShowsTheShowAtTheWindowsSizeUntilSigterm) {
  const hack_case &c = GetParam();
  test_support::opening_at_24_bits(); // computed before the intro starts
  const std::string directory = test_support::make_temporary_directory();
  const std::string aside = test_support::make_temporary_directory();
  // 700×520 takes the picture twice its size, 1000×740 three times, centred in either. The root
  // window is the screen's, uncovered.
  std::optional<saver_window> window;
  if (!c.root) {
    window.emplace(server_->name(), 12, 14, 700, 520);
    ASSERT_NE(window->id(), 0u);
  }
  char hex_id[32];
  std::snprintf(hex_id, sizeof hex_id, "0x%lx", window ? window->id() : 0ul);
  std::vector<std::string> environment = {
      "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "HOME=" + aside, "XDG_STATE_HOME",
      // Were the device opened, SDL's disk audio would make this file.
      "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + aside + "/sound.raw",
      c.by_variable ? "XSCREENSAVER_WINDOW=" + std::to_string(window->id())
                    : std::string("XSCREENSAVER_WINDOW")};
  std::vector<std::string> arguments;
  if (c.root)
    arguments = {"-root"};
  else if (!c.by_variable)
    arguments = {"-window-id", hex_id};
  test_support::intro_process intro(directory, environment, arguments, aside + "/stderr.txt");
  ASSERT_TRUE(intro.started());

  const std::vector<picture_spot> spots =
      c.root ? std::vector<picture_spot>{{32, 24, 3}}
             : std::vector<picture_spot>{{12 + 30, 14 + 20, 2}, {12 + 20, 14 + 10, 3}};
  for (std::size_t i = 0; i < spots.size(); ++i) {
    SCOPED_TRACE("size " + std::to_string(i + 1));
    if (i == 1)
      window->resize(1000, 740);
    test_support::intro_exit run;
    EXPECT_TRUE(show_appears(
        *server_, spots[i], [&] { return !intro.ended(run); }, 90s))
        << "no show in " << spots[i].scale << "x blocks from (" << spots[i].left << ", "
        << spots[i].top << ")";
  }
  intro.send_signal(SIGTERM);
  test_support::intro_exit run = intro.wait(200ms);
  EXPECT_TRUE(run.finished) << "still running 200 ms after SIGTERM";
  if (!run.finished)
    run = intro.wait(10s);
  if (run.finished) {
    EXPECT_TRUE(run.signal == SIGTERM || (run.signal == 0 && run.status == 0))
        << "status " << run.status << ": " << test_support::read_file(aside + "/stderr.txt");
  }
  EXPECT_FALSE(run.core_dumped);
  EXPECT_EQ(folder_entries(directory), std::vector<std::string>{});
  EXPECT_EQ(processes_in(directory), std::vector<std::string>{});
  EXPECT_EQ(test_support::read_file(aside + "/sound.raw"), "") << "the hack played sound";
  EXPECT_EQ(test_support::read_file(aside + "/stderr.txt"), "");
  test_support::remove_tree(directory);
  test_support::remove_tree(aside);
}

INSTANTIATE_TEST_SUITE_P(Screensaver, HackOnXvfb,
                         testing::Values(hack_case{"WindowId", false, false},
                                         hack_case{"Variable", true, false},
                                         hack_case{"Root", false, true}),
                         [](const testing::TestParamInfo<hack_case> &info) {
                           return std::string(info.param.name);
                         });

class HackWindowOnXvfb : public xvfb_suite {};

// A window that has gone (the screensaver's, closed before the hack started) ends the run with
// the host's status and one line saying so, not with Xlib's report of a failed request.
TEST_F(HackWindowOnXvfb, AWindowThatIsGoneEndsTheRunWithTheHostsStatusSayingWhy) {
  const std::string directory = test_support::make_temporary_directory();
  unsigned long gone = 0;
  {
    saver_window window(server_->name(), 0, 0, 100, 100);
    gone = window.id();
  }
  char hex_id[32];
  std::snprintf(hex_id, sizeof hex_id, "0x%lx", gone);
  test_support::intro_process intro(directory, {"HOME=" + directory, "XDG_STATE_HOME"},
                                    {"-window-id", hex_id}, directory + "/stderr.txt");
  test_support::intro_exit run = intro.wait(60s);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, platform::host_failure_status);
  EXPECT_EQ(run.stderr_text, "brevantic-intro: cannot open a window: no X window " +
                                 std::string(hex_id) + " on the display\n");
  test_support::remove_tree(directory);
}

// The hack's line in XScreenSaver's programs list, as its settings make it: the program the
// settings name and the arguments they always give.
std::string programs_line_from_settings() {
  const std::string settings =
      test_support::read_file(std::string(BREVANTIC_SOURCE_DIR) + "/packaging/brevantic-intro.xml");
  auto attribute = [&](const std::string &tag, const std::string &name) {
    std::size_t at = settings.find("<" + tag + " ");
    if (at == std::string::npos)
      return std::string();
    at = settings.find(name + "=\"", at);
    if (at == std::string::npos)
      return std::string();
    at += name.size() + 2;
    return settings.substr(at, settings.find('"', at) - at);
  };
  return attribute("screensaver", "name") + " " + attribute("command", "arg");
}

class XScreenSaverOnXvfb : public xvfb_suite {};

// Debian's XScreenSaver, told to show the hack its settings describe, runs it in the window it
// blanks the screen with; the show appears there, full screen, and the hack ends with the daemon.
// XScreenSaver launches no hack as root: as root, the daemon runs as nobody.
TEST_F(XScreenSaverOnXvfb, RunsTheHackFromItsSettings) {
  test_support::opening_at_24_bits();
  const std::string home = test_support::make_temporary_directory();
  const std::string line = programs_line_from_settings();
  ASSERT_EQ(line, "brevantic-intro -root");
  std::ofstream(home + "/.xscreensaver") << "mode: one\nselected: 0\ntimeout: 0:30:00\n"
                                            "lock: False\nfade: False\nunfade: False\n"
                                            "splash: False\ndpmsEnabled: False\n"
                                            "programs: "
                                         << line << " \\n\\\n\n";
  std::vector<std::string> as_user;
  if (getuid() == 0) {
    as_user = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    chmod(home.c_str(), 0755);
    ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((home + "/.xscreensaver").c_str(), 65534, 65534), 0);
  }
  const char *path = std::getenv("PATH");
  std::vector<std::string> variables = {
      "HOME=" + home, "XDG_STATE_HOME", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY",
      // The hack as the build made it, found as XScreenSaver finds the installed one.
      "PATH=" + std::string(BREVANTIC_BINARY_DIR) + ":" + (path ? path : "/usr/bin:/bin")};
  test_support::program_environment environment(variables);
  std::vector<std::string> daemon = as_user;
  daemon.insert(daemon.end(), {"xscreensaver", "--no-splash"});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, (home + "/daemon.log").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t daemon_pid = test_support::spawn_program(daemon, &actions, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_GT(daemon_pid, 0);

  // The daemon answers once it has started.
  std::vector<std::string> select = as_user;
  select.insert(select.end(), {"xscreensaver-command", "-select", "1"});
  bool selected = false;
  for (auto end = clock_type::now() + 20s; !selected && clock_type::now() < end;) {
    selected = test_support::run_program(select, environment.data(), 10000);
    if (!selected)
      std::this_thread::sleep_for(200ms);
  }
  EXPECT_TRUE(selected) << test_support::read_file(home + "/daemon.log");
  const bool shown =
      selected &&
      show_appears(
          *server_, {32, 24, 3}, [&] { return waitpid(daemon_pid, nullptr, WNOHANG) == 0; }, 90s);
  EXPECT_TRUE(shown) << "no show on the screen: " << test_support::read_file(home + "/daemon.log");

  std::vector<std::string> exit = as_user;
  exit.insert(exit.end(), {"xscreensaver-command", "-exit"});
  EXPECT_TRUE(test_support::run_program(exit, environment.data(), 10000));
  const int status = test_support::wait_at_most(daemon_pid, 20000);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  // The hack ran in its state folder; nothing runs there once the daemon has gone.
  const std::string state = home + "/.local/state/brevantic-intro";
  for (auto end = clock_type::now() + 5s; !processes_in(state).empty() && clock_type::now() < end;)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(processes_in(state), std::vector<std::string>{});
  test_support::remove_tree(home);
}

} // namespace
