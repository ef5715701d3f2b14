// brevantic-intro's settings: each from its variable or its option, the option winning.
#include "desktop/intro_settings.h"
#include "host/complaints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

using platform::command_line_action;
using platform::pixel_layout;
using sdl_host_settings = desktop::intro_settings;

// What the program makes of a command line and the environment.
struct command_line_request {
  command_line_action action = command_line_action::run;
  desktop::intro_settings settings;
  bool state_folder = false;
  std::string refusal; // as the program says it: its name first, one line
};

command_line_request read_command_line(const std::vector<std::string> &arguments,
                                       const std::map<std::string, std::string> &environment,
                                       std::string &complaints) {
  std::vector<std::string> words = {"brevantic-intro"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  command_line_request request;
  platform::command_line_reading reading = desktop::read_intro_settings(
      words,
      [&](const char *name) -> const char * {
        auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
      },
      request.settings, complaints);
  request.action = reading.action;
  request.state_folder = request.settings.state_folder;
  if (reading.action == command_line_action::refuse)
    request.refusal = platform::complaint(reading.refusal);
  return request;
}

sdl_host_settings read(const std::map<std::string, std::string> &environment,
                       std::string &complaints) {
  return read_command_line({}, environment, complaints).settings;
}

TEST(IntroSettings, UnsetMeansFullScreenAt60HzWithBothDepthsIn565) {
  std::string complaints;
  sdl_host_settings settings = read({}, complaints);
  EXPECT_FALSE(settings.windowed);
  EXPECT_EQ(settings.refresh_hz, 60);
  EXPECT_EQ(settings.offered_depths, (std::vector<int>{24, 16}));
  EXPECT_EQ(settings.layout16, pixel_layout::rgb565);
  EXPECT_EQ(complaints, "");
}

struct valid_case {
  const char *name;
  const char *value;
  bool windowed;
  int refresh_hz;
  std::vector<int> depths;
  pixel_layout layout16;
};

TEST(IntroSettings, ValidValuesAreTaken) {
  const pixel_layout rgb565 = pixel_layout::rgb565;
  const valid_case cases[] = {
      {"BREVANTIC_WINDOWED", "1", true, 60, {24, 16}, rgb565},
      {"BREVANTIC_WINDOWED", "0", false, 60, {24, 16}, rgb565},
      {"BREVANTIC_REFRESH", "75", false, 75, {24, 16}, rgb565},
      {"BREVANTIC_REFRESH", "1", false, 1, {24, 16}, rgb565},
      {"BREVANTIC_REFRESH", "1000", false, 1000, {24, 16}, rgb565},
      {"BREVANTIC_DEPTHS", "16", false, 60, {16}, rgb565},
      {"BREVANTIC_DEPTHS", "24", false, 60, {24}, rgb565},
      {"BREVANTIC_DEPTHS", "16,24", false, 60, {16, 24}, rgb565},
      {"BREVANTIC_DEPTHS", "24, 16", false, 60, {24, 16}, rgb565},
      {"BREVANTIC_16BIT_LAYOUT", "555", false, 60, {24, 16}, pixel_layout::rgb555},
      {"BREVANTIC_16BIT_LAYOUT", "565", false, 60, {24, 16}, rgb565},
  };
  for (const valid_case &c : cases) {
    std::string complaints;
    sdl_host_settings settings = read({{c.name, c.value}}, complaints);
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    EXPECT_EQ(settings.windowed, c.windowed);
    EXPECT_EQ(settings.refresh_hz, c.refresh_hz);
    EXPECT_EQ(settings.offered_depths, c.depths);
    EXPECT_EQ(settings.layout16, c.layout16);
    EXPECT_EQ(complaints, "");
  }
}

TEST(IntroSettings, AnInvalidValueKeepsTheDefaultAndSaysSoInOneLine) {
  const std::string overlong(5000, '6');
  const std::pair<const char *, std::string> cases[] = {
      {"BREVANTIC_WINDOWED", "yes"},
      {"BREVANTIC_WINDOWED", ""},
      {"BREVANTIC_WINDOWED", "2"},
      {"BREVANTIC_REFRESH", "0"},
      {"BREVANTIC_REFRESH", "1001"},
      {"BREVANTIC_REFRESH", "abc"},
      {"BREVANTIC_REFRESH", "-60"},
      {"BREVANTIC_REFRESH", "59.94"},
      {"BREVANTIC_REFRESH", "9999999999"},
      {"BREVANTIC_DEPTHS", "32"},
      {"BREVANTIC_DEPTHS", "24,32"},
      {"BREVANTIC_DEPTHS", "24,24"},
      {"BREVANTIC_DEPTHS", ""},
      {"BREVANTIC_DEPTHS", "24,"},
      {"BREVANTIC_REFRESH", ""},
      {"BREVANTIC_REFRESH", overlong},
      {"BREVANTIC_REFRESH", "6\n0"},
      {"BREVANTIC_WINDOWED", "-1"},
      {"BREVANTIC_WINDOWED", overlong},
      {"BREVANTIC_DEPTHS", "-16"},
      {"BREVANTIC_DEPTHS", "99999999999999999999"},
      {"BREVANTIC_DEPTHS", overlong},
      {"BREVANTIC_16BIT_LAYOUT", "556"},
      {"BREVANTIC_16BIT_LAYOUT", "rgb565"},
      {"BREVANTIC_16BIT_LAYOUT", ""},
      {"BREVANTIC_16BIT_LAYOUT", "-565"},
      {"BREVANTIC_16BIT_LAYOUT", overlong},
      {"BREVANTIC_FRAME_STATS", ""},
      {"BREVANTIC_FRAME_STATS", std::string(5000, 'f')},
  };
  const sdl_host_settings defaults;
  for (const auto &[name, value] : cases) {
    std::string complaints;
    sdl_host_settings settings = read({{name, value}}, complaints);
    SCOPED_TRACE(std::string(name) + "=" + value.substr(0, 20));
    EXPECT_EQ(settings.windowed, defaults.windowed);
    EXPECT_EQ(settings.refresh_hz, defaults.refresh_hz);
    EXPECT_EQ(settings.offered_depths, defaults.offered_depths);
    EXPECT_EQ(settings.layout16, defaults.layout16);
    EXPECT_EQ(settings.frame_stats_file, defaults.frame_stats_file);
    EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), 1) << complaints;
    EXPECT_EQ(complaints.back(), '\n');
    EXPECT_EQ(complaints.rfind(std::string("brevantic-intro: ") + name + "=\"", 0), 0u)
        << complaints;
    // The value as it was, or its start and its length when it is long.
    if (value.size() <= 48 && value.find('\n') == std::string::npos) {
      EXPECT_NE(complaints.find("=\"" + value + "\" is not"), std::string::npos) << complaints;
    }
    if (value.size() > 48) {
      EXPECT_NE(complaints.find("=\"" + value.substr(0, 48) + "\"... (5000 bytes) is not"),
                std::string::npos)
          << complaints;
    }
    EXPECT_NE(complaints.find("; using "), std::string::npos) << complaints;
  }
}

TEST(IntroSettings, TheLineNamesTheDefaultUsedAndEscapesControlCharacters) {
  const std::pair<std::pair<const char *, const char *>, const char *> cases[] = {
      {{"BREVANTIC_WINDOWED", "yes"},
       "brevantic-intro: BREVANTIC_WINDOWED=\"yes\" is not 0 or 1; using 0\n"},
      {{"BREVANTIC_REFRESH", "6\n0"},
       "brevantic-intro: BREVANTIC_REFRESH=\"6\\x0A0\" is not a refresh rate in Hz from 1 to "
       "1000; using 60\n"},
      {{"BREVANTIC_DEPTHS", "\"32\""},
       "brevantic-intro: BREVANTIC_DEPTHS=\"\\\"32\\\"\" is not a list of the depths 24 and 16, "
       "such as 24,16; using 24,16\n"},
      {{"BREVANTIC_16BIT_LAYOUT", ""},
       "brevantic-intro: BREVANTIC_16BIT_LAYOUT=\"\" is not 565 or 555; using 565\n"},
      {{"BREVANTIC_FRAME_STATS", ""},
       "brevantic-intro: BREVANTIC_FRAME_STATS=\"\" is not a file name; using none\n"},
  };
  for (const auto &[variable, expected] : cases) {
    std::string complaints;
    read({{variable.first, variable.second}}, complaints);
    EXPECT_EQ(complaints, expected);
  }
}

TEST(IntroSettings, EachInvalidValueIsSaidOnceWhileValidOnesStillApply) {
  std::string complaints;
  sdl_host_settings settings = read({{"BREVANTIC_WINDOWED", "1"},
                                     {"BREVANTIC_REFRESH", "fast"},
                                     {"BREVANTIC_DEPTHS", "8"},
                                     {"BREVANTIC_16BIT_LAYOUT", "555"}},
                                    complaints);
  EXPECT_TRUE(settings.windowed);
  EXPECT_EQ(settings.refresh_hz, 60);
  EXPECT_EQ(settings.offered_depths, (std::vector<int>{24, 16}));
  EXPECT_EQ(settings.layout16, pixel_layout::rgb555);
  EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), 2) << complaints;
}

// The command line over the environment: each option sets what its variable sets.
struct command_line_case {
  const char *what;
  std::vector<std::string> arguments; // after the program's name
  std::map<std::string, std::string> environment;
  bool windowed;
  int refresh_hz;
  std::vector<int> depths;
  pixel_layout layout16;
  std::string frame_stats_file;
  bool state_folder;
};

TEST(IntroCommandLine, EachOptionSetsItsSettingAndWinsOverItsVariable) {
  const pixel_layout rgb565 = pixel_layout::rgb565, rgb555 = pixel_layout::rgb555;
  const command_line_case cases[] = {
      {"nothing", {}, {}, false, 60, {24, 16}, rgb565, "", false},
      {"--window", {"--window"}, {}, true, 60, {24, 16}, rgb565, "", false},
      {"--fullscreen over the variable",
       {"--fullscreen"},
       {{"BREVANTIC_WINDOWED", "1"}},
       false,
       60,
       {24, 16},
       rgb565,
       "",
       false},
      {"the last of --window and --fullscreen",
       {"--fullscreen", "--window"},
       {},
       true,
       60,
       {24, 16},
       rgb565,
       "",
       false},
      {"--refresh HZ", {"--refresh", "75"}, {}, false, 75, {24, 16}, rgb565, "", false},
      {"--refresh=HZ over the variable",
       {"--refresh=1000"},
       {{"BREVANTIC_REFRESH", "50"}},
       false,
       1000,
       {24, 16},
       rgb565,
       "",
       false},
      {"--depths",
       {"--depths", "16"},
       {{"BREVANTIC_DEPTHS", "24"}},
       false,
       60,
       {16},
       rgb565,
       "",
       false},
      {"--16bit-layout", {"--16bit-layout", "555"}, {}, false, 60, {24, 16}, rgb555, "", false},
      {"--frame-stats",
       {"--frame-stats", "s.txt"},
       {{"BREVANTIC_FRAME_STATS", "e.txt"}},
       false,
       60,
       {24, 16},
       rgb565,
       "s.txt",
       false},
      {"the variables where no option is given",
       {"--refresh", "30"},
       {{"BREVANTIC_WINDOWED", "1"}, {"BREVANTIC_DEPTHS", "16"}},
       true,
       30,
       {16},
       rgb565,
       "",
       false},
      {"--state-folder", {"--state-folder"}, {}, false, 60, {24, 16}, rgb565, "", true},
      {"an abbreviation", {"--win"}, {}, true, 60, {24, 16}, rgb565, "", false},
  };
  for (const command_line_case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string complaints;
    command_line_request request = read_command_line(c.arguments, c.environment, complaints);
    EXPECT_EQ(request.action, command_line_action::run);
    EXPECT_EQ(request.settings.windowed, c.windowed);
    EXPECT_EQ(request.settings.refresh_hz, c.refresh_hz);
    EXPECT_EQ(request.settings.offered_depths, c.depths);
    EXPECT_EQ(request.settings.layout16, c.layout16);
    EXPECT_EQ(request.settings.frame_stats_file, c.frame_stats_file);
    EXPECT_EQ(request.state_folder, c.state_folder);
    EXPECT_EQ(complaints, "");
  }
}

// How the picture meets the screen: whole multiples unless told, sharp from the variable or the
// option, the option winning, and anything else said in one line with whole kept.
TEST(IntroCommandLine, ScalingIsWholeUnlessSharpIsAskedFor) {
  using platform::scaling_mode;
  struct scaling_case {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    scaling_mode expected;
    const char *complaint;
  };
  const scaling_case cases[] = {
      {{}, {}, scaling_mode::whole, ""},
      {{}, {{"BREVANTIC_SCALING", "sharp"}}, scaling_mode::sharp, ""},
      {{}, {{"BREVANTIC_SCALING", "whole"}}, scaling_mode::whole, ""},
      {{"--scaling", "sharp"}, {}, scaling_mode::sharp, ""},
      {{"--scaling=whole"}, {{"BREVANTIC_SCALING", "sharp"}}, scaling_mode::whole, ""},
      {{"--scaling", "sharp"}, {{"BREVANTIC_SCALING", "blurry"}}, scaling_mode::sharp, ""},
      {{},
       {{"BREVANTIC_SCALING", "Sharp"}},
       scaling_mode::whole,
       "brevantic-intro: BREVANTIC_SCALING=\"Sharp\" is not whole or sharp; using whole\n"},
      {{},
       {{"BREVANTIC_SCALING", ""}},
       scaling_mode::whole,
       "brevantic-intro: BREVANTIC_SCALING=\"\" is not whole or sharp; using whole\n"},
  };
  for (const scaling_case &c : cases) {
    std::string complaints;
    command_line_request request = read_command_line(c.arguments, c.environment, complaints);
    EXPECT_EQ(request.action, command_line_action::run);
    EXPECT_EQ(request.settings.scaling, c.expected)
        << (c.arguments.empty() ? "" : c.arguments.back());
    EXPECT_EQ(complaints, c.complaint);
  }
  std::string complaints;
  command_line_request refused = read_command_line({"--scaling", "smooth"}, {}, complaints);
  EXPECT_EQ(refused.action, command_line_action::refuse);
  EXPECT_NE(refused.refusal.find("--scaling \"smooth\" is not whole or sharp"), std::string::npos)
      << refused.refusal;
}

// The desktop's display to start on: 0 unless told, a number from the variable or the option,
// the option winning; anything but a number in range said in one line with 0 kept. Whether the
// desktop has that display is the host's to say once the video runs.
TEST(IntroCommandLine, TheDesktopDisplayIsTheFirstUnlessANumberIsGiven) {
  struct display_case {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    int expected;
    const char *complaint;
  };
  const display_case cases[] = {
      {{}, {}, 0, ""},
      {{}, {{"BREVANTIC_DISPLAY", "1"}}, 1, ""},
      {{"--display", "2"}, {}, 2, ""},
      {{"--display=1"}, {{"BREVANTIC_DISPLAY", "3"}}, 1, ""},
      {{},
       {{"BREVANTIC_DISPLAY", "-1"}},
       0,
       "brevantic-intro: BREVANTIC_DISPLAY=\"-1\" is not a display's number from 0 to 99; using "
       "0\n"},
      {{},
       {{"BREVANTIC_DISPLAY", "HDMI-1"}},
       0,
       "brevantic-intro: BREVANTIC_DISPLAY=\"HDMI-1\" is not a display's number from 0 to 99; "
       "using 0\n"},
  };
  for (const display_case &c : cases) {
    std::string complaints;
    command_line_request request = read_command_line(c.arguments, c.environment, complaints);
    EXPECT_EQ(request.action, command_line_action::run);
    EXPECT_EQ(request.settings.desktop_display, c.expected)
        << (c.arguments.empty() ? "" : c.arguments.back());
    EXPECT_EQ(complaints, c.complaint);
  }
  std::string complaints;
  command_line_request refused = read_command_line({"--display", "100"}, {}, complaints);
  EXPECT_EQ(refused.action, command_line_action::refuse);
  EXPECT_NE(refused.refusal.find("--display \"100\" is not a display's number from 0 to 99"),
            std::string::npos)
      << refused.refusal;
}

TEST(IntroCommandLine, AVariableAnOptionOverridesIsNotLookedAt) {
  std::string complaints;
  command_line_request request =
      read_command_line({"--refresh", "50"}, {{"BREVANTIC_REFRESH", "fast"}}, complaints);
  EXPECT_EQ(request.settings.refresh_hz, 50);
  EXPECT_EQ(complaints, "");
  // Without the option the bad variable is said, and the run goes on.
  request = read_command_line({"--window"}, {{"BREVANTIC_REFRESH", "fast"}}, complaints);
  EXPECT_EQ(request.action, command_line_action::run);
  EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), 1) << complaints;
}

TEST(IntroCommandLine, HelpAndVersionAnswerBeforeAnythingElse) {
  const std::pair<std::vector<std::string>, command_line_action> cases[] = {
      {{"--help"}, command_line_action::show_help},
      {{"-h"}, command_line_action::show_help},
      {{"--version"}, command_line_action::show_version},
      {{"--window", "--help", "--bogus"}, command_line_action::show_help},
      {{"--version", "--refresh", "fast"}, command_line_action::show_version},
  };
  for (const auto &[arguments, action] : cases) {
    std::string complaints;
    command_line_request request =
        read_command_line(arguments, {{"BREVANTIC_REFRESH", "fast"}}, complaints);
    EXPECT_EQ(request.action, action) << arguments[0];
    EXPECT_EQ(complaints, "") << "the variables are not read";
  }
}

TEST(IntroCommandLine, ABadCommandLineIsRefusedInOneLineNamingWhat) {
  const std::string overlong(300, '7');
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--a\nb"}, "unknown option --a\\x0Ab"},
      {{"--" + overlong}, "unknown option --" + overlong.substr(0, 46) + "... (302 bytes)"},
      {{"--window=1"}, "option --window takes no value"},
      {{"--refresh"}, "option --refresh needs a value"},
      {{"kavrin.dat"}, "unexpected argument \"kavrin.dat\""},
      {{"--", "--window"}, "unexpected argument \"--window\""},
      {{"--refresh", ""}, "--refresh \"\" is not a refresh rate in Hz from 1 to 1000"},
      {{"--refresh", "-60"}, "--refresh \"-60\" is not a refresh rate in Hz from 1 to 1000"},
      {{"--refresh", "0"}, "--refresh \"0\" is not a refresh rate in Hz from 1 to 1000"},
      {{"--refresh", "9999999999"},
       "--refresh \"9999999999\" is not a refresh rate in Hz from 1 to 1000"},
      {{"--refresh", "fast"}, "--refresh \"fast\" is not a refresh rate in Hz from 1 to 1000"},
      {{"--refresh", overlong},
       "--refresh \"" + overlong.substr(0, 48) +
           "\"... (300 bytes) is not a refresh rate in Hz from 1 to 1000"},
      {{"--depths", "32"}, "--depths \"32\" is not a list of the depths 24 and 16, such as 24,16"},
      {{"--depths", "-24"},
       "--depths \"-24\" is not a list of the depths 24 and 16, such as 24,16"},
      {{"--16bit-layout", "556"}, "--16bit-layout \"556\" is not 565 or 555"},
      {{"--frame-stats", ""}, "--frame-stats \"\" is not a file name"},
      {{"--window", "--refresh", "fast", "--depths", "32"},
       "--refresh \"fast\" is not a refresh rate in Hz from 1 to 1000"},
  };
  for (const auto &[arguments, refusal] : cases) {
    std::string complaints;
    command_line_request request = read_command_line(arguments, {}, complaints);
    EXPECT_EQ(request.action, command_line_action::refuse) << arguments[0];
    EXPECT_EQ(request.refusal, "brevantic-intro: " + refusal + "\n") << arguments[0];
  }
}

TEST(IntroCommandLine, TheUsageNamesEveryOptionWithinEightyColumns) {
  const std::string usage = desktop::intro_usage();
  for (const char *option :
       {"--window", "--fullscreen", "--refresh HZ", "--depths LIST", "--16bit-layout 565|555",
        "--frame-stats FILE", "--state-folder", "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  std::size_t start = 0;
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
}

// A row that names an option no row has is a table that cannot pass: its first reading ends the
// program, naming the name.
TEST(SettingsTable, ARowNeedingAnOptionNoRowHasEndsTheProgram) {
  struct settings {
    int scale = 1;
  };
  auto take = [](const std::string &, settings &) { return true; };
  const std::vector<platform::setting_row<settings>> rows = {
      {.option = "scale", .value_name = "N", .parse = take, .needs = "vidoe"},
      {.option = "video", .value_name = "FILE", .parse = take},
  };
  EXPECT_DEATH(platform::options_of(rows),
               "the table of settings is wrong: --scale needs --vidoe, which no row has");
}

} // namespace
