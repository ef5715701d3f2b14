// The browser host's parts that need no browser: its settings, its pacing arithmetic, its sound
// queue, and how the page's key and mouse events become window messages.
#include "host/vertical_blanks.h"
#include "host/web/web_input.h"
#include "host/web/web_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using platform::input_message;

platform::web_host_settings read(const std::map<std::string, std::string> &environment,
                                 std::string &complaints) {
  return platform::read_web_host_settings(
      [&](const char *name) -> const char * {
        auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
      },
      complaints);
}

TEST(WebHostSettings, ReadsTheDisplaySettingsTheScalingTheVirtualClockAndTheHolds) {
  std::string complaints;
  platform::web_host_settings settings = read({{"BREVANTIC_REFRESH", "50"},
                                               {"BREVANTIC_DEPTHS", "16"},
                                               {"BREVANTIC_SCALING", "sharp"},
                                               {"BREVANTIC_VIRTUAL_CLOCK", "1"},
                                               {"BREVANTIC_HOLD_AT", "3,120,4000"}},
                                              complaints);
  EXPECT_EQ(complaints, "");
  EXPECT_EQ(settings.refresh_hz, 50);
  EXPECT_EQ(settings.offered_depths, (std::vector<int>{16}));
  EXPECT_EQ(settings.scaling, platform::scaling_mode::sharp);
  EXPECT_TRUE(settings.virtual_clock);
  EXPECT_EQ(settings.hold_at_flips, (std::vector<int>{3, 120, 4000}));
}

// The desktop's window and frame statistics mean nothing in a page: not even a bad value is
// looked at.
TEST(WebHostSettings, LeavesTheDesktopsOwnSettingsAlone) {
  std::string complaints;
  read({{"BREVANTIC_WINDOWED", "yes"}, {"BREVANTIC_FRAME_STATS", ""}}, complaints);
  EXPECT_EQ(complaints, "");
}

TEST(WebHostSettings, InvalidValuesKeepTheDefaultsAndAreNamed) {
  const char *cases[][2] = {{"BREVANTIC_VIRTUAL_CLOCK", "yes"},   {"BREVANTIC_HOLD_AT", "3,,4"},
                            {"BREVANTIC_HOLD_AT", "-1"},          {"BREVANTIC_HOLD_AT", ""},
                            {"BREVANTIC_HOLD_AT", "12345678901"}, {"BREVANTIC_REFRESH", "0"},
                            {"BREVANTIC_SCALING", "Sharp"}};
  for (const auto &c : cases) {
    std::string complaints;
    platform::web_host_settings settings = read({{c[0], c[1]}}, complaints);
    EXPECT_FALSE(settings.virtual_clock) << c[0] << "=" << c[1];
    EXPECT_TRUE(settings.hold_at_flips.empty()) << c[0] << "=" << c[1];
    EXPECT_EQ(settings.refresh_hz, 60) << c[0] << "=" << c[1];
    EXPECT_EQ(settings.scaling, platform::scaling_mode::whole) << c[0] << "=" << c[1];
    EXPECT_NE(complaints.find(std::string(c[0]) + "=\"" + c[1] + "\""), std::string::npos)
        << complaints;
  }
}

TEST(WebHostPacing, BlanksLieOnASteadyTimeline) {
  struct blank_case {
    double at_ms;
    int hz;
    std::int64_t index;
  } cases[] = {
      {1000.0, 60, 0},   // before or at the origin: blank 0
      {1000.001, 60, 1}, // just after it: the next
      {1016.0, 60, 1},   // blank 1 lies at 1016.67
      {1016.6666, 60, 1},
      {1016.67, 60, 2}, // just past blank 1
      {2000.0, 60, 60}, // a whole second: exactly blank 60
      {2000.0, 144, 144},
      {1025.0, 50, 2},                           // at 20 ms steps: 1020, 1040
      {1000.0 + 86400000.0 * 30, 60, 155520000}, // a month on, still exact
  };
  const platform::blank_timeline blanks = platform::refresh_timeline(60);
  for (const blank_case &c : cases)
    EXPECT_EQ(platform::refresh_timeline(c.hz).first_blank_from(
                  platform::nanoseconds_since(1000.0, c.at_ms)),
              c.index)
        << c.at_ms << " ms at " << c.hz << " Hz";
  EXPECT_EQ(blanks.time_of(60), 1'000'000'000);
  EXPECT_EQ(platform::nanoseconds_since(1000.0, 1060.0), 60'000'000);
  EXPECT_EQ(platform::nanoseconds_since(1000.0, 999.0), 0);
}

TEST(WebHostSound, TopsTheQueueUpInWholeBlocks) {
  struct queue_case {
    int queued;
    int frames;
  } cases[] = {{0, 8192}, {8192, 0}, {9000, 0}, {8191, 1024}, {7000, 2048}, {-5, 8192}};
  for (const queue_case &c : cases)
    EXPECT_EQ(platform::audio_frames_to_mix(c.queued, 8192, 1024), c.frames) << c.queued;
}

TEST(WebInput, KeysBecomeTheSameMessagesAsOnTheDesktop) {
  struct key_case {
    const char *what;
    const char *code;
    char character;
    bool released, repeat, alt, ctrl;
    UINT message;
    WPARAM virtual_key;
    DWORD lparam;
  } cases[] = {
      {"Escape", "Escape", 0, false, false, false, false, WM_KEYDOWN, VK_ESCAPE, 0x00010001},
      {"Escape released", "Escape", 0, true, false, false, false, WM_KEYUP, VK_ESCAPE, 0xC0010001},
      {"Space", "Space", ' ', false, false, false, false, WM_KEYDOWN, VK_SPACE, 0x00390001},
      {"Space repeated", "Space", ' ', false, true, false, false, WM_KEYDOWN, VK_SPACE, 0x40390001},
      {"a", "KeyA", 'a', false, false, false, false, WM_KEYDOWN, 'A', 0x001E0001},
      {"the key that types q on AZERTY", "KeyA", 'q', false, false, false, false, WM_KEYDOWN, 'Q',
       0x001E0001},
      {"shifted digit", "Digit1", '!', false, false, false, false, WM_KEYDOWN, '1', 0x00020001},
      {"Alt+x", "KeyX", 'x', false, false, true, false, WM_SYSKEYDOWN, 'X', 0x202D0001},
      {"F10", "F10", 0, false, false, false, false, WM_SYSKEYDOWN, VK_F10, 0x00440001},
      {"right arrow (extended)", "ArrowRight", 0, false, false, false, false, WM_KEYDOWN, VK_RIGHT,
       0x014D0001},
      {"numpad Enter (extended)", "NumpadEnter", 0, false, false, false, false, WM_KEYDOWN,
       VK_RETURN, 0x011C0001},
  };
  for (const key_case &c : cases) {
    input_message message =
        platform::web_key_message(c.code, c.character, c.released, c.repeat, c.alt, c.ctrl);
    EXPECT_EQ(message.message, c.message) << c.what;
    EXPECT_EQ(message.wParam, c.virtual_key) << c.what;
    EXPECT_EQ(DWORD(message.lParam), c.lparam) << c.what;
  }
}

TEST(WebInput, KeysWithoutAWindowsCodePostNothing) {
  for (const char *code : {"", "Fn", "AudioVolumeUp", "Lang1"})
    EXPECT_EQ(platform::web_key_message(code, 0, false, false, false, false).message, WM_NULL)
        << code;
  EXPECT_EQ(platform::web_key_message(nullptr, 0, false, false, false, false).message, WM_NULL);
}

// The page's script writes an input record field by field under the names it lists; the C++
// side reads the same record as page_event. The two lists must agree name for name, 4 bytes each,
// and the kinds value for value.
TEST(WebInput, ThePagesInputRecordHasTheFieldsOfPageEvent) {
  std::ifstream script(std::string(BREVANTIC_SOURCE_DIR) + "/src/platform/host/web/web_host.js");
  const std::string text((std::istreambuf_iterator<char>(script)), {});
  std::smatch list;
  ASSERT_TRUE(std::regex_search(text, list, std::regex(R"(pageEventFields = \[([^\]]*)\])")));
  std::vector<std::string> script_names;
  const std::string items = list[1];
  const std::regex quoted("'([a-z]+)'");
  for (std::sregex_iterator it(items.begin(), items.end(), quoted), end; it != end; ++it)
    script_names.push_back((*it)[1]);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(platform::page_event_fields); ++i) {
    names.push_back(platform::page_event_fields[i].name);
    EXPECT_EQ(platform::page_event_fields[i].offset, 4 * i) << names.back();
  }
  EXPECT_EQ(script_names, names);
  EXPECT_EQ(sizeof(platform::page_event), 4 * names.size());
  std::smatch kinds;
  ASSERT_TRUE(std::regex_search(text, kinds,
                                std::regex(R"(pageEventKind = \{ key: (\d+), button: (\d+) \})")));
  EXPECT_EQ(std::stoi(kinds[1]), int(platform::page_event_key));
  EXPECT_EQ(std::stoi(kinds[2]), int(platform::page_event_button));
}

TEST(WebInput, PageEventsBecomeMessagesAndTrackTheButtonsHeld) {
  WPARAM held = 0;
  platform::page_event space{platform::page_event_key, 1, 0, 0, 0, ' ', 0, 0, 0};
  input_message message = platform::web_event_message(space, "Space", held);
  EXPECT_EQ(message.message, UINT(WM_KEYDOWN));
  EXPECT_EQ(message.wParam, WPARAM(VK_SPACE));
  platform::page_event left{platform::page_event_button, 1, 0, 0, 0, 0, 0, 10, 20};
  message = platform::web_event_message(left, "", held);
  EXPECT_EQ(message.message, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(held, WPARAM(MK_LBUTTON));
  EXPECT_EQ(message.lParam, LPARAM(20 << 16 | 10));
  left.pressed = 0;
  EXPECT_EQ(platform::web_event_message(left, "", held).message, UINT(WM_LBUTTONUP));
  EXPECT_EQ(held, WPARAM(0));
  platform::page_event unknown{7, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(platform::web_event_message(unknown, "Space", held).message, UINT(WM_NULL));
}

TEST(WebInput, ButtonsBecomeMouseMessagesAtTheirPosition) {
  struct button_case {
    int dom_button;
    bool pressed;
    UINT message;
    WPARAM flag;
  } cases[] = {{0, true, WM_LBUTTONDOWN, MK_LBUTTON}, {0, false, WM_LBUTTONUP, MK_LBUTTON},
               {1, true, WM_MBUTTONDOWN, MK_MBUTTON}, {2, true, WM_RBUTTONDOWN, MK_RBUTTON},
               {2, false, WM_RBUTTONUP, MK_RBUTTON},  {3, true, WM_NULL, 0}};
  for (const button_case &c : cases) {
    EXPECT_EQ(platform::web_button_flag(c.dom_button), c.flag) << c.dom_button;
    WPARAM held = c.pressed ? c.flag : 0;
    input_message message = platform::web_button_message(c.dom_button, c.pressed, held, 640, 17);
    EXPECT_EQ(message.message, c.message) << c.dom_button;
    if (c.message != WM_NULL) {
      EXPECT_EQ(message.wParam, held);
      EXPECT_EQ(DWORD(message.lParam), 0x00110280u);
    }
  }
}

} // namespace
