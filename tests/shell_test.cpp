/*
 * Checks the intro's message pump and the creation of its main window. The pump cases create the
 * window in a child, queue input, call the pump a set number of times and then compare the flags,
 * the messages left over and the fate of the window. The child returns its differences as text,
 * and an empty report is a pass. Two further tests cover the window's size and hidden cursor, and
 * a whole run in which the window cannot be created.
 */
#include "shell/flags.h"
#include "shell/shell.h"
#include "support/fixture_artwork.h"
#include "support/in_child.h"
#include "support/whole_run.h"
#include "user32/input.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Only the message and its wParam vary; lParam is posted as 0.
struct posted {
  UINT message;
  WPARAM wParam;
};

struct pump_case {
  const char *name;
  std::vector<posted> input;
  bool quit_message_first; // PostQuitMessage before the input
  // Each call takes at most one message, and character messages count: two Spaces make two key and
  // two character messages, so emptying the queue takes 4 calls.
  int pumps;
  int quit;
  // The expected g_fps_shown, which is -1 while the meter is hidden and 1 while it is shown, not 0
  // and 1.
  int fps_shown;
  std::vector<UINT> still_waiting; // the queue afterwards, in order
  bool window_destroyed;
};

// Parameters print as their case name.
void PrintTo(const pump_case &c, std::ostream *out) { *out << c.name; }

class Pump : public testing::TestWithParam<pump_case> {};

// The intro's window and pump in a child: what each input does to the flags and the queue.
TEST_P(Pump, HandlesOneMessageAtATime) {
  const pump_case &c = GetParam();
  // Nothing here resets g_quit or g_fps_shown, so the expected values rely on the child starting
  // with their initial ones.
  child_result child = run_in_child({}, fixture_artwork(), [&](test_support::test_host &host) {
    HWND window = create_main_window(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    if (!window)
      return std::string("no window");
    if (c.quit_message_first)
      PostQuitMessage(0);
    // As the hosts deliver it: window-system input, read after anything posted.
    for (const posted &p : c.input)
      platform::post_input_message(p.message, p.wParam, 0);
    for (int i = 0; i < c.pumps; ++i)
      pump_one_message();

    // Differences are gathered instead of stopping at the first, so one report shows everything
    // that went wrong in the case.
    std::ostringstream out;
    if (g_quit != c.quit)
      out << "g_quit " << g_quit << "\n";
    if (g_fps_shown != c.fps_shown)
      out << "g_fps_shown " << g_fps_shown << "\n";
    std::vector<UINT> waiting;
    MSG next = {};
    // PM_REMOVE makes each peek move on to the next message, and nothing is dispatched, so
    // draining has no effects of its own. PeekMessageA also returns nonzero for WM_QUIT, which
    // lets a case expect it in the list. The limit of 20 ends the loop should messages keep
    // coming.
    while (waiting.size() < 20 && PeekMessageA(&next, nullptr, 0, 0, PM_REMOVE))
      waiting.push_back(next.message);
    if (waiting != c.still_waiting) {
      out << "waiting:";
      for (UINT message : waiting)
        out << " " << std::hex << message;
      out << "\n";
    }
    const std::vector<std::string> &events = host.observations().window_events;
    // Destruction must be the last window event; the empty check comes first because back() needs
    // an element.
    bool destroyed = !events.empty() && events.back() == "destroy";
    if (destroyed != c.window_destroyed)
      out << (destroyed ? "the window was destroyed\n" : "the window still exists\n");
    return out.str();
  });
  EXPECT_EQ(child.signal, "") << "a pump that blocks is ended by the alarm";
  EXPECT_EQ(child.report, "");
}

// After the name, each row gives the input, whether a quit message goes first, the number of
// calls, the expected g_quit and g_fps_shown, the messages left and whether the window is gone. In
// OtherInputChangesNothing the eight inputs grow by the characters of 'A' and Return, and 20 calls
// are more than enough to empty the queue.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Pump,
    testing::Values(
        pump_case{"EmptyQueueDoesNotBlock", {}, false, 3, 0, -1, {}, false},
        // A key that makes a character leaves a WM_CHAR, which the next call reads.
        pump_case{"SpaceShowsTheMeter", {{WM_KEYDOWN, VK_SPACE}}, false, 1, 0, 1, {WM_CHAR}, false},
        pump_case{"SpaceTwiceHidesItAgain",
                  {{WM_KEYDOWN, VK_SPACE}, {WM_KEYDOWN, VK_SPACE}},
                  false,
                  4,
                  0,
                  -1,
                  {},
                  false},
        pump_case{"OneMessagePerCall",
                  {{WM_KEYDOWN, VK_SPACE}, {WM_KEYDOWN, VK_ESCAPE}},
                  false,
                  1,
                  0,
                  1,
                  {WM_CHAR, WM_KEYDOWN},
                  false},
        // The close request is posted after g_quit is set and stays queued.
        pump_case{"EscapeEndsTheShow",
                  {{WM_KEYDOWN, VK_ESCAPE}},
                  false,
                  1,
                  1,
                  -1,
                  {WM_CHAR, WM_CLOSE},
                  false},
        pump_case{"LeftClickEndsTheShow",
                  {{WM_LBUTTONDOWN, MK_LBUTTON}},
                  false,
                  1,
                  1,
                  -1,
                  {WM_CLOSE},
                  false},
        pump_case{"OtherInputChangesNothing",
                  {{WM_KEYDOWN, 'A'},
                   {WM_KEYDOWN, VK_RETURN},
                   {WM_KEYDOWN, VK_LEFT},
                   {WM_KEYUP, VK_ESCAPE},
                   {WM_KEYUP, VK_SPACE},
                   {WM_RBUTTONDOWN, MK_RBUTTON},
                   {WM_MBUTTONDOWN, MK_MBUTTON},
                   {WM_LBUTTONUP, 0}},
                  false,
                  20,
                  0,
                  -1,
                  {},
                  false},
        pump_case{"QuitMessageIsSwallowed", {}, true, 1, 0, -1, {}, false},
        pump_case{"QuitMessageThenSpace", {{WM_KEYDOWN, VK_SPACE}}, true, 3, 0, 1, {}, false},
        // A close from outside reaches DefWindowProcA, which destroys the window; its
        // WM_DESTROY posts the quit message.
        pump_case{"CloseFromOutsideDestroysTheWindow",
                  {{WM_CLOSE, 0}},
                  false,
                  1,
                  0,
                  -1,
                  {WM_QUIT},
                  true}),
    [](const testing::TestParamInfo<pump_case> &info) { return std::string(info.param.name); });

TEST(MainWindow, CoversTheDesktopWithTheCursorHidden) {
  test_support::test_host_settings settings;
  settings.desktop_width = 1920;
  settings.desktop_height = 1080;
  child_result child = run_in_child(settings, fixture_artwork(), [](test_support::test_host &host) {
    HWND window = create_main_window(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    std::ostringstream out;
    if (!window)
      out << "no window\n";
    const test_support::test_host_observations &seen = host.observations();
    // The whole list is compared, so a second window or any further event fails as well as a wrong
    // size.
    if (seen.window_events != std::vector<std::string>{"create 1920x1080"})
      out << "window events: " << seen.window_events.size() << "\n";
    // A single false means one change, to hidden; hiding twice or showing it again would differ.
    if (seen.cursor_changes != std::vector<bool>{false})
      out << "the cursor was not hidden once\n";
    return out.str();
  });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.report, "");
}

TEST(MainWindow, WithoutAWindowTheRunEndsQuietlyAndSaysSo) {
  test_support::test_host_settings settings;
  // The fault makes the first CreateWindowExA call fail.
  settings.faults = {{"CreateWindowExA", 1, 1}};
  whole_run_options options;
  options.embedded_resources = false;
  options.resources = fixture_artwork();
  whole_run_result run = run_whole_intro(settings, options);
  // The result is already held in `run`, so the directory can go before the checks.
  remove_tree(run.directory);
  EXPECT_EQ(run.signal, "");
  EXPECT_EQ(run.exit_code, 1);
  // With the exit code at 1, these empty lists show that the run ended without a message box and
  // without touching the display or the cursor.
  EXPECT_TRUE(run.observed.message_boxes.empty());
  EXPECT_TRUE(run.observed.display_events.empty());
  EXPECT_TRUE(run.observed.cursor_changes.empty());
  EXPECT_FALSE(run.log_written);
}

} // namespace
