// The built intro under Xvfb in hostile surroundings: a music file that is anything but a module,
// a run log that cannot be written, a sound device that is missing or goes away, an X server that
// dies, a window manager that iconifies the window or takes its focus, and the signals that end a
// command. Every case is a real run of the executable, each on an X screen of its own.
#include "support/files.h"
#include "support/intro_process.h"
#include "support/opening_frames.h"
#include "support/xm_fixtures.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using namespace test_support;
using clock_type = std::chrono::steady_clock;

const char window_title[] = "Brevantic Intro";
const char log_end[] = "### End of Logfile ###";

std::string kavrin() { return read_file(std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat"); }

// What the display shows: nothing yet, an opening frame, or the logo and the name in place (the
// opening's last flips, the calibration and the show).
enum class view { nothing, opening, logo_and_name };

view view_of(const screen_image &image) {
  static const screen_image finished = finished_opening(platform::pixel_layout::rgb888);
  static const std::vector<bool> foreground = foreground_mask();
  bool in_place = true, blank = true;
  for (std::size_t at = 0; at < image.pixels.size(); ++at) {
    in_place &= !foreground[at] || image.pixels[at] == finished.pixels[at];
    blank &= image.pixels[at] == 0;
  }
  return in_place ? view::logo_and_name : blank ? view::nothing : view::opening;
}

// The intro's 320×240 display as its window shows it on the screen: the largest whole multiple
// that fits the window, centred; each display pixel read at its centre. False when the window is
// gone or off the screen (iconified).
bool display_shown(const xvfb_server &server, x_client &client, unsigned long window,
                   screen_image &image) {
  int x = 0, y = 0, width = 0, height = 0;
  if (!window || !client.window_area(window, x, y, width, height))
    return false;
  int scale = std::min(width / 320, height / 240);
  int left = x + (width - 320 * scale) / 2, top = y + (height - 240 * scale) / 2;
  if (scale < 1 || left < 0 || top < 0 || left + 320 * scale > server.width() ||
      top + 240 * scale > server.height())
    return false;
  std::vector<std::uint32_t> pixels = server.capture_screen();
  if (pixels.empty())
    return false;
  for (int row = 0; row < 240; ++row)
    for (int column = 0; column < 320; ++column)
      image.pixels[std::size_t(row) * 320 + std::size_t(column)] =
          pixels[std::size_t(top + row * scale + scale / 2) * std::size_t(server.width()) +
                 std::size_t(left + column * scale + scale / 2)];
  return true;
}

// One run of the intro on an X screen of its own, in a folder of its own, with its sound on SDL's
// disk audio: the only real sound device here, and one a user can name.
class intro_on_screen {
public:
  explicit intro_on_screen(std::vector<std::string> environment = {},
                           const std::string &folder = "", bool window_manager = false)
      : server_(1024, 768), own_folder_(folder.empty()),
        folder_(folder.empty() ? make_temporary_directory() : folder),
        outside_(make_temporary_directory()) {
    if (window_manager && !server_.name().empty())
      manager_ = std::make_unique<test_support::window_manager>(server_);
    client_ = std::make_unique<x_client>(server_, false);
    std::vector<std::string> settings = {
        "DISPLAY=" + server_.name(), "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=disk",
        "SDL_DISKAUDIOFILE=" + sound_file(), "XDG_STATE_HOME=" + state_folder()};
    // In the sanitizer build: SDL unloads the X libraries it loaded when it quits, and what they
    // keep is then reported at addresses no library name covers; the intro's own leaks are
    // checked by the whole runs on the test host.
    if (const char *options = std::getenv("ASAN_OPTIONS"))
      settings.push_back(std::string("ASAN_OPTIONS=") + options + ":detect_leaks=0");
    for (const std::string &setting : environment) {
      std::string name = setting.substr(0, setting.find('=') + 1);
      settings.erase(std::remove_if(settings.begin(), settings.end(),
                                    [&](const std::string &s) { return s.rfind(name, 0) == 0; }),
                     settings.end());
      settings.push_back(setting);
    }
    settings_ = settings;
  }

  ~intro_on_screen() {
    intro_.reset();
    client_.reset();
    manager_.reset();
    if (own_folder_)
      remove_tree(folder_);
    remove_tree(outside_);
  }

  // Whether the X screen (and the window manager, when asked for) is there; why not otherwise.
  std::string screen_error() const {
    if (server_.name().empty())
      return server_.error();
    if (manager_ && !manager_->running())
      return "the window manager did not start";
    return "";
  }

  bool start() {
    intro_ = std::make_unique<intro_process>(folder_, settings_, std::vector<std::string>{},
                                             outside_ + "/stderr.txt");
    return intro_->started();
  }

  const std::string &folder() const { return folder_; }
  std::string sound_file() const { return outside_ + "/sound.raw"; }
  // Where the log goes when the intro's folder cannot be written.
  std::string state_folder() const { return outside_ + "/state"; }
  xvfb_server &server() { return server_; }
  x_client &client() { return *client_; }
  intro_process &process() { return *intro_; }
  const intro_exit &run() const { return run_; }
  long peak_resident_kib() const { return peak_kib_; }

  // The intro's window once it exists; 0 when it did not come within `limit` or the run ended.
  unsigned long window(std::chrono::milliseconds limit = 60s) {
    unsigned long found = 0;
    for (auto end = clock_type::now() + limit; !found && still_running() && clock_type::now() < end;
         std::this_thread::sleep_for(10ms))
      found = client_->find_window(window_title);
    return found;
  }

  // Waits until the display shows `wanted`; false when it did not within `limit`.
  bool wait_for(view wanted, std::chrono::milliseconds limit = 120s) {
    const auto end = clock_type::now() + limit;
    screen_image image;
    while (still_running() && clock_type::now() < end) {
      if (shown(image) && view_of(image) == wanted)
        return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // What the intro's window shows now. (SDL may replace its first X window by another, of the
  // visual its renderer needs, so the window is looked up each time.)
  bool shown(screen_image &image) {
    return display_shown(server_, *client_, client_->find_window(window_title), image);
  }

  // Waits until the show runs: the logo and the name in place, then the calibration's second.
  bool wait_for_show() {
    if (!wait_for(view::logo_and_name))
      return false;
    pause(2500ms);
    return still_running();
  }

  // Sleeps while noting the run's peak memory.
  void pause(std::chrono::milliseconds length) {
    for (auto end = clock_type::now() + length; still_running() && clock_type::now() < end;)
      std::this_thread::sleep_for(20ms);
  }

  // Kills the X server, with this process's own connection to it closed first.
  void kill_x_server() {
    client_.reset();
    server_.kill_now();
  }

  bool press(const char *key) { return run_xdotool(server_, {"key", key}); }

  // Waits at most `limit` for the end of the run.
  const intro_exit &wait_for_end(std::chrono::milliseconds limit = 60s) {
    for (auto end = clock_type::now() + limit; still_running() && clock_type::now() < end;)
      std::this_thread::sleep_for(10ms);
    return run_;
  }

  // The opening seen, Escape pressed: it takes effect at the show's first step, after the
  // calibration, so the run goes through all of its stages and ends in order.
  const intro_exit &run_to_the_show_and_escape() {
    if (start() && wait_for(view::opening))
      press("Escape");
    return wait_for_end();
  }

  std::string log() const { return read_file(folder_ + "/kavrin.log"); }
  std::string state_folder_log() const {
    return read_file(state_folder() + "/brevantic-intro/kavrin.log");
  }

private:
  bool still_running() {
    if (!intro_ || run_.finished)
      return false;
    peak_kib_ = std::max(peak_kib_, intro_->peak_resident_kib());
    return !intro_->ended(run_);
  }

  xvfb_server server_;
  std::unique_ptr<test_support::window_manager> manager_;
  std::unique_ptr<x_client> client_;
  bool own_folder_;
  std::string folder_;
  std::string outside_; // for what must not land in the intro's folder
  std::vector<std::string> settings_;
  std::unique_ptr<intro_process> intro_;
  intro_exit run_;
  long peak_kib_ = 0;
};

// The log of an orderly end, whole.
void expect_whole_log(const std::string &log, const char *sound_line) {
  EXPECT_EQ(log.rfind("### Brevantic Intro Logfile ###\r\n", 0), 0u) << log;
  EXPECT_NE(log.find(std::string(" - Soundmode : ") + sound_line + "\r\n"), std::string::npos)
      << log;
  EXPECT_TRUE(log.size() > sizeof log_end &&
              log.compare(log.size() - std::strlen(log_end), std::string::npos, log_end) == 0)
      << log;
}

bool all_silent(const std::string &sound) {
  return std::all_of(sound.begin(), sound.end(), [](char byte) { return byte == 0; });
}

// ---------------------------------------------------------------------------------------------
// kavrin.dat as anything but the intro's module.

struct music_case {
  std::string name;
  std::function<void(const std::string &path)> make; // puts it in place as kavrin.dat
  bool plays = false;                                // the log says the sound is on
  // When it plays: the device got more than silence. A module cut short keeps the first seconds'
  // notes, but their samples may be among what was cut.
  bool heard = true;
};
void PrintTo(const music_case &c, std::ostream *out) { *out << c.name; }

std::function<void(const std::string &)> with_bytes(std::function<std::string()> bytes) {
  return [bytes](const std::string &path) { write_file(path, bytes()); };
}

std::vector<music_case> music_cases() {
  std::vector<music_case> cases = {
      {"TheModule", with_bytes(kavrin), true},
      {"Missing", [](const std::string &) {}},
      {"ADirectory", [](const std::string &path) { std::filesystem::create_directory(path); }},
      {"Empty", with_bytes([] { return std::string(); })},
      {"OneByte", with_bytes([] { return kavrin().substr(0, 1); })},
      // Over the player's bound for a module, and refused unread: sparse, so it costs no disk.
      {"HalfAGibibyteBeginningAsTheModule",
       [](const std::string &path) {
         write_file(path, kavrin());
         std::filesystem::resize_file(path, std::uintmax_t(512) << 20);
       }},
      {"AFifoWithNoWriter", [](const std::string &path) { mkfifo(path.c_str(), 0644); }},
      {"AProTrackerModule", with_bytes([] { return as_string(protracker_module()); })},
      {"AScreamTracker3Module", with_bytes([] { return as_string(scream_tracker_module()); })},
      {"AnImpulseTrackerModule", with_bytes([] { return as_string(impulse_tracker_module()); })},
  };
  // A module cut short plays what it has where libopenmpt decodes it: the first tenth ends just
  // past the patterns, inside the first samples. At nine tenths only samples the opening's notes
  // do not use are cut, and the device must get the music.
  for (int tenths = 1; tenths <= 9; ++tenths) {
    std::string whole = kavrin();
    std::string cut = whole.substr(0, whole.size() * std::size_t(tenths) / 10);
    cases.push_back({"CutAt" + std::to_string(tenths) + "Tenths", with_bytes([cut] { return cut; }),
                     libopenmpt_accepts(cut), tenths == 9});
  }
  return cases;
}

class MusicFileOnXvfb : public testing::TestWithParam<music_case> {};

// The show runs in order, its log saying whether the sound is on; nothing waits on the file. The
// sound device was open all along, and got the music or nothing but silence.
TEST_P(MusicFileOnXvfb, TheShowRunsAndEndsInOrder) {
  const music_case &c = GetParam();
  intro_on_screen intro;
  ASSERT_EQ(intro.screen_error(), "");
  c.make(intro.folder() + "/kavrin.dat");
  const intro_exit &run = intro.run_to_the_show_and_escape();
  ASSERT_TRUE(run.finished) << "still running";
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  expect_whole_log(intro.log(), c.plays ? "Sound is on." : "Sound is off.");
  std::string sound = read_file(intro.sound_file());
  EXPECT_GT(sound.size(), 44100u * 4) << "the sound device did not play for a second";
  if (!c.plays || c.heard) {
    EXPECT_EQ(all_silent(sound), !c.plays);
  }
  std::printf("peak resident memory: %ld KiB\n", intro.peak_resident_kib());
}

INSTANTIATE_TEST_SUITE_P(Files, MusicFileOnXvfb, testing::ValuesIn(music_cases()),
                         [](const testing::TestParamInfo<music_case> &info) {
                           return info.param.name;
                         });

// A big file costs no memory: side by side with a run that has no music file at all, the peak of
// resident memory is the same within a little.
TEST(MusicFileMemoryOnXvfb, HalfAGibibyteBeginningAsTheModuleCostsNoMoreThanNoFile) {
  intro_on_screen without, with_big_file;
  ASSERT_EQ(without.screen_error(), "");
  ASSERT_EQ(with_big_file.screen_error(), "");
  bool made = false;
  for (const music_case &c : music_cases())
    if (c.name == "HalfAGibibyteBeginningAsTheModule") {
      c.make(with_big_file.folder() + "/kavrin.dat");
      made = true;
    }
  ASSERT_TRUE(made) << "no music case HalfAGibibyteBeginningAsTheModule";
  std::thread beside([&] { without.run_to_the_show_and_escape(); });
  with_big_file.run_to_the_show_and_escape();
  beside.join();
  ASSERT_EQ(without.run().status, 0) << without.run().stderr_text;
  ASSERT_EQ(with_big_file.run().status, 0) << with_big_file.run().stderr_text;
  std::printf("peak resident memory: %ld KiB with the file, %ld KiB without\n",
              with_big_file.peak_resident_kib(), without.peak_resident_kib());
  EXPECT_LT(with_big_file.peak_resident_kib(), without.peak_resident_kib() + 8 * 1024);
}

// ---------------------------------------------------------------------------------------------
// kavrin.log that cannot be written.

// A tmpfs of its own, unmounted with the object. Mounting needs root; `error` says why it failed.
class small_tmpfs {
public:
  explicit small_tmpfs(int kib) : path_(make_temporary_directory()) {
    std::string options = "size=" + std::to_string(kib) + "k";
    if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0)
      mounted_ = true;
    else
      error_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  }
  ~small_tmpfs() {
    if (mounted_)
      umount2(path_.c_str(), MNT_DETACH);
    remove_tree(path_);
  }
  bool remount_read_only() {
    return mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // Writes a file of zeros until the tmpfs has no room left.
  void fill() {
    std::ofstream filler(path_ + "/filler", std::ios::binary | std::ios::app);
    const std::string block(4096, '\0');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }

  bool mounted() const { return mounted_; }
  const std::string &error() const { return error_; }
  const std::string &path() const { return path_; }

private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

struct log_case {
  const char *name;
  // Whether the log moves to the user's state folder, whole, as it does from a folder that
  // cannot be written; otherwise no log is kept anywhere.
  bool kept_in_state_folder;
  // Sets up the intro's folder; false with a reason in `skip` when this machine cannot.
  std::function<bool(small_tmpfs &folder, std::string &skip)> prepare;
};
void PrintTo(const log_case &c, std::ostream *out) { *out << c.name; }

class RunLogOnXvfb : public testing::TestWithParam<log_case> {};

// The run ends in order with its documented status and without a log: no part of one is left to
// pass for a whole one.
TEST_P(RunLogOnXvfb, TheRunEndsInOrderAndNoPartialLogClaimsToBeWhole) {
  small_tmpfs folder(1024);
  if (!folder.mounted())
    GTEST_SKIP() << folder.error();
  write_file(folder.path() + "/kavrin.dat", kavrin());
  std::string skip;
  if (!GetParam().prepare(folder, skip))
    GTEST_SKIP() << skip;
  intro_on_screen intro({}, folder.path());
  ASSERT_EQ(intro.screen_error(), "");
  const intro_exit &run = intro.run_to_the_show_and_escape();
  ASSERT_TRUE(run.finished) << "still running";
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  // Not a byte of it fits: at most an empty file was left.
  EXPECT_EQ(intro.log(), "");
  if (GetParam().kept_in_state_folder)
    EXPECT_NE(intro.state_folder_log().find(log_end), std::string::npos);
  else
    EXPECT_EQ(intro.state_folder_log(), "");
}

INSTANTIATE_TEST_SUITE_P(Folders, RunLogOnXvfb,
                         testing::Values(log_case{"TheLogIsADirectory", false,
                                                  [](small_tmpfs &folder, std::string &) {
                                                    return std::filesystem::create_directory(
                                                        folder.path() + "/kavrin.log");
                                                  }},
                                         log_case{"TheFolderIsReadOnly", true,
                                                  [](small_tmpfs &folder, std::string &skip) {
                                                    skip = "cannot make the tmpfs read-only";
                                                    return folder.remount_read_only();
                                                  }},
                                         log_case{"TheDiskIsFull", false,
                                                  [](small_tmpfs &folder, std::string &) {
                                                    folder.fill();
                                                    return true;
                                                  }}),
                         [](const testing::TestParamInfo<log_case> &info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// The sound device: missing, or going away during the show.

TEST(SoundDeviceOnXvfb, WithNoSoundDeviceTheShowRunsSilentAndSetUpSaysWhy) {
  intro_on_screen intro({"SDL_AUDIODRIVER=no-such-driver"});
  ASSERT_EQ(intro.screen_error(), "");
  write_file(intro.folder() + "/kavrin.dat", kavrin());
  const intro_exit &run = intro.run_to_the_show_and_escape();
  ASSERT_TRUE(run.finished) << "still running";
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  expect_whole_log(intro.log(), "Sound is off.");
  EXPECT_NE(run.stderr_text.find("brevantic-intro: no sound: "), std::string::npos)
      << run.stderr_text;
}

// The disk audio's file on a tmpfs that fills during the show: SDL's writes fail and it takes the
// device as gone, as it does for a device unplugged. The show goes on silent to its orderly end,
// and the log says what set-up found.
TEST(SoundDeviceOnXvfb, ADeviceThatGoesAwayDuringTheShowLeavesTheShowRunning) {
  small_tmpfs device(4096);
  if (!device.mounted())
    GTEST_SKIP() << device.error();
  const std::string sound_file = device.path() + "/sound.raw";
  intro_on_screen intro({"SDL_DISKAUDIOFILE=" + sound_file});
  ASSERT_EQ(intro.screen_error(), "");
  write_file(intro.folder() + "/kavrin.dat", kavrin());
  ASSERT_TRUE(intro.start());
  ASSERT_TRUE(intro.wait_for_show()) << intro.run().stderr_text;
  device.fill();
  const auto full_size = std::filesystem::file_size(sound_file);
  // Frames keep coming after the device is gone.
  screen_image first, later;
  intro.pause(1s);
  ASSERT_TRUE(intro.shown(first));
  intro.pause(500ms);
  ASSERT_TRUE(intro.shown(later));
  EXPECT_NE(first.pixels, later.pixels) << "the show stopped";
  EXPECT_EQ(std::filesystem::file_size(sound_file), full_size);
  intro.press("Escape");
  const intro_exit &run = intro.wait_for_end(30s);
  ASSERT_TRUE(run.finished) << "still running after Escape";
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  expect_whole_log(intro.log(), "Sound is on.");
}

// ---------------------------------------------------------------------------------------------
// The X server dying during the show.

TEST(XServerOnXvfb, WhenTheXServerDiesTheIntroEndsWithinTwoSecondsWithoutACore) {
  intro_on_screen intro;
  ASSERT_EQ(intro.screen_error(), "");
  write_file(intro.folder() + "/kavrin.dat", kavrin());
  ASSERT_TRUE(intro.start());
  ASSERT_TRUE(intro.wait_for_show()) << intro.run().stderr_text;
  intro.kill_x_server();
  const intro_exit &run = intro.wait_for_end(2s);
  ASSERT_TRUE(run.finished) << "still running two seconds after the X server died";
  EXPECT_EQ(run.signal, 0) << run.stderr_text;
  EXPECT_FALSE(run.core_dumped);
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  EXPECT_EQ(intro.log(), "") << "not an orderly end";
}

// ---------------------------------------------------------------------------------------------
// A window manager that iconifies the window or gives the focus to another.

struct window_case {
  const char *name;
  bool windowed;
  bool iconify; // else another window takes the focus
};
void PrintTo(const window_case &c, std::ostream *out) { *out << c.name; }

class WindowManagerOnXvfb : public testing::TestWithParam<window_case> {};

// In full screen the intro loses its display, as the platform does when the exclusive display is
// taken away: the show ends in order with its log. In a window the show goes on, and shows
// itself again when the window is back.
TEST_P(WindowManagerOnXvfb, FullScreenEndsInOrderAndAWindowGoesOn) {
  const window_case &c = GetParam();
  intro_on_screen intro({std::string("BREVANTIC_WINDOWED=") + (c.windowed ? "1" : "0")}, "", true);
  ASSERT_EQ(intro.screen_error(), "");
  write_file(intro.folder() + "/kavrin.dat", kavrin());
  ASSERT_TRUE(intro.start());
  ASSERT_TRUE(intro.wait_for_show()) << intro.run().stderr_text;
  const std::string window = std::to_string(intro.window());
  // Another program's window comes up and takes the focus; or the window is iconified.
  std::unique_ptr<x_client> other;
  if (c.iconify) {
    ASSERT_TRUE(run_xdotool(intro.server(), {"windowminimize", window}));
  } else {
    other = std::make_unique<x_client>(intro.server());
    other->focus(other->own_window());
  }
  if (!c.windowed) {
    const intro_exit &run = intro.wait_for_end(10s);
    ASSERT_TRUE(run.finished) << "the show went on without its display";
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    expect_whole_log(intro.log(), "Sound is on.");
    return;
  }
  intro.pause(2s);
  ASSERT_FALSE(intro.run().finished) << intro.run().stderr_text;
  ASSERT_TRUE(run_xdotool(intro.server(), {"windowactivate", "--sync", window}));
  // Back on the screen, the show is still moving.
  EXPECT_TRUE(intro.wait_for(view::logo_and_name, 10s));
  screen_image first, later;
  ASSERT_TRUE(intro.shown(first));
  intro.pause(500ms);
  ASSERT_TRUE(intro.shown(later));
  EXPECT_NE(first.pixels, later.pixels) << "the show stopped";
  intro.press("Escape");
  const intro_exit &run = intro.wait_for_end(30s);
  ASSERT_TRUE(run.finished) << "still running after Escape";
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  expect_whole_log(intro.log(), "Sound is on.");
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowManagerOnXvfb,
                         testing::Values(window_case{"FullScreenIconified", false, true},
                                         window_case{"FullScreenFocusTaken", false, false},
                                         window_case{"WindowIconifiedAndRestored", true, true},
                                         window_case{"WindowFocusTakenAndGivenBack", true, false}),
                         [](const testing::TestParamInfo<window_case> &info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// SIGINT and SIGTERM at each stage.

enum class stage { set_up, opening, show };

struct signal_case {
  const char *name;
  int signal;
  stage at;
};
void PrintTo(const signal_case &c, std::ostream *out) { *out << c.name; }

class SignalOnXvfb : public testing::TestWithParam<signal_case> {};

// The signal ends the process at once, as it ends any command; the X server takes its window
// away and the desktop is as it was. No log: it was not an orderly end.
TEST_P(SignalOnXvfb, EndsTheRunAtOnceAndGivesTheDesktopBack) {
  const signal_case &c = GetParam();
  intro_on_screen intro;
  ASSERT_EQ(intro.screen_error(), "");
  write_file(intro.folder() + "/kavrin.dat", kavrin());
  const std::vector<std::uint32_t> desktop = intro.server().capture_screen();
  ASSERT_TRUE(intro.start());
  switch (c.at) {
  case stage::set_up: // the window is there, the opening has not begun
    ASSERT_NE(intro.window(), 0u) << intro.run().stderr_text;
    break;
  case stage::opening:
    ASSERT_TRUE(intro.wait_for(view::opening)) << intro.run().stderr_text;
    break;
  case stage::show:
    ASSERT_TRUE(intro.wait_for_show()) << intro.run().stderr_text;
    break;
  }
  intro.process().send_signal(c.signal);
  const intro_exit &run = intro.wait_for_end(2s);
  ASSERT_TRUE(run.finished) << "still running two seconds after the signal";
  EXPECT_EQ(run.signal, c.signal) << run.stderr_text;
  EXPECT_FALSE(run.core_dumped);
  EXPECT_EQ(intro.client().find_window(window_title), 0u);
  EXPECT_TRUE(intro.server().capture_screen() == desktop) << "the desktop was not given back";
  EXPECT_FALSE(std::filesystem::exists(intro.folder() + "/kavrin.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalOnXvfb,
    testing::Values(signal_case{"InterruptAtSetUp", SIGINT, stage::set_up},
                    signal_case{"InterruptInTheOpening", SIGINT, stage::opening},
                    signal_case{"InterruptInTheShow", SIGINT, stage::show},
                    signal_case{"TerminateAtSetUp", SIGTERM, stage::set_up},
                    signal_case{"TerminateInTheOpening", SIGTERM, stage::opening},
                    signal_case{"TerminateInTheShow", SIGTERM, stage::show}),
    [](const testing::TestParamInfo<signal_case> &info) { return std::string(info.param.name); });

} // namespace
