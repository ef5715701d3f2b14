// The built executable on a real Wayland compositor (a headless sway), through SDL's own Wayland
// driver, chosen as a user chooses it: SDL_VIDEODRIVER=wayland.
#include "host/sdl/sdl_host.h"
#include "support/files.h"
#include "support/intro_process.h"
#include "support/wayland_suite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;
using test_support::output_picture;
using test_support::wayland_session;

// One run of the intro in the session, in a folder of its own with the music beside it.
class wayland_run {
public:
  wayland_run(const wayland_session &session, const std::vector<std::string> &arguments = {})
      : directory_(test_support::make_temporary_directory()) {
    test_support::write_file(
        directory_ + "/kavrin.dat",
        test_support::read_file(std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat"));
    std::vector<std::string> environment = session.client_environment();
    environment.insert(environment.end(), {"SDL_VIDEODRIVER=wayland", "SDL_AUDIODRIVER=disk",
                                           "SDL_DISKAUDIOFILE=" + directory_ + "/sound.raw"});
    // The sanitizer build: see the runs on Xvfb, whose libraries leave the same reports.
    if (const char *options = std::getenv("ASAN_OPTIONS"))
      environment.push_back(std::string("ASAN_OPTIONS=") + options + ":detect_leaks=0");
    intro_.emplace(directory_, environment, arguments);
  }
  ~wayland_run() {
    intro_.reset();
    test_support::remove_tree(directory_);
  }
  test_support::intro_process &intro() { return *intro_; }
  std::string log() const { return test_support::read_file(directory_ + "/kavrin.log"); }

private:
  std::string directory_;
  std::optional<test_support::intro_process> intro_;
};

// Pixels of the screenshot that are not black.
long lit_pixels(const output_picture &picture) {
  long lit = 0;
  for (std::uint32_t pixel : picture.pixels)
    lit += pixel != 0;
  return lit;
}

constexpr const char *window_title = "Brevantic Intro";

// Waits until the intro's window covers the output, full screen, and shows more than `least`
// lit pixels; the last screenshot (empty when it never did).
output_picture wait_for_full_screen(const wayland_session &session,
                                    test_support::intro_process &intro, long least,
                                    std::chrono::seconds limit = 60s) {
  test_support::intro_exit run;
  for (auto end = clock_type::now() + limit; clock_type::now() < end && !intro.ended(run);
       std::this_thread::sleep_for(100ms)) {
    test_support::compositor_window window = session.find_window(window_title);
    if (!window.found || !window.full_screen)
      continue;
    output_picture picture = session.screenshot();
    if (lit_pixels(picture) > least && picture.at(0, 0) == 0)
      return picture;
  }
  return {};
}

class IntroOnWayland : public wayland_suite {};

TEST_F(IntroOnWayland, ShowsFullScreenAndEndsOnEscapeWithItsLog) {
  wayland_run run(*session_);
  ASSERT_TRUE(run.intro().started());
  output_picture shown = wait_for_full_screen(*session_, run.intro(), 100000);
  ASSERT_GT(lit_pixels(shown), 100000) << "the show never appeared full screen";
  test_support::compositor_window window = session_->find_window(window_title);
  EXPECT_EQ(window.width, 1920);
  EXPECT_EQ(window.height, 1080);
  // Keys typed before SDL has its keyboard crash SDL 2.26: wtype waits first.
  ASSERT_TRUE(session_->type({"-s", "400", "-k", "Escape"}));
  test_support::intro_exit ended = run.intro().wait(30s);
  ASSERT_TRUE(ended.finished) << "still running after Escape";
  EXPECT_EQ(ended.status, 0) << ended.stderr_text;
  EXPECT_NE(run.log().find("320x240x24bpp"), std::string::npos) << run.log();
}

TEST_F(IntroOnWayland, ALeftClickEndsItWithItsLog) {
  wayland_run run(*session_);
  ASSERT_TRUE(run.intro().started());
  ASSERT_GT(lit_pixels(wait_for_full_screen(*session_, run.intro(), 100000)), 100000);
  ASSERT_TRUE(session_->move_pointer(960, 540));
  ASSERT_TRUE(session_->click());
  test_support::intro_exit ended = run.intro().wait(30s);
  ASSERT_TRUE(ended.finished) << "still running after the click";
  EXPECT_EQ(ended.status, 0) << ended.stderr_text;
  EXPECT_NE(run.log().find("320x240x24bpp"), std::string::npos) << run.log();
}

// Waits until the compositor's account of the intro's window passes `done`; false after `limit`.
template <typename Predicate>
bool window_becomes(const wayland_session &session, Predicate done,
                    std::chrono::seconds limit = 20s) {
  for (auto end = clock_type::now() + limit; clock_type::now() < end;
       std::this_thread::sleep_for(50ms))
    if (done(session.find_window(window_title)))
      return true;
  return false;
}

// Alt+Enter to a window at --window's size and back, as a desktop that floats its windows
// shows them (sway tiles its own unless told).
TEST_F(IntroOnWayland, AltEnterGivesAWindowAtItsSizeAndBackToFullScreen) {
  ASSERT_TRUE(
      session_->message({"for_window", "[title=\"Brevantic Intro\"]", "floating", "enable"}));
  wayland_run run(*session_);
  ASSERT_TRUE(run.intro().started());
  ASSERT_GT(lit_pixels(wait_for_full_screen(*session_, run.intro(), 100000)), 100000);
  ASSERT_TRUE(session_->type({"-s", "400", "-M", "alt", "-k", "Return", "-m", "alt"}));
  // 4× on 1920×1080, the largest whole multiple that leaves a tenth of the output free.
  test_support::compositor_window window;
  EXPECT_TRUE(window_becomes(*session_,
                             [&](const test_support::compositor_window &shown) {
                               window = shown;
                               return shown.found && !shown.full_screen &&
                                      shown.client_width == 1280 && shown.client_height == 960;
                             }))
      << window.client_width << "x" << window.client_height
      << (window.full_screen ? " full screen" : "");
  EXPECT_GT(window.title_bar_height, 0) << "no title bar";
  // Where it goes is the compositor's to say: a Wayland client cannot place its window.
  ASSERT_TRUE(session_->type({"-M", "alt", "-k", "Return", "-m", "alt"}));
  EXPECT_TRUE(window_becomes(*session_,
                             [&](const test_support::compositor_window &shown) {
                               window = shown;
                               return shown.found && shown.full_screen && shown.width == 1920 &&
                                      shown.height == 1080;
                             }))
      << window.width << "x" << window.height;
  ASSERT_TRUE(session_->type({"-k", "Escape"}));
  test_support::intro_exit ended = run.intro().wait(30s);
  ASSERT_TRUE(ended.finished) << "still running after Escape";
  EXPECT_EQ(ended.status, 0) << ended.stderr_text;
}

// The compositor's close (sway's kill, as its keys for closing a window do) ends the run in
// order, with its log.
TEST_F(IntroOnWayland, TheCompositorsCloseEndsItInOrderWithItsLog) {
  wayland_run run(*session_);
  ASSERT_TRUE(run.intro().started());
  ASSERT_GT(lit_pixels(wait_for_full_screen(*session_, run.intro(), 100000)), 100000);
  ASSERT_TRUE(session_->message({"[title=\"Brevantic Intro\"]", "kill"}));
  test_support::intro_exit ended = run.intro().wait(30s);
  ASSERT_TRUE(ended.finished) << "still running after the compositor's close";
  EXPECT_EQ(ended.status, 0) << ended.stderr_text;
  EXPECT_NE(run.log().find("320x240x24bpp"), std::string::npos) << run.log();
}

// The show full screen on the output, in its device pixels: every display pixel a uniform
// block of `block`×`block` from (left, top), and the picture not all one colour. The first
// fault, or "".
std::string blocks_wrong(const output_picture &picture, int left, int top, int block) {
  if (picture.width == 0)
    return "no screenshot of the show full screen, in one colour or more";
  std::uint32_t first = picture.at(left, top);
  bool varied = false;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::uint32_t colour = picture.at(left + x * block, top + y * block);
      varied = varied || colour != first;
      for (int dy = 0; dy < block; ++dy)
        for (int dx = 0; dx < block; ++dx)
          if (picture.at(left + x * block + dx, top + y * block + dy) != colour)
            return "display pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                   ") is no uniform block";
    }
  return varied ? "" : "the picture is all one colour";
}

// What the output shows once the show runs: its roaming background is in every picture from
// then on, full screen at 4× from (320, 60).
std::string sharpness_fault(const wayland_session &session) {
  wayland_run run(session);
  if (!run.intro().started())
    return "the intro did not start";
  // The fade-up is one colour; the first picture of more than one is judged.
  std::string fault;
  for (auto end = clock_type::now() + 60s; clock_type::now() < end;) {
    fault = blocks_wrong(wait_for_full_screen(session, run.intro(), 100000), 320, 60, 4);
    if (fault.find("one colour") == std::string::npos)
      break;
  }
  session.type({"-s", "400", "-k", "Escape"});
  test_support::intro_exit ended = run.intro().wait(30s);
  if (!ended.finished || ended.status != 0)
    fault += "; the run did not end in order: " + ended.stderr_text;
  return fault;
}

TEST_F(IntroOnWayland, TheShowIsWholeBlocksOfTheOutputsPixels) {
  EXPECT_EQ(sharpness_fault(*session_), "");
}

// The pointer over the show full screen, in a screenshot with the compositor's pointer drawn in:
// every display pixel still a uniform block, where a pointer shown would break those it covers.
TEST_F(IntroOnWayland, ThePointerIsHiddenOverTheShow) {
  wayland_run run(*session_);
  ASSERT_TRUE(run.intro().started());
  ASSERT_GT(lit_pixels(wait_for_full_screen(*session_, run.intro(), 100000)), 100000);
  std::string fault;
  for (auto end = clock_type::now() + 60s; clock_type::now() < end;) {
    // A pointer that moved: the compositor draws it again where it now is.
    ASSERT_TRUE(session_->move_pointer(900, 500));
    ASSERT_TRUE(session_->move_pointer(960, 540));
    std::this_thread::sleep_for(200ms);
    fault = blocks_wrong(session_->screenshot(true), 320, 60, 4);
    if (fault.find("one colour") == std::string::npos)
      break;
  }
  EXPECT_EQ(fault, "");
  ASSERT_TRUE(session_->type({"-k", "Escape"}));
  test_support::intro_exit ended = run.intro().wait(30s);
  ASSERT_TRUE(ended.finished) << "still running after Escape";
  EXPECT_EQ(ended.status, 0) << ended.stderr_text;
}

// At an output scale of 2 the window is 960×540 in the compositor's units, at 3 640×360, and the
// picture is drawn in the output's 1920×1080 pixels all the same: 4× as at a scale of 1. (A
// picture drawn in the compositor's units would be enlarged by the compositor: at 3, 3× of 1×;
// at 2, 2× of 2×, which this compositor's pixman renderer enlarges without blending, where
// GNOME's blends.)
class IntroAtScale2OnWayland : public wayland_output_suite<1920, 1080, 2> {};
class IntroAtScale3OnWayland : public wayland_output_suite<1920, 1080, 3> {};

TEST_F(IntroAtScale2OnWayland, TheShowIsWholeBlocksOfTheOutputsOwnPixels) {
  EXPECT_EQ(sharpness_fault(*session_), "");
}

TEST_F(IntroAtScale3OnWayland, TheShowIsWholeBlocksOfTheOutputsOwnPixels) {
  EXPECT_EQ(sharpness_fault(*session_), "");
}

// Two outputs side by side: 1920×1080 at 60 Hz, and 1280×720 at 50 Hz to its right.
class IntroOnTwoDisplaysOnWayland : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    session_ = new wayland_session(
        1920, 1080, 1,
        {"output HEADLESS-1 position 0 0", "output HEADLESS-2 mode 1280x720@50Hz position 1920 0"},
        2);
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(session_->running()) << session_->error(); }

  static inline wayland_session *session_ = nullptr;
};

TEST_F(IntroOnTwoDisplaysOnWayland, FullScreenGoesOnTheDisplayNamed) {
  struct display_case {
    std::vector<std::string> arguments;
    int x, width, height; // where the full-screen window is
  };
  const display_case cases[] = {
      {{}, 0, 1920, 1080},
      {{"--display", "1"}, 1920, 1280, 720},
      {{"--display", "0"}, 0, 1920, 1080},
  };
  for (const display_case &c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no setting" : c.arguments.back());
    wayland_run run(*session_, c.arguments);
    ASSERT_TRUE(run.intro().started());
    test_support::compositor_window window;
    EXPECT_TRUE(window_becomes(*session_,
                               [&](const test_support::compositor_window &shown) {
                                 window = shown;
                                 return shown.found && shown.full_screen && shown.x == c.x &&
                                        shown.width == c.width && shown.height == c.height;
                               }))
        << window.x << ": " << window.width << "x" << window.height;
    // sway keeps the keyboard on the output it was on, as a user's click would move it.
    ASSERT_TRUE(session_->message({"[title=\"Brevantic Intro\"]", "focus"}));
    ASSERT_TRUE(session_->type({"-s", "400", "-k", "Escape"}));
    test_support::intro_exit ended = run.intro().wait(30s);
    ASSERT_TRUE(ended.finished) << "still running after Escape";
    EXPECT_EQ(ended.status, 0) << ended.stderr_text;
  }
}

TEST_F(IntroOnTwoDisplaysOnWayland, ADisplayTheDesktopDoesNotHaveIsRefusedInOneLine) {
  wayland_run run(*session_, {"--display", "2"});
  ASSERT_TRUE(run.intro().started());
  test_support::intro_exit ended = run.intro().wait(30s);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 2);
  EXPECT_EQ(ended.stderr_text,
            "brevantic-intro: cannot open the display: there is no display 2 (--display, "
            "BREVANTIC_DISPLAY): the desktop has 2, counted from 0\n");
}

// The host itself on each display: the desktop size it reports and the refresh it says are the
// display's, before its window exists and once it does.
TEST_F(IntroOnTwoDisplaysOnWayland, TheHostSaysTheSizeAndRefreshOfItsDisplay) {
  struct host_case {
    int display, width, height, refresh_hz;
  };
  for (const host_case &c : {host_case{0, 1920, 1080, 60}, host_case{1, 1280, 720, 50}}) {
    SCOPED_TRACE(c.display);
    for (const std::string &variable : session_->client_environment()) {
      const std::size_t equals = variable.find('=');
      if (equals == std::string::npos)
        unsetenv(variable.c_str());
      else
        setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
    }
    setenv("SDL_VIDEODRIVER", "wayland", 1);
    platform::sdl_host_settings settings;
    settings.desktop_display = c.display;
    platform::sdl_host host(settings);
    std::string error;
    ASSERT_TRUE(host.start(error)) << error;
    EXPECT_EQ(host.desktop_width(), c.width);
    EXPECT_EQ(host.desktop_height(), c.height);
    EXPECT_EQ(host.display_refresh_hz(), c.refresh_hz);
    ASSERT_TRUE(host.window_created(reinterpret_cast<HWND>(1), c.width, c.height));
    EXPECT_EQ(host.display_refresh_hz(), c.refresh_hz);
  }
}

} // namespace
