/*
 * Checks how the display is taken, set up and given back, against a test host that is told which
 * colour depths to offer and which DirectDraw calls to fail. Two parameterized suites run the
 * whole intro and then read what the host observed: one expects an error box with the failed step,
 * the other a normal run at 24 or 16 bits. The remaining tests call the set-up functions directly
 * inside a child and inspect the global pointers and values there. Such a child reports back
 * through a string, and an empty string means that nothing went wrong.
 */
#include "display/display.h"
#include "display/surfaces.h"
#include "shell/flags.h"
#include "shell/shell.h"
#include "support/error_box_text.h"
#include "support/fixture_artwork.h"
#include "support/in_child.h"
#include "support/whole_run.h"

#include <ddraw.h>
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One way for the set-up to fail. Each planned fault names a call, says which occurrence of it
// fails, counted from 1, and gives the result it returns; other occurrences are left alone. With
// no faults, the failure has to come from the offered depths.
struct display_failure {
  const char *name;
  std::vector<int> offered_depths;
  std::vector<platform::planned_fault> faults;
  // The step as the box prints it, trailing newline included.
  const char *context;
  HRESULT shown_result;
  std::vector<std::string> display_events; // what the display went through up to the box
};

// Parameters print as their case name.
void PrintTo(const display_failure &c, std::ostream *out) { *out << c.name; }

class DisplayFailure : public testing::TestWithParam<display_failure> {};

// Runs the whole intro with one case's depths and faults, then checks both the box and the
// clean-up: a display that was taken must be given back, and the window must be destroyed last.
TEST_P(DisplayFailure, ShowsItsStepAndReleasesWhatWasMade) {
  const display_failure &c = GetParam();
  test_support::test_host_settings settings;
  settings.offered_depths = c.offered_depths;
  settings.faults = c.faults;
  whole_run_result run = run_whole_intro(settings, with_fixture_artwork());
  // Deleted before the checks, because a failing ASSERT returns from the test at once and would
  // leave the folder behind.
  remove_tree(run.directory);

  test_support::expect_directx_failure(run, c.context, c.shown_result);
  EXPECT_EQ(run.observed.display_events, c.display_events);
  // Exactly one change to false and then one to true, so a cursor that is not restored on the
  // error path fails the test.
  EXPECT_EQ(run.observed.cursor_changes, (std::vector<bool>{false, true}));
  // Calling back() on an empty vector is undefined, so the test has to stop here if no window
  // event was recorded.
  ASSERT_FALSE(run.observed.window_events.empty());
  EXPECT_EQ(run.observed.window_events.back(), "destroy");
  // Every failure here strikes during set-up, before a first frame could be presented.
  EXPECT_EQ(run.observed.flips, 0);
}

const std::vector<int> both_depths = {24, 16};
const std::vector<std::string> nothing_taken = {};
// For failures after the mode was set: the display must be returned even though the set-up never
// finished.
const std::vector<std::string> taken_at_24 = {"take 320x240x24", "give back"};

// The cases follow the order of the set-up. Up to SetDisplayMode nothing has been taken, so no
// display event is expected; from CreateSurface on, the mode is active and "give back" must
// follow. Two cases plan no fault: offering only 32 bits, or no depth, makes the mode call itself
// fail with DDERR_INVALIDMODE. The last case offers 16 bits alone, so its events name 320x240x16
// and show that the fallback mode is given back too.
INSTANTIATE_TEST_SUITE_P(
    Steps, DisplayFailure,
    testing::Values(display_failure{"DirectDrawCreate",
                                    both_depths,
                                    {{"DirectDrawCreate", 1, DDERR_NODIRECTDRAWHW}},
                                    "Error: -> DirectDrawCreate <-\n",
                                    DDERR_NODIRECTDRAWHW,
                                    nothing_taken},
                    display_failure{"SetCooperativeLevel",
                                    both_depths,
                                    {{"SetCooperativeLevel", 1, DDERR_HWNDALREADYSET}},
                                    "Error: -> SetCooperativeLevel <-\n",
                                    DDERR_HWNDALREADYSET,
                                    nothing_taken},
                    display_failure{"QueryInterface",
                                    both_depths,
                                    {{"QueryInterface", 1, E_OUTOFMEMORY}},
                                    "Error: -> QueryInterface <-\n",
                                    E_OUTOFMEMORY,
                                    nothing_taken},
                    // The box shows the 16-bit call's result, not the 24-bit one's.
                    display_failure{"SetDisplayModeBothDepths",
                                    both_depths,
                                    {{"SetDisplayMode", 1, DDERR_UNSUPPORTEDMODE},
                                     {"SetDisplayMode", 2, DDERR_OUTOFVIDEOMEMORY}},
                                    "Error: -> SetDisplayMode <-\n",
                                    DDERR_OUTOFVIDEOMEMORY,
                                    nothing_taken},
                    display_failure{"SetDisplayModeOnlyThirtyTwoBits",
                                    {32},
                                    {},
                                    "Error: -> SetDisplayMode <-\n",
                                    DDERR_INVALIDMODE,
                                    nothing_taken},
                    display_failure{"SetDisplayModeNoDepth",
                                    {},
                                    {},
                                    "Error: -> SetDisplayMode <-\n",
                                    DDERR_INVALIDMODE,
                                    nothing_taken},
                    display_failure{"CreateSurfacePrimary",
                                    both_depths,
                                    {{"CreateSurface", 1, DDERR_OUTOFVIDEOMEMORY}},
                                    "Error: -> CreateSurface (Primary) <-\n",
                                    DDERR_OUTOFVIDEOMEMORY,
                                    taken_at_24},
                    display_failure{"GetPixelFormat",
                                    both_depths,
                                    {{"GetPixelFormat", 1, HRESULT(0x88760001u)}},
                                    "Error: -> GetPixelFormat <-\n",
                                    HRESULT(0x88760001u),
                                    taken_at_24},
                    display_failure{"GetAttachedSurface",
                                    {16},
                                    {{"GetAttachedSurface", 1, DDERR_SURFACENOTATTACHED}},
                                    "Error: -> GetAttachedSurface <-\n",
                                    DDERR_SURFACENOTATTACHED,
                                    {"take 320x240x16", "give back"}}),
    [](const testing::TestParamInfo<display_failure> &info) {
      // GoogleTest accepts only letters, digits and underscores here and needs each name to be
      // unique within the suite, which limits what a case may be called.
      return std::string(info.param.name);
    });

// One successful start: what the host offers and refuses, and the mode that must result, seen both
// in the display events and in the log.
struct mode_case {
  const char *name;
  std::vector<int> offered_depths;
  std::vector<platform::planned_fault> faults;
  platform::pixel_layout layout16;
  const char *mode_taken;
  const char *log_mode_line;
};

// Parameters print as their case name.
void PrintTo(const mode_case &c, std::ostream *out) { *out << c.name; }

class DisplayMode : public testing::TestWithParam<mode_case> {};

// A refused 24-bit mode is no error: the run goes on at 16 bits and says so only in the log.
TEST_P(DisplayMode, FallsBackToSixteenBitsSilently) {
  // Success is shown by what is absent as much as by what is there: no signal, exit code 0, no
  // message box and no debug output, even when the 24-bit mode was refused on the way.
  const mode_case &c = GetParam();
  test_support::test_host_settings settings;
  settings.offered_depths = c.offered_depths;
  settings.faults = c.faults;
  settings.layout16 = c.layout16;
  whole_run_result run = run_whole_intro(settings, with_fixture_artwork());
  remove_tree(run.directory);

  EXPECT_EQ(run.signal, "");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_TRUE(run.observed.message_boxes.empty());
  EXPECT_EQ(run.observed.debug_output, "");
  // The window covers the desktop as it was before the mode changed.
  ASSERT_FALSE(run.observed.window_events.empty());
  EXPECT_EQ(run.observed.window_events.front(), "create 1024x768");
  ASSERT_FALSE(run.observed.display_events.empty());
  // The first event must already be the final mode. In the refused case the failed 24-bit attempt
  // therefore may not appear as a "take" of its own.
  EXPECT_EQ(run.observed.display_events.front(), c.mode_taken);
  EXPECT_EQ(run.observed.display_events.back(), "give back");
  // The line is searched for anywhere in the log, with its CRLF ending, so other log lines can
  // change freely.
  EXPECT_NE(run.log_bytes.find(c.log_mode_line), std::string::npos) << run.log_bytes;
}

// The 16-bit mode is reached in two ways: 24 bits is not offered at all, or it is offered and the
// first SetDisplayMode call fails. That fault covers occurrence 1 only, so the second call, for 16
// bits, goes through.
INSTANTIATE_TEST_SUITE_P(Modes, DisplayMode,
                         testing::Values(mode_case{"TwentyFourBits",
                                                   {24, 16},
                                                   {},
                                                   platform::pixel_layout::rgb565,
                                                   "take 320x240x24",
                                                   " - Videomode : 320x240x24bpp support.\r\n"},
                                         mode_case{"SixteenBitsOnly",
                                                   {16},
                                                   {},
                                                   platform::pixel_layout::rgb565,
                                                   "take 320x240x16",
                                                   " - Videomode : 320x240x16bpp support.\r\n"},
                                         mode_case{"TwentyFourBitsRefused",
                                                   {24, 16},
                                                   {{"SetDisplayMode", 1, DDERR_GENERIC}},
                                                   platform::pixel_layout::rgb555,
                                                   "take 320x240x16",
                                                   " - Videomode : 320x240x16bpp support.\r\n"}),
                         [](const testing::TestParamInfo<mode_case> &info) {
                           return std::string(info.param.name);
                         });

// The set-up as run_intro makes it, in a child; returns what went wrong.
std::string set_up_display(HWND *window) {
  *window = create_main_window(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
  // Each step needs the one before it, so the first failure ends the set-up and its text becomes
  // the child's report.
  if (!*window)
    return "no window\n";
  // Starts as an empty string rather than null, so that joining it to the message below is valid
  // even if a failing call leaves it untouched.
  const char *context = "";
  if (HRESULT result = open_display(*window, &context); result != DD_OK)
    return std::string("open_display: ") + context;
  if (HRESULT result = create_surface_set(&context); result != DD_OK)
    return std::string("create_surface_set: ") + context;
  return "";
}

// An offered depth and 16-bit layout, with the colour key and the 24-bit flag the set-up must
// derive from them.
struct key_case {
  const char *name;
  std::vector<int> offered_depths;
  platform::pixel_layout layout16;
  DWORD color_key;
  int mode24;
};

// Parameters print as their case name.
void PrintTo(const key_case &c, std::ostream *out) { *out << c.name; }

class ColorKey : public testing::TestWithParam<key_case> {};

// The globals are set in the child's own memory, so they have to be compared inside the lambda;
// only the returned text reaches the parent.
TEST_P(ColorKey, IsThePrimarysGreenMask) {
  const key_case &c = GetParam();
  test_support::test_host_settings settings;
  settings.offered_depths = c.offered_depths;
  settings.layout16 = c.layout16;
  child_result child = run_in_child(settings, fixture_artwork(), [&](test_support::test_host &) {
    HWND window;
    // The checks below run even when the set-up failed, so the report holds the failed step first
    // and then the state it left.
    std::string problems = set_up_display(&window);
    std::ostringstream out;
    if (g_color_key != c.color_key)
      out << "g_color_key " << std::hex << g_color_key << "\n";
    if (g_mode24 != c.mode24)
      out << "g_mode24 " << g_mode24 << "\n";
    // Both pointers being set is not enough: the back surface must also be a different one from
    // the primary.
    if (!surf_primary || !surf_back || surf_back == surf_primary)
      out << "no flipping chain\n";
    return problems + out.str();
  });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.report, "");
}

// Each key is the green mask of the pixel format. At 24 bits, green is the middle byte: 0xFF << 8
// = 0xFF00. In 565 it has six bits above five blue ones: 0x3F << 5 = 0x07E0. In 555 it has five:
// 0x1F << 5 = 0x03E0. The layout given for the 24-bit case must have no effect.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ColorKey,
    testing::Values(key_case{"TwentyFourBits", {24, 16}, platform::pixel_layout::rgb565, 0xFF00, 1},
                    key_case{"SixteenBits565", {16}, platform::pixel_layout::rgb565, 0x07E0, 0},
                    key_case{"SixteenBits555", {16}, platform::pixel_layout::rgb555, 0x03E0, 0}),
    [](const testing::TestParamInfo<key_case> &info) { return std::string(info.param.name); });

// Uses the default host settings, under which the 24-bit mode is taken.
TEST(ReleaseDisplay, ClearsEveryPointerAndASecondCallDoesNothing) {
  child_result child = run_in_child({}, fixture_artwork(), [](test_support::test_host &host) {
    HWND window;
    std::string problems = set_up_display(&window);
    release_display();
    std::ostringstream out;
    // The array copies the pointers, so it must be filled after the first release to show what
    // that call left behind.
    LPDIRECTDRAWSURFACE surfaces[] = {surf_primary, surf_back,   surf_background, surf_logo,
                                      surf_name,    surf_font_1, surf_font_2,     surf_space_1,
                                      surf_space_2, surf_fps,    surf_label_24,   surf_label_16};
    if (g_ddraw || g_ddraw2)
      out << "a DirectDraw interface is still held\n";
    for (LPDIRECTDRAWSURFACE surface : surfaces)
      if (surface)
        out << "a surface pointer is still set\n";
    // Repeats the release with everything already cleared. A second "give back" in the events
    // would mean that the call did not notice.
    release_display();
    const std::vector<std::string> expected = {"take 320x240x24", "give back"};
    if (host.observations().display_events != expected)
      out << "the display was not taken and given back exactly once\n";
    return problems + out.str();
  });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.report, "");
}

} // namespace
