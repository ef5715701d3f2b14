// The show's arithmetic, operation by operation: the frame-rate windows, the pacing wait on the
// 32-bit clock, the roaming bounce, the wave table and its phases, the segments and their chain.
#include "display/artwork.h"
#include "display/display.h"
#include "display/surfaces.h"
#include "scrollers/scroll_text.h"
#include "scrollers/sine_wave.h"
#include "shell/shell.h"
#include "show/pacing.h"
#include "show/roaming.h"
#include "support/in_child.h"
#include "support/show_model.h"
#include "support/test_display.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// The clock stands still at `now` unless `per_read` moves it.
test_support::test_host_settings clock_at(std::uint32_t now, std::uint32_t per_read = 0) {
  test_support::test_host_settings settings;
  settings.clock_start = now;
  settings.microseconds_per_clock_read = per_read;
  return settings;
}

struct window_case {
  const char *name;
  std::uint32_t now;
  std::uint32_t window_start;
  int frames_before;
  int rate_after;                // -1: the window stays open and the rate is unchanged
  std::uint32_t ms_per_read = 0; // how far each reading moves the clock
};

void PrintTo(const window_case &c, std::ostream *out) { *out << c.name; }

class CountFrame : public testing::TestWithParam<window_case> {};

TEST_P(CountFrame, ClosesAWindowOnlyAfterMoreThanASecond) {
  const window_case &c = GetParam();
  child_result child =
      run_in_child(clock_at(c.now, c.ms_per_read * 1000), {}, [&](test_support::test_host &) {
        fps_rate = -1;
        fps_frames = c.frames_before;
        fps_window_start = c.window_start;
        count_frame();
        std::ostringstream out;
        const bool closes = c.rate_after >= 0;
        if (fps_rate != c.rate_after)
          out << "rate " << fps_rate << "\n";
        if (fps_frames != (closes ? 0 : c.frames_before + 1))
          out << "frames " << fps_frames << "\n";
        // The rate is of the first reading; the new window starts at the second.
        if (fps_window_start != (closes ? c.now + 2 * c.ms_per_read : c.window_start))
          out << "window start " << fps_window_start << "\n";
        return out.str();
      });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.report, "");
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CountFrame,
    testing::Values(window_case{"ExactlyASecondStaysOpen", 5000, 4000, 60, -1},
                    window_case{"SixtyOneFramesIn1016Ms", 5000, 5000 - 1016, 60, 60},
                    window_case{"OneFrameOf1500Ms", 5000, 3500, 0, 0},
                    window_case{"AcrossTheClocksWrap", 100, 100u - 1016u, 60, 60},
                    window_case{"JustOpened", 5000, 5000, 0, -1},
                    // 3,000,000 x 1000 does not fit 32 bits; the rate still comes out right.
                    window_case{"ProductBeyond32Bits", 5000, 5000 - 1001, 2999999, 2997002},
                    // 61 frames in 1017 ms by the first reading; the window after it starts at
                    // the second, 1 ms later.
                    window_case{"ClockMovesBetweenTheReadings", 5000, 5000 - 1016, 60, 59, 1}),
    [](const testing::TestParamInfo<window_case> &info) { return std::string(info.param.name); });

struct wait_case {
  const char *name;
  std::uint32_t start;
  int wait;
  std::uint32_t next_reading; // the first reading after the wait, at 1 ms per reading
};

void PrintTo(const wait_case &c, std::ostream *out) { *out << c.name; }

class PaceStep : public testing::TestWithParam<wait_case> {};

// At 1 ms per reading: the wait reads the deadline's base, then until a reading reaches it.
TEST_P(PaceStep, WaitsOnTheSigned32BitClock) {
  const wait_case &c = GetParam();
  child_result child = run_in_child(clock_at(c.start, 1000), {}, [&](test_support::test_host &) {
    fps_wait = c.wait;
    pace_step();
    DWORD next = timeGetTime();
    return next == c.next_reading ? std::string() : "next reading " + std::to_string(next);
  });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.report, "");
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, PaceStep,
    testing::Values(wait_case{"NoWait", 1000, 0, 1003}, wait_case{"TwoMilliseconds", 1000, 2, 1004},
                    wait_case{"TenMilliseconds", 1000, 10, 1012},
                    // The deadline wraps to 4; readings of -1 and 0..3 as signed are below it.
                    wait_case{"AcrossThe32BitWrap", 0xFFFFFFFEu, 5, 5},
                    // The deadline lies past 2^31 and reads as negative: the wait ends at once.
                    wait_case{"AtThe2To31Crossing", 0x7FFFFFFDu, 5, 0x80000000u},
                    // Past the crossing both are negative and the wait is whole again.
                    wait_case{"AfterThe2To31Crossing", 0x80000001u, 5, 0x80000008u}),
    [](const testing::TestParamInfo<wait_case> &info) { return std::string(info.param.name); });

TEST(BounceStep, ReflectsAtBothLimitsOnBothAxes) {
  struct bounce_case {
    int position, velocity, limit;
    int position_after, velocity_after;
  };
  const bounce_case cases[] = {
      {315, 3, 320, 318, 3}, {318, 3, 320, 318, -3}, {318, -3, 320, 315, -3},
      {3, -3, 320, 0, -3},   {0, -3, 320, 0, 3},     {0, 3, 320, 3, 3},
      {238, 2, 240, 240, 2}, {240, 2, 240, 240, -2}, {240, -2, 240, 238, -2},
      {2, -2, 240, 0, -2},   {0, -2, 240, 0, 2},     {0, 2, 240, 2, 2},
  };
  for (const bounce_case &c : cases) {
    int position = c.position, velocity = c.velocity;
    EXPECT_EQ(bounce_step(position, velocity, c.limit), c.position_after)
        << c.position << " " << c.velocity;
    EXPECT_EQ(position, c.position_after);
    EXPECT_EQ(velocity, c.velocity_after);
  }
}

TEST(BounceStep, CyclesIn214FramesAcrossAnd242Down) {
  struct axis {
    int velocity, limit, cycle, largest;
  };
  for (axis a : {axis{3, 320, 214, 318}, axis{2, 240, 242, 240}}) {
    int position = 0, velocity = a.velocity, largest = 0;
    for (int frame = 1; frame <= a.cycle; ++frame) {
      bounce_step(position, velocity, a.limit);
      largest = std::max(largest, position);
      ASSERT_FALSE(frame < a.cycle && position == 0 && velocity == a.velocity) << frame;
    }
    EXPECT_EQ(position, 0);
    EXPECT_EQ(velocity, a.velocity);
    EXPECT_EQ(largest, a.largest);
  }
}

TEST(WaveTable, HoldsTheRoundedSineOfItsRule) {
  const std::pair<int, int> checkpoints[] = {{0, 50},   {1, 51},   {2, 52},   {3, 54},   {4, 55},
                                             {5, 56},   {32, 85},  {59, 100}, {69, 100}, {128, 50},
                                             {160, 15}, {187, 0},  {197, 0},  {255, 49}, {320, 90},
                                             {448, 10}, {576, 80}, {704, 20}, {1023, 49}};
  for (auto [k, value] : checkpoints)
    EXPECT_EQ(g_wave_table[k], value) << "entry " << k;
  int lowest = 100, highest = 0;
  for (int k = 0; k < 1024; ++k) {
    EXPECT_EQ(g_wave_table[k], test_support::wave_entry(k)) << "entry " << k;
    lowest = std::min(lowest, g_wave_table[k]);
    highest = std::max(highest, g_wave_table[k]);
    // Segments 1 and 3 share their amplitude.
    if (k >= 256 && k < 512) {
      EXPECT_EQ(g_wave_table[k], g_wave_table[k + 512]) << "entry " << k;
    }
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 100);
}

TEST(WavePhases, MoveBackByOneAndTwoAndWrap) {
  struct phase_case {
    int phase_1, phase_2, phase_1_after, phase_2_after;
  };
  const phase_case cases[] = {{0, 384, 1023, 382}, {0, 1, 1023, 1023}, {5, 0, 4, 1022}};
  const int saved_1 = g_wave_phase_1, saved_2 = g_wave_phase_2;
  for (const phase_case &c : cases) {
    g_wave_phase_1 = c.phase_1;
    g_wave_phase_2 = c.phase_2;
    advance_wave_phases();
    EXPECT_EQ(g_wave_phase_1, c.phase_1_after);
    EXPECT_EQ(g_wave_phase_2, c.phase_2_after);
  }
  g_wave_phase_1 = saved_1;
  g_wave_phase_2 = saved_2;
}

TEST(ScrollSegments, KeepTheirForm) {
  struct segment_case {
    const char *text;
    std::size_t length;
    std::size_t closing_spaces;
    const char *marker;
  };
  const segment_case cases[] = {{g_segment_1_1, 2044, 1, "x2"},
                                {g_segment_1_2, 737, 172, "x1"},
                                {g_segment_2_1, 2033, 1, "x2"},
                                {g_segment_2_2, 1156, 71, "x1"}};
  for (const segment_case &c : cases) {
    const std::string text = c.text;
    ASSERT_EQ(text.size(), c.length + 2);
    EXPECT_EQ(text.substr(c.length), c.marker);
    const std::string body = text.substr(0, c.length);
    EXPECT_EQ(body.find_first_not_of(' ', body.size() - c.closing_spaces), std::string::npos);
    EXPECT_NE(body[body.size() - c.closing_spaces - 1], ' ');
    for (char character : body)
      ASSERT_TRUE(character >= 32 && character <= 90) << int(character);
    // Real words: a text of mostly letters, with the decorations between them.
    EXPECT_NE(body.find("$$$"), std::string::npos);
    EXPECT_NE(body.find("%%%"), std::string::npos);
  }
}

// The intro's window, display, surfaces and artwork, as its stages 1..4 make them.
std::string set_up_intro() {
  HWND window = create_main_window(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
  const char *context = "";
  if (!window || open_display(window, &context) != DD_OK || create_surface_set(&context) != DD_OK ||
      !load_artwork(&context))
    return std::string("set-up failed: ") + context;
  return "";
}

// Whether the entry cell of `space` holds the glyph of `code` from `font`.
bool entry_cell_holds(IDirectDrawSurface *space, IDirectDrawSurface *font, char code) {
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 12; ++x)
      if (read_pixel(space, 320 + x, y) != read_pixel(font, (code - 32) * 12 + x, y))
        return false;
  return true;
}

// Steps of glyph feeds and text advances, without frames: which text each scroller reads when.
TEST(ScrollChain, LeadInThenSegmentsInTurnAtTheirSpeeds) {
  child_result child = run_in_child({}, {}, [](test_support::test_host &) {
    std::string failed = set_up_intro();
    std::ostringstream out;
    out << failed;
    // The step at which each scroller starts reading each segment from its first character.
    auto starts = [](const char *buffer, int position, const char *segment) {
      return position == 0 && std::strcmp(buffer, segment) == 0;
    };
    const int first_2_1 = 127, cycle_1 = 2781, cycle_2 = 6378;
    // The glyph each scroller draws at a step, read off the segments' texts: scroller 1 takes
    // one character a step, 2044 of segment 1_1 then 737 of 1_2; scroller 2 a character every
    // second step, 63 spaces of lead-in, then 2033 of 2_1 and 1156 of 2_2.
    auto glyph_1 = [&](int step) {
      const int k = (step - 1) % cycle_1;
      return k < 2044 ? g_segment_1_1[k] : g_segment_1_2[k - 2044];
    };
    auto glyph_2 = [&](int step) {
      const int k = (step - first_2_1) / 2 % (cycle_2 / 2);
      return step < first_2_1 ? ' ' : k < 2033 ? g_segment_2_1[k] : g_segment_2_2[k - 2033];
    };
    for (int step = 1; step <= first_2_1 + cycle_2 && failed.empty(); ++step) {
      feed_glyphs();
      const bool scroller_2_fed = step % 2 == 1;
      const bool start_1_1 = (step - 1) % cycle_1 == 0;
      const bool start_1_2 = (step - 1) % cycle_1 == 2044;
      const bool start_2_1 = step >= first_2_1 && (step - first_2_1) % cycle_2 == 0;
      const bool start_2_2 = step >= first_2_1 && (step - first_2_1) % cycle_2 == 2 * 2033;
      if (starts(g_scroll_buf_1, g_text_pos_1, g_segment_1_1) != start_1_1 ||
          starts(g_scroll_buf_1, g_text_pos_1, g_segment_1_2) != start_1_2)
        out << "scroller 1 at step " << step << "\n";
      if (scroller_2_fed && (starts(g_scroll_buf_2, g_text_pos_2, g_segment_2_1) != start_2_1 ||
                             starts(g_scroll_buf_2, g_text_pos_2, g_segment_2_2) != start_2_2))
        out << "scroller 2 at step " << step << "\n";
      // What was drawn is the text's next character, never a marker.
      if (!entry_cell_holds(surf_space_1, surf_font_1, glyph_1(step)))
        out << "glyph 1 at step " << step << "\n";
      if (scroller_2_fed && !entry_cell_holds(surf_space_2, surf_font_2, glyph_2(step)))
        out << "glyph 2 at step " << step << "\n";
      advance_text_positions();
      if (out.tellp() > 400)
        break;
    }
    return out.str();
  });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.report, "");
}

TEST(ScrollChain, AMarkerOfAnotherDigitStartsTheBufferAgain) {
  child_result child = run_in_child({}, {}, [](test_support::test_host &) {
    std::string failed = set_up_intro();
    std::strcpy(g_scroll_buf_1, "AB%x3");
    g_text_pos_1 = 3;
    feed_glyphs();
    if (g_text_pos_1 != 0 || std::strcmp(g_scroll_buf_1, "AB%x3") != 0)
      failed += "position " + std::to_string(g_text_pos_1) + ", text " + g_scroll_buf_1;
    if (!entry_cell_holds(surf_space_1, surf_font_1, 'A'))
      failed += " the first character was not drawn";
    return failed;
  });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.report, "");
}

} // namespace
