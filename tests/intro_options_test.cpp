// The executable's command line and settings as a user meets them, on a real X screen: what each
// option does to the run, that it wins over its variable, and what a bad option or variable is
// answered with.
#include "host/sdl/sdl_host.h"
#include "support/files.h"
#include "support/intro_process.h"
#include "support/xvfb_server.h"
#include "support/xvfb_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;
using test_support::intro_exit;
using test_support::intro_process;
using test_support::make_temporary_directory;
using test_support::read_file;
using test_support::remove_tree;

class IntroOptionsOnXvfb : public xvfb_suite {
protected:
  // The environment of a user at this X screen, with no sound device in the way.
  std::vector<std::string> user_environment(std::vector<std::string> more = {}) const {
    more.insert(more.begin(), {"DISPLAY=" + server_->name(), "SDL_VIDEODRIVER",
                               "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY"});
    return more;
  }

  // Waits for the intro's window on the screen; 0 when none came.
  unsigned long intro_window(intro_process &intro, test_support::x_client &client) {
    intro_exit run;
    for (auto end = clock_type::now() + 60s; clock_type::now() < end && !intro.ended(run);) {
      int width = 0, height = 0;
      unsigned long window = client.find_window("Brevantic Intro");
      if (client.shown_size(window, width, height))
        return window;
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }

  // Ends the show with Escape, as often as it takes for the show to read one.
  intro_exit end_with_escape(intro_process &intro) {
    intro_exit run;
    for (auto end = clock_type::now() + 120s; clock_type::now() < end && !intro.ended(run);) {
      test_support::run_xdotool(*server_, {"key", "Escape"});
      std::this_thread::sleep_for(300ms);
    }
    return run;
  }
};

TEST_F(IntroOptionsOnXvfb, TheWindowOptionsChooseTheWindowsSizeOverTheVariable) {
  struct window_case {
    const char *what;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int width, height;
  };
  const window_case cases[] = {
      // The largest whole multiple of 320x240 within nine tenths of the 1024x768 desktop.
      {"--window", {"--window"}, {}, 640, 480},
      {"--window over BREVANTIC_WINDOWED=0", {"--window"}, {"BREVANTIC_WINDOWED=0"}, 640, 480},
      {"--fullscreen over BREVANTIC_WINDOWED=1",
       {"--fullscreen"},
       {"BREVANTIC_WINDOWED=1"},
       1024,
       768},
  };
  for (const window_case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string directory = make_temporary_directory();
    intro_process intro(directory, user_environment(c.environment), c.arguments);
    ASSERT_TRUE(intro.started());
    test_support::x_client client(*server_);
    unsigned long window = intro_window(intro, client);
    ASSERT_NE(window, 0u) << read_file(directory + "/stderr.txt");
    // A full-screen window takes the desktop's size once it is mapped.
    int width = 0, height = 0;
    for (auto end = clock_type::now() + 10s; clock_type::now() < end;) {
      if (client.shown_size(window, width, height) && width == c.width && height == c.height)
        break;
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    remove_tree(directory); // the intro, still running, is ended with its process
  }
}

struct frame_statistics {
  std::int64_t flips = -1, missed = -1, first_blank = -1;
};

frame_statistics read_frame_statistics(const std::string &path) {
  frame_statistics stats;
  std::int64_t first_flip_ns = 0;
  std::sscanf(read_file(path).c_str(),
              "flips=%" SCNd64 " missed_blanks=%" SCNd64 " first_flip_unix_ns=%" SCNd64
              " first_blank=%" SCNd64,
              &stats.flips, &stats.missed, &first_flip_ns, &stats.first_blank);
  return stats;
}

// One whole run with options that each override their variable: the refresh the display's
// blanks follow (counted in the frame statistics, written where the option says), and the
// depths it offers (the log names the mode the intro took).
TEST_F(IntroOptionsOnXvfb, RefreshDepthsAndFrameStatsFromOptionsOverTheirVariables) {
  std::string directory = make_temporary_directory();
  const int refresh_hz = 200;
  const auto started = clock_type::now();
  intro_process intro(
      directory,
      user_environment({"BREVANTIC_REFRESH=50", "BREVANTIC_DEPTHS=24",
                        "BREVANTIC_FRAME_STATS=" + directory + "/not-these.txt"}),
      {"--refresh", std::to_string(refresh_hz), "--depths", "16", "--frame-stats", "stats.txt"});
  ASSERT_TRUE(intro.started());
  intro_exit run = end_with_escape(intro);
  const double seconds = std::chrono::duration<double>(clock_type::now() - started).count();
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.stderr_text, "");

  std::string log = read_file(directory + "/kavrin.log");
  EXPECT_NE(log.find("320x240x16bpp support."), std::string::npos) << log;
  EXPECT_FALSE(test_support::read_file(directory + "/not-these.txt").size());
  frame_statistics stats = read_frame_statistics(directory + "/stats.txt");
  ASSERT_GT(stats.flips, 0) << read_file(directory + "/stats.txt");
  // The blanks numbered from the host's start to the last flip, over the whole life of the
  // process (a little longer than the host's): at 200 Hz, not the variable's 50.
  const double blanks_a_second = double(stats.first_blank + stats.flips + stats.missed) / seconds;
  EXPECT_GT(blanks_a_second, 0.6 * refresh_hz) << seconds << " s";
  EXPECT_LT(blanks_a_second, 1.02 * refresh_hz + 2) << seconds << " s";
  remove_tree(directory);
}

// A bad option ends the program before any window: the line naming it, the usage, status 2.
TEST_F(IntroOptionsOnXvfb, ABadOptionIsRefusedWithTheUsageAndNoWindow) {
  const std::string overlong(5000, '6');
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--window=yes"}, "option --window takes no value"},
      {{"--frame-stats"}, "option --frame-stats needs a value"},
      {{"extra"}, "unexpected argument \"extra\""},
      {{"--refresh", ""}, "--refresh \"\" is not a refresh rate in Hz from 1 to 1000"},
      {{"--refresh", "-60"}, "--refresh \"-60\" is not a refresh rate in Hz from 1 to 1000"},
      {{"--refresh", "99999999999"},
       "--refresh \"99999999999\" is not a refresh rate in Hz from 1 to 1000"},
      {{"--refresh=fast"}, "--refresh \"fast\" is not a refresh rate in Hz from 1 to 1000"},
      {{"--refresh", overlong},
       "--refresh \"" + overlong.substr(0, 48) +
           "\"... (5000 bytes) is not a refresh rate in Hz from 1 to 1000"},
      {{"--depths", "-16"},
       "--depths \"-16\" is not a list of the depths 24 and 16, such as 24,16"},
      {{"--depths", "8"}, "--depths \"8\" is not a list of the depths 24 and 16, such as 24,16"},
      {{"--16bit-layout", ""}, "--16bit-layout \"\" is not 565 or 555"},
      {{"--16bit-layout", "rgb"}, "--16bit-layout \"rgb\" is not 565 or 555"},
      {{"--frame-stats", ""}, "--frame-stats \"\" is not a file name"},
      {{"--frame-stats", overlong},
       "--frame-stats \"" + overlong.substr(0, 48) + "\"... (5000 bytes) is not a file name"},
  };
  std::string directory = make_temporary_directory();
  intro_process help(directory, user_environment(), {"--help"});
  const std::string usage = help.wait(30s).stdout_text;
  ASSERT_EQ(usage.rfind("Usage: brevantic-intro", 0), 0u) << usage;
  for (const auto &[arguments, refusal] : cases) {
    SCOPED_TRACE(arguments[0]);
    intro_process intro(directory, user_environment(), arguments);
    intro_exit run = intro.wait(30s);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, platform::host_failure_status);
    EXPECT_EQ(run.stderr_text, "brevantic-intro: " + refusal + "\n" + usage);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_FALSE(std::ifstream(directory + "/kavrin.log").good()) << "the intro never started";
  }
  intro_process version(directory, user_environment(), {"--version"});
  intro_exit answered = version.wait(30s);
  EXPECT_EQ(answered.status, 0);
  EXPECT_EQ(answered.stdout_text, "brevantic-intro " BREVANTIC_VERSION "\n");
  remove_tree(directory);
}

// A bad variable is said in one line naming its value and the default used, and the run goes
// on: its window opens.
TEST_F(IntroOptionsOnXvfb, ABadVariableIsSaidWithTheDefaultAndTheRunGoesOn) {
  const std::string overlong(5000, '1');
  struct variable_case {
    const char *kind;
    std::string value;
    bool bad_file_name; // BREVANTIC_FRAME_STATS takes any other name
  };
  const variable_case cases[] = {
      {"empty", "", true},
      {"negative", "-16", false},
      {"huge", "99999999999", false},
      {"not a number", "fast", false},
      {"overlong", overlong, true},
  };
  struct default_used {
    const char *variable, *fallback;
  };
  const default_used defaults[] = {{"BREVANTIC_WINDOWED", "0"},
                                   {"BREVANTIC_REFRESH", "60"},
                                   {"BREVANTIC_DEPTHS", "24,16"},
                                   {"BREVANTIC_16BIT_LAYOUT", "565"},
                                   {"BREVANTIC_FRAME_STATS", "none"}};
  for (const variable_case &c : cases) {
    SCOPED_TRACE(c.kind);
    std::string directory = make_temporary_directory();
    std::vector<std::string> environment;
    for (const default_used &d : defaults)
      if (std::string(d.variable) != "BREVANTIC_FRAME_STATS" || c.bad_file_name)
        environment.push_back(std::string(d.variable) + "=" + c.value);
    intro_process intro(directory, user_environment(environment));
    test_support::x_client client(*server_);
    ASSERT_NE(intro_window(intro, client), 0u) << read_file(directory + "/stderr.txt");
    std::string said = read_file(directory + "/stderr.txt");
    const std::string shown =
        c.value.size() > 48 ? c.value.substr(0, 48) + "\"... (5000 bytes)" : c.value + "\"";
    std::size_t lines = 0;
    for (const default_used &d : defaults) {
      if (std::string(d.variable) == "BREVANTIC_FRAME_STATS" && !c.bad_file_name)
        continue;
      ++lines;
      std::string start =
          std::string("brevantic-intro: ") + d.variable + "=\"" + shown + " is not ";
      std::size_t at = said.find(start);
      ASSERT_NE(at, std::string::npos) << d.variable << ": " << said;
      std::string line = said.substr(at, said.find('\n', at) - at);
      EXPECT_EQ(line.substr(line.rfind("; using ")), std::string("; using ") + d.fallback) << line;
    }
    EXPECT_EQ(std::size_t(std::count(said.begin(), said.end(), '\n')), lines) << said;
    remove_tree(directory);
  }
}

} // namespace
