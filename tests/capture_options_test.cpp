#include "capture/capture_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::command_line_action;

struct parsed {
  command_line_action outcome;
  capture::capture_options options;
  std::string error;
};

parsed parse(std::vector<const char *> arguments) {
  arguments.insert(arguments.begin(), "brevantic-capture");
  parsed result;
  platform::command_line_reading reading = capture::read_capture_options(
      std::vector<std::string>(arguments.begin(), arguments.end()), result.options);
  result.outcome = reading.action;
  result.error = reading.refusal;
  return result;
}

TEST(CaptureOptions, DefaultsWithOnlyTheFolder) {
  parsed p = parse({"out"});
  ASSERT_EQ(p.outcome, command_line_action::run) << p.error;
  EXPECT_EQ(p.options.output_directory, "out");
  EXPECT_EQ(p.options.frames, 3600);
  EXPECT_EQ(p.options.offered_depths, (std::vector<int>{24, 16}));
  EXPECT_EQ(p.options.layout16, platform::pixel_layout::rgb565);
  EXPECT_EQ(p.options.refresh_hz, 60);
  EXPECT_TRUE(p.options.events.empty());
  EXPECT_TRUE(p.options.video_path.empty());
  EXPECT_EQ(p.options.video_scale, 2);
  EXPECT_TRUE(p.options.write_frames);
  EXPECT_EQ(p.options.threads, 0);
}

TEST(CaptureOptions, EveryOptionAndRepeatedInputInOrder) {
  parsed p = parse({"--frames", "300", "--depth", "555", "--refresh", "144", "--key", "7:space",
                    "--click", "9", "--key", "12:escape", "--video", "show.mp4", "out"});
  ASSERT_EQ(p.outcome, command_line_action::run) << p.error;
  EXPECT_EQ(p.options.frames, 300);
  EXPECT_EQ(p.options.offered_depths, std::vector<int>{16});
  EXPECT_EQ(p.options.layout16, platform::pixel_layout::rgb555);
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

TEST(CaptureOptions, VideoOptionsValuesWithEqualsAndOptionsAfterTheFolder) {
  parsed p = parse(
      {"out", "--video=show.webm", "--scale", "4", "--no-frames", "--threads=1", "--frames=10"});
  ASSERT_EQ(p.outcome, command_line_action::run) << p.error;
  EXPECT_EQ(p.options.output_directory, "out");
  EXPECT_EQ(p.options.video_path, "show.webm");
  EXPECT_EQ(p.options.video_scale, 4);
  EXPECT_FALSE(p.options.write_frames);
  EXPECT_EQ(p.options.threads, 1);
  EXPECT_EQ(p.options.frames, 10);
}

// A video of a size: from the display's own to 8K, even in each direction.
TEST(CaptureOptions, AVideoSizeFromTheDisplaysOwnTo8K) {
  struct size_case {
    const char *value;
    int width, height;
  };
  const size_case cases[] = {
      {"1920x1080", 1920, 1080}, {"3840x2160", 3840, 2160}, {"320x240", 320, 240},
      {"7680x4320", 7680, 4320}, {"01366x0768", 1366, 768},
  };
  for (const size_case &c : cases) {
    parsed p = parse({"--video", "v.mp4", "--size", c.value, "out"});
    ASSERT_EQ(p.outcome, command_line_action::run) << c.value << ": " << p.error;
    EXPECT_EQ(p.options.video_width, c.width) << c.value;
    EXPECT_EQ(p.options.video_height, c.height) << c.value;
  }
  parsed scaled = parse({"--video", "v.mp4", "--scale", "4", "out"});
  EXPECT_EQ(scaled.options.video_width, 0) << "--scale alone sets no size";
}

TEST(CaptureOptions, AFolderNamedLikeAnOptionAfterTheDoubleDash) {
  parsed p = parse({"--depth", "16", "--", "--frames"});
  ASSERT_EQ(p.outcome, command_line_action::run) << p.error;
  EXPECT_EQ(p.options.output_directory, "--frames");
  EXPECT_EQ(p.options.offered_depths, std::vector<int>{16});
}

// --depth is the old spelling of --depths and --16bit-layout together: each of its values sets
// both as the new options do, and of the two spellings the one given last wins.
TEST(CaptureOptions, TheOldDepthSpellingSetsWhatTheDisplaysOptionsSet) {
  struct spelling_case {
    std::vector<const char *> old_spelling, new_spelling;
  };
  const spelling_case cases[] = {
      {{"--depth", "24"}, {"--depths", "24"}},
      {{"--depth", "16"}, {"--depths", "16"}},
      {{"--depth", "555"}, {"--depths", "16", "--16bit-layout", "555"}},
      {{"--16bit-layout", "555", "--depth", "16"}, {"--depths", "16"}},
      {{"--depth", "555", "--16bit-layout", "565"}, {"--depths", "16"}},
      {{"--depths", "16", "--depth", "24"}, {"--depths", "24"}},
      {{"--depth", "24", "--depths", "24,16"}, {}},
  };
  for (const spelling_case &c : cases) {
    std::vector<const char *> old_arguments = c.old_spelling, new_arguments = c.new_spelling;
    old_arguments.push_back("out");
    new_arguments.push_back("out");
    parsed old_parsed = parse(old_arguments), new_parsed = parse(new_arguments);
    SCOPED_TRACE(::testing::PrintToString(old_arguments));
    ASSERT_EQ(old_parsed.outcome, command_line_action::run) << old_parsed.error;
    ASSERT_EQ(new_parsed.outcome, command_line_action::run) << new_parsed.error;
    EXPECT_EQ(old_parsed.options.offered_depths, new_parsed.options.offered_depths);
    EXPECT_EQ(old_parsed.options.layout16, new_parsed.options.layout16);
  }
}

TEST(CaptureOptions, HelpAndVersionWhereverTheyStand) {
  EXPECT_EQ(parse({"--help"}).outcome, command_line_action::show_help);
  EXPECT_EQ(parse({"out", "-h"}).outcome, command_line_action::show_help);
  EXPECT_EQ(parse({"--version"}).outcome, command_line_action::show_version);
  EXPECT_EQ(parse({"out", "--frames", "5", "--version"}).outcome,
            command_line_action::show_version);
}

TEST(CaptureOptions, UsageErrorsSayWhatIsWrong) {
  struct usage_case {
    std::vector<const char *> arguments;
    const char *error;
  };
  const usage_case cases[] = {
      {{}, "no output folder"},
      {{"--frames", "10"}, "no output folder"},
      {{"a", "b"}, "more than one output folder: \"b\""},
      {{""}, "the output folder's name is empty"},
      {{"--fps", "60", "out"}, "unknown option --fps"},
      {{"-x", "out"}, "unknown option -x"},
      {{"out", "--frames"}, "option --frames needs a value"},
      {{"--frames", "0", "out"}, "--frames \"0\" is not a number of flips from 1 to 1000000"},
      {{"--frames", "-5", "out"}, "--frames \"-5\" is not a number of flips from 1 to 1000000"},
      {{"--frames", "+5", "out"}, "--frames \"+5\" is not a number of flips from 1 to 1000000"},
      {{"--frames", "12x", "out"}, "--frames \"12x\" is not a number of flips from 1 to 1000000"},
      {{"--frames", "1000001", "out"},
       "--frames \"1000001\" is not a number of flips from 1 to 1000000"},
      {{"--frames", "99999999999999999999", "out"},
       "--frames \"99999999999999999999\" is not a number of flips from 1 to 1000000"},
      {{"--depth", "32", "out"}, "--depth \"32\" is not 24, 16 or 555"},
      {{"--depth", "565", "out"}, "--depth \"565\" is not 24, 16 or 555"},
      {{"--refresh", "0", "out"}, "--refresh \"0\" is not a refresh rate in Hz from 1 to 1000"},
      {{"--refresh", "1001", "out"},
       "--refresh \"1001\" is not a refresh rate in Hz from 1 to 1000"},
      {{"--key", "10", "out"},
       "--key \"10\" is not FLIP:space or FLIP:escape with a flip from 1 to 1000000"},
      {{"--key", "10:enter", "out"},
       "--key \"10:enter\" is not FLIP:space or FLIP:escape with a flip from 1 to 1000000"},
      {{"--key", "0:space", "out"},
       "--key \"0:space\" is not FLIP:space or FLIP:escape with a flip from 1 to 1000000"},
      {{"--key", ":space", "out"},
       "--key \":space\" is not FLIP:space or FLIP:escape with a flip from 1 to 1000000"},
      {{"--key", "10:Space", "out"},
       "--key \"10:Space\" is not FLIP:space or FLIP:escape with a flip from 1 to 1000000"},
      {{"--click", "x", "out"}, "--click \"x\" is not a flip from 1 to 1000000"},
      {{"--video", "", "out"}, "--video \"\" is not a file name the system can take"},
      {{"--scale", "9", "--video", "v.mp4", "out"}, "--scale \"9\" is not a scale from 1 to 8"},
      {{"--scale", "0", "--video", "v.mp4", "out"}, "--scale \"0\" is not a scale from 1 to 8"},
      {{"--threads", "65", "out"}, "--threads \"65\" is not a number of threads from 1 to 64"},
      {{"--no-frames=yes", "--video", "v.mp4", "out"}, "option --no-frames takes no value"},
      {{"--scale", "4", "out"}, "--scale is for the video: it needs --video FILE"},
      {{"--no-frames", "out"}, "--no-frames is for the video: it needs --video FILE"},
      {{"--size", "1920x1080", "out"}, "--size is for the video: it needs --video FILE"},
      {{"--size", "1920x1080", "--scale", "4", "--video", "v.mp4", "out"},
       "--scale and --size both set the video's size: give one"},
      {{"--scale", "2", "--video", "v.mp4", "--size=640x480", "out"},
       "--scale and --size both set the video's size: give one"},
      {{"--fps=60", "out"}, "unknown option --fps"},
      {{"--frames", "100000", "--refresh", "1", "out"},
       "--frames 100000 at 1 Hz is more than six hours of show"},
  };
  for (const usage_case &c : cases) {
    parsed p = parse(c.arguments);
    EXPECT_EQ(p.outcome, command_line_action::refuse) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
}

// Every option with a value refuses what is empty, negative, too large, not a number or too
// long, and says so in one line.
TEST(CaptureOptions, EveryOptionRefusesEmptyNegativeHugeNonNumericAndOverlongValues) {
  const std::string overlong_number(5000, '1');
  const std::string overlong_path(5000, 'a');
  const std::string overlong_name = "videos/" + std::string(300, 'v') + ".mp4";
  struct option_case {
    const char *option;
    std::vector<std::string> bad_values;
  };
  const option_case cases[] = {
      {"--frames", {"", "-1", "1000001", "99999999999999999999", "many", overlong_number}},
      {"--depth", {"", "-24", "2400000000", "deep", overlong_number}},
      {"--depths", {"", "-24", "2400000000", "deep", overlong_number}},
      {"--16bit-layout", {"", "-565", "5650000000", "wide", overlong_number}},
      {"--refresh", {"", "-60", "1000000", "fast", overlong_number}},
      {"--key", {"", "-5:space", "99999999999:space", "five:space", overlong_number + ":space"}},
      {"--click", {"", "-5", "99999999999", "five", overlong_number}},
      {"--scale", {"", "-2", "4294967298", "four", overlong_number}},
      {"--threads", {"", "-1", "4294967297", "two", overlong_number}},
      {"--size",
       {"", "1920", "1920x", "x1080", "-1920x1080", "1920x-1080", "1920X1080", "1920x1080x2",
        " 1920x1080", "318x240", "320x238", "7682x4320", "7680x4322", "1921x1080", "1920x1081",
        "99999999999x1080", overlong_number + "x1080"}},
      {"--video", {"", overlong_path, overlong_name}},
  };
  for (const option_case &c : cases)
    for (const std::string &value : c.bad_values) {
      SCOPED_TRACE(std::string(c.option) + " " + value.substr(0, 40));
      parsed p = parse({c.option, value.c_str(), "--video", "v.mp4", "out"});
      if (std::string(c.option) == "--video") // the second --video is the one that counts
        p = parse({"--video", value.c_str(), "out"});
      EXPECT_EQ(p.outcome, command_line_action::refuse);
      EXPECT_EQ(p.error.rfind(std::string(c.option) + " \"", 0), 0u) << p.error;
      EXPECT_NE(p.error.find(" is not "), std::string::npos) << p.error;
      EXPECT_EQ(p.error.find('\n'), std::string::npos);
      EXPECT_LE(p.error.size(), 160u) << "a long value is shortened where it is shown";
    }
  parsed folder = parse({overlong_path.c_str()});
  EXPECT_EQ(folder.outcome, command_line_action::refuse);
  EXPECT_EQ(folder.error, "the output folder's name is too long");
}

} // namespace
