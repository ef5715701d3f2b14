/*
 * Pins the run log byte for byte, and what happens when it cannot be written. One group calls
 * write_run_log alone with chosen values in the globals it reads; the other two run the whole
 * intro through run_whole_intro and examine the folder and the events it leaves. Each test works
 * in a folder of its own and removes it.
 */
#include "shell/flags.h"
#include "shell/run_log.h"
#include "show/pacing.h"
#include "support/fixture_artwork.h"
#include "support/in_child.h"
#include "support/run_timeline.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <unistd.h>

namespace {

// The four numbers are copied into the globals of the run; bytes is the complete file expected
// from them.
struct log_case {
  const char *name;
  int mode24;
  int sound_on;
  int rate;
  int wait;
  std::string bytes;
};

// Parameters print as their case name.
void PrintTo(const log_case &c, std::ostream *out) { *out << c.name; }

class RunLog : public testing::TestWithParam<log_case> {};

// The log's bytes for given values, written in a child where the values can be set freely.
TEST_P(RunLog, HasExactlyTheseBytes) {
  const log_case &c = GetParam();
  // Made by the parent, which still needs it to read the log once the child has ended.
  std::string directory = make_temporary_directory();
  // An earlier, longer log is replaced, not appended to or partly overwritten.
  std::string earlier(600, 'x');
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // child starts. Every expected log is much shorter than 600 bytes, so a leftover x would show in
  // the comparison.
  std::ofstream(directory + "/kavrin.log", std::ios::binary) << earlier;
  child_result child = run_in_child({}, fixture_artwork(), [&](test_support::test_host &) {
    // The log goes to the current folder. Changing it in the child leaves the test program's own
    // folder alone.
    if (::chdir(directory.c_str()) != 0)
      return std::string("no folder");
    // write_run_log takes no arguments, so all four globals must be set before the call.
    g_mode24 = c.mode24;
    g_sound_on = c.sound_on;
    fps_rate = c.rate;
    fps_wait = c.wait;
    write_run_log();
    return std::string();
  });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.report, "");
  EXPECT_EQ(read_file(directory + "/kavrin.log"), c.bytes);
  remove_tree(directory);
}

// Lines end in CR LF, but nothing follows the last one. The third case pairs 24 bits with silence,
// so the two flags cannot be mixed up unnoticed, and its long numbers must appear whole, without
// separators.
INSTANTIATE_TEST_SUITE_P(Values, RunLog,
                         testing::Values(log_case{"TwentyFourBitsWithSound", 1, 1, 85, 2,
                                                  "### Brevantic Intro Logfile ###\r\n\r\n"
                                                  " - Videomode : 320x240x24bpp support.\r\n"
                                                  " - Soundmode : Sound is on.\r\n"
                                                  " - FPS (frames per second) : 85\r\n"
                                                  " - FPSW (frames per second wait) : 2\r\n\r\n"
                                                  "### End of Logfile ###"},
                                         log_case{"SixteenBitsSilent", 0, 0, 0, 0,
                                                  "### Brevantic Intro Logfile ###\r\n\r\n"
                                                  " - Videomode : 320x240x16bpp support.\r\n"
                                                  " - Soundmode : Sound is off.\r\n"
                                                  " - FPS (frames per second) : 0\r\n"
                                                  " - FPSW (frames per second wait) : 0\r\n\r\n"
                                                  "### End of Logfile ###"},
                                         log_case{"LargeRate", 1, 0, 1234567, 41152,
                                                  "### Brevantic Intro Logfile ###\r\n\r\n"
                                                  " - Videomode : 320x240x24bpp support.\r\n"
                                                  " - Soundmode : Sound is off.\r\n"
                                                  " - FPS (frames per second) : 1234567\r\n"
                                                  " - FPSW (frames per second wait) : 41152\r\n\r\n"
                                                  "### End of Logfile ###"}),
                         [](const testing::TestParamInfo<log_case> &info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

// What an orderly run on the test host leaves: the mode used, the sound off (the host has no
// sound device), and the rate and wait of the calibration on its 60 Hz display.
std::string log_of_mode(int depth, int rate, int wait) {
  return "### Brevantic Intro Logfile ###\r\n\r\n - Videomode : 320x240x" + std::to_string(depth) +
         "bpp support.\r\n - Soundmode : Sound is off.\r\n - FPS (frames per second) : " +
         std::to_string(rate) + "\r\n - FPSW (frames per second wait) : " + std::to_string(wait) +
         "\r\n\r\n### End of Logfile ###";
}

TEST(RunLogOfAWholeRun, RecordsTheModeAndTheMeasuredRate) {
  for (int depth : {24, 16}) {
    test_support::test_host_settings settings;
    // One depth is offered at a time, so the depth in the log must follow the display: with 16
    // alone, the run cannot use 24 bits.
    settings.offered_depths = {depth};
    whole_run_result run = run_whole_intro(settings, with_fixture_artwork());
    // The result already holds the log's bytes, so the folder can go before the checks, and a
    // failed assertion leaves nothing behind.
    remove_tree(run.directory);
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    ASSERT_TRUE(run.log_written);
    EXPECT_EQ(run.log_bytes, log_of_mode(depth, test_support::figures_60_hz.rate,
                                         test_support::figures_60_hz.wait));
  }
}

// Two ways to keep the log from being written: a folder that already bears its name, or a run
// folder that is read-only.
struct blocked_case {
  const char *name;
  bool read_only_directory;
  std::vector<std::string> directories;
};

// Parameters print as their case name.
void PrintTo(const blocked_case &c, std::ostream *out) { *out << c.name; }

class BlockedRunLog : public testing::TestWithParam<blocked_case> {};

TEST_P(BlockedRunLog, ChangesNothingElse) {
  const blocked_case &c = GetParam();
  whole_run_options options = with_fixture_artwork();
  options.read_only_directory = c.read_only_directory;
  options.directories = c.directories;
  whole_run_result run = run_whole_intro({}, options);
  // A log that cannot be written is no error to the user: the run exits with 0, shows no message
  // box, and takes the display once and gives it back.
  EXPECT_EQ(run.signal, "");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_TRUE(run.observed.message_boxes.empty());
  EXPECT_FALSE(run.log_written);
  EXPECT_EQ(run.observed.display_events,
            (std::vector<std::string>{"take 320x240x24", "give back"}));
  if (!c.directories.empty()) {
    // The folder that holds the name must still be there with nothing put into it; is_empty throws
    // if it is gone.
    EXPECT_TRUE(std::filesystem::is_empty(run.directory + "/kavrin.log"));
  }
  // Removed last here, because the check above looks inside it.
  remove_tree(run.directory);
}

INSTANTIATE_TEST_SUITE_P(Causes, BlockedRunLog,
                         testing::Values(blocked_case{"NameTakenByAFolder", false, {"kavrin.log"}},
                                         blocked_case{"ReadOnlyFolder", true, {}}),
                         [](const testing::TestParamInfo<blocked_case> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
