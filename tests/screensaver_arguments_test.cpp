// The Windows screensaver's arguments as Windows and users write them.
#include "screensaver/screensaver_arguments.h"

#include <gtest/gtest.h>

namespace {

using screensaver::parse_screensaver_arguments;
using screensaver::screensaver_mode;

struct arguments_case {
  const char *arguments;
  screensaver_mode mode;
  std::uint32_t window;
};

const arguments_case arguments_cases[] = {
    // Running it, in every spelling Windows and users use.
    {"/s", screensaver_mode::show, 0},
    {"/S", screensaver_mode::show, 0},
    {"-s", screensaver_mode::show, 0},
    {"  /s  ", screensaver_mode::show, 0},
    // The preview, with the handle after a space or a colon.
    {"/p 1234", screensaver_mode::preview, 1234},
    {"/P 1234", screensaver_mode::preview, 1234},
    {"-p:1234", screensaver_mode::preview, 1234},
    {"/p  \t 66610 ", screensaver_mode::preview, 66610},
    {"/p 4294967295", screensaver_mode::preview, 0xFFFFFFFF},
    // A preview with nowhere to draw is refused.
    {"/p", screensaver_mode::refused, 0},
    {"/p 0", screensaver_mode::refused, 0},
    {"/p -5", screensaver_mode::refused, 0},
    {"/p 12ab", screensaver_mode::refused, 0},
    {"/p 4294967296", screensaver_mode::refused, 0},
    {"/p 123456789012345678901234567890", screensaver_mode::refused, 0},
    // The settings, with or without the dialog that owns the box.
    {"/c", screensaver_mode::settings, 0},
    {"-C", screensaver_mode::settings, 0},
    {"/c:4242", screensaver_mode::settings, 4242},
    {"/c 4242", screensaver_mode::settings, 4242},
    {"/c:junk", screensaver_mode::settings, 0},
    // A double click gives nothing; anything that is not a screensaver's argument is taken the
    // same way.
    {"", screensaver_mode::settings, 0},
    {"   ", screensaver_mode::settings, 0},
    {"/a 1234", screensaver_mode::settings, 0},
    {"s", screensaver_mode::settings, 0},
    {"/", screensaver_mode::settings, 0},
};

TEST(ScreensaverArguments, ModeAndWindowOfEachSpelling) {
  for (const arguments_case &test : arguments_cases) {
    SCOPED_TRACE(std::string("arguments \"") + test.arguments + "\"");
    screensaver::screensaver_request request = parse_screensaver_arguments(test.arguments);
    EXPECT_EQ(request.mode, test.mode);
    EXPECT_EQ(request.window, test.window);
  }
}

TEST(ScreensaverArguments, NoCommandLineIsTheSettings) {
  EXPECT_EQ(parse_screensaver_arguments(nullptr).mode, screensaver_mode::settings);
}

} // namespace
