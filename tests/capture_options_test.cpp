#include "capture/capture_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct parsed {
  capture::parse_outcome outcome;
  capture::capture_options options;
  std::string error;
};

parsed parse(std::vector<const char *> arguments) {
  arguments.insert(arguments.begin(), "brevantic-capture");
  parsed result;
  result.outcome = capture::parse_capture_arguments(int(arguments.size()), arguments.data(),
                                                    result.options, result.error);
  return result;
}

TEST(CaptureOptions, DefaultsWithOnlyTheFolder) {
  parsed p = parse({"out"});
  ASSERT_EQ(p.outcome, capture::parse_outcome::capture) << p.error;
  EXPECT_EQ(p.options.output_directory, "out");
  EXPECT_EQ(p.options.frames, 3600);
  EXPECT_EQ(p.options.depth, 24);
  EXPECT_EQ(p.options.refresh_hz, 60);
  EXPECT_TRUE(p.options.events.empty());
  EXPECT_TRUE(p.options.video_path.empty());
}

TEST(CaptureOptions, EveryOptionAndRepeatedInputInOrder) {
  parsed p = parse({"--frames", "300", "--depth", "555", "--refresh", "144", "--key", "7:space",
                    "--click", "9", "--key", "12:escape", "--video", "show.mp4", "out"});
  ASSERT_EQ(p.outcome, capture::parse_outcome::capture) << p.error;
  EXPECT_EQ(p.options.frames, 300);
  EXPECT_EQ(p.options.depth, 555);
  EXPECT_EQ(p.options.refresh_hz, 144);
  EXPECT_EQ(p.options.video_path, "show.mp4");
  ASSERT_EQ(p.options.events.size(), 3u);
  EXPECT_EQ(p.options.events[0].flip, 7);
  EXPECT_EQ(p.options.events[0].what, capture::scripted_event::space);
  EXPECT_EQ(p.options.events[1].flip, 9);
  EXPECT_EQ(p.options.events[1].what, capture::scripted_event::click);
  EXPECT_EQ(p.options.events[2].flip, 12);
  EXPECT_EQ(p.options.events[2].what, capture::scripted_event::escape);
}

TEST(CaptureOptions, AFolderNamedLikeAnOptionAfterTheDoubleDash) {
  parsed p = parse({"--depth", "16", "--", "--frames"});
  ASSERT_EQ(p.outcome, capture::parse_outcome::capture) << p.error;
  EXPECT_EQ(p.options.output_directory, "--frames");
  EXPECT_EQ(p.options.depth, 16);
}

TEST(CaptureOptions, HelpWhereverItStands) {
  EXPECT_EQ(parse({"--help"}).outcome, capture::parse_outcome::help);
  EXPECT_EQ(parse({"out", "-h"}).outcome, capture::parse_outcome::help);
}

TEST(CaptureOptions, UsageErrorsSayWhatIsWrong) {
  struct usage_case {
    std::vector<const char *> arguments;
    const char *error;
  };
  const usage_case cases[] = {
      {{}, "no output folder"},
      {{"--frames", "10"}, "no output folder"},
      {{"a", "b"}, "more than one output folder: b"},
      {{""}, "the output folder's name is empty"},
      {{"--fps", "60", "out"}, "unknown option --fps"},
      {{"-x", "out"}, "unknown option -x"},
      {{"out", "--frames"}, "--frames needs a value"},
      {{"--frames", "0", "out"}, "not a valid value for --frames: \"0\""},
      {{"--frames", "-5", "out"}, "not a valid value for --frames: \"-5\""},
      {{"--frames", "+5", "out"}, "not a valid value for --frames: \"+5\""},
      {{"--frames", "12x", "out"}, "not a valid value for --frames: \"12x\""},
      {{"--frames", "1000001", "out"}, "not a valid value for --frames: \"1000001\""},
      {{"--frames", "99999999999999999999", "out"},
       "not a valid value for --frames: \"99999999999999999999\""},
      {{"--depth", "32", "out"}, "not a valid value for --depth: \"32\""},
      {{"--depth", "565", "out"}, "not a valid value for --depth: \"565\""},
      {{"--refresh", "0", "out"}, "not a valid value for --refresh: \"0\""},
      {{"--refresh", "1001", "out"}, "not a valid value for --refresh: \"1001\""},
      {{"--key", "10", "out"}, "not a valid value for --key: \"10\""},
      {{"--key", "10:enter", "out"}, "not a valid value for --key: \"10:enter\""},
      {{"--key", "0:space", "out"}, "not a valid value for --key: \"0:space\""},
      {{"--key", ":space", "out"}, "not a valid value for --key: \":space\""},
      {{"--key", "10:Space", "out"}, "not a valid value for --key: \"10:Space\""},
      {{"--click", "x", "out"}, "not a valid value for --click: \"x\""},
      {{"--video", "", "out"}, "not a valid value for --video: \"\""},
      {{"--frames", "100000", "--refresh", "1", "out"},
       "--frames 100000 at 1 Hz is more than six hours of show"},
  };
  for (const usage_case &c : cases) {
    parsed p = parse(c.arguments);
    EXPECT_EQ(p.outcome, capture::parse_outcome::usage_error) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
}

} // namespace
