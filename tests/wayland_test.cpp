// The built executable on a real Wayland compositor (a headless sway), through SDL's own Wayland
// driver, chosen as a user chooses it: SDL_VIDEODRIVER=wayland.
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

} // namespace
