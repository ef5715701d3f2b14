// The show as whole runs on the test host play it: its frames compared with what the artwork and
// the arithmetic give, its pacing, its input, its faults and what its run log says.
#include "scrollers/scroll_text.h"
#include "support/run_timeline.h"
#include "support/show_model.h"
#include "support/whole_run.h"

#include <ddraw.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace {

using platform::pixel_layout;
using platform::scripted_input;
using test_support::display_picture;
using test_support::figures_60_hz;
using test_support::show_model;

const test_support::show_artwork &artwork_in(pixel_layout layout) {
  static std::map<pixel_layout, test_support::show_artwork> loaded;
  auto found = loaded.find(layout);
  if (found == loaded.end())
    found = loaded.emplace(layout, test_support::load_show_artwork(layout)).first;
  return found->second;
}

show_model model_for(pixel_layout layout) {
  return show_model(artwork_in(layout), layout == pixel_layout::rgb888, g_segment_1_1,
                    g_segment_1_2, g_segment_2_1, g_segment_2_2);
}

std::string log_of(bool mode24, int rate, int wait) {
  return std::string("### Brevantic Intro Logfile ###\r\n\r\n - Videomode : 320x240x") +
         (mode24 ? "24" : "16") + "bpp support.\r\n - Soundmode : Sound is off.\r\n" +
         " - FPS (frames per second) : " + std::to_string(rate) + "\r\n" +
         " - FPSW (frames per second wait) : " + std::to_string(wait) + "\r\n\r\n" +
         "### End of Logfile ###";
}

const test_support::observed_frame *frame_at(const whole_run_result &run, int flip) {
  for (const test_support::observed_frame &frame : run.observed.frames)
    if (frame.flip == flip)
      return &frame;
  return nullptr;
}

// Where the frames of a run fall: the opening's flips, the calibration's, then six per step.
struct flip_plan {
  int opening = 0;
  int calibration = 0;
  int calibration_frame(int frame) const { return opening + frame; }
  int show_frame(int step, int frame) const {
    return opening + calibration + 6 * (step - 1) + frame;
  }
};

struct depth_case {
  const char *name;
  std::vector<int> depths;
  pixel_layout layout;
  // The rate the log names: that of the show's last measuring window, 61 frames over 1014 to
  // 1019 ms by where the steps' waits fall. The virtual clock puts every window at the same
  // readings on every run; the openings differ by 19 flips, and so do the windows.
  int logged_rate;
};

void PrintTo(const depth_case &c, std::ostream *out) { *out << c.name; }

class ShowFrames : public testing::TestWithParam<depth_case> {};

// 160 steps: the calibration, the first steps with scroller 1 alone, and steps in which both
// scrollers carry text, every captured frame compared whole with the model.
TEST_P(ShowFrames, FollowTheArtworkAndTheArithmetic) {
  const depth_case &c = GetParam();
  const bool mode24 = c.layout == pixel_layout::rgb888;
  test_support::test_host_settings settings;
  settings.offered_depths = c.depths;
  settings.layout16 = c.layout == pixel_layout::rgb888 ? pixel_layout::rgb565 : c.layout;
  flip_plan flips{test_support::opening_flip_count(mode24), figures_60_hz.frames};
  const int steps = 160;

  const std::vector<std::pair<int, int>> show_frames = {{1, 1},   {1, 2},   {1, 6},  {2, 1},
                                                        {150, 3}, {160, 1}, {160, 6}};
  settings.capture_flips = {flips.calibration_frame(1), flips.calibration_frame(2),
                            flips.calibration_frame(flips.calibration)};
  for (auto [step, frame] : show_frames)
    settings.capture_flips.push_back(flips.show_frame(step, frame));
  whole_run_options options;
  options.end_show_at_step = steps;
  whole_run_result run = run_whole_intro(settings, options);
  remove_tree(run.directory);
  ASSERT_EQ(run.signal, "");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.observed.flips, flips.show_frame(steps, 6));
  EXPECT_EQ(run.observed.peeks, steps);
  // The wait is the calibration's.
  EXPECT_EQ(run.log_bytes, log_of(mode24, c.logged_rate, figures_60_hz.wait));

  show_model model = model_for(c.layout);
  auto compare = [&](const display_picture &want, int flip, const char *what) {
    const test_support::observed_frame *frame = frame_at(run, flip);
    ASSERT_TRUE(frame && !frame->pixels.empty()) << what << " at flip " << flip;
    EXPECT_EQ(test_support::first_difference(
                  test_support::captured_picture(frame->pixels, c.layout), want),
              "")
        << what << " at flip " << flip;
  };
  int crossings = 0;
  for (int frame = 1; frame <= flips.calibration; ++frame) {
    display_picture want = model.calibration_frame();
    if (frame == 1) {
      // The window has moved to (3, 2) before the first copy; the bands are still empty.
      ASSERT_EQ(model.roam_x, 3);
      ASSERT_EQ(model.roam_y, 2);
      const display_picture &background = artwork_in(c.layout).background;
      for (int y : {115, 200})
        for (int x = 0; x < 320; ++x)
          ASSERT_EQ(want.at(x, y), background.at(3 + x, 2 + y)) << x << ", " << y;
    }
    if (frame == 1 || frame == 2 || frame == flips.calibration)
      compare(want, flips.calibration_frame(frame), "calibration frame");
  }
  for (int step = 1; step <= steps; ++step) {
    model.begin_step();
    for (int frame = 1; frame <= 6; ++frame) {
      display_picture want = model.show_frame(false, 0);
      for (auto [s, f] : show_frames)
        if (s == step && f == frame) {
          compare(want, flips.show_frame(step, frame), "show frame");
          if (step > 140)
            crossings += model.ink_crossings;
        }
    }
    model.end_step();
  }
  // The compared frames show both texts, crossing each other.
  EXPECT_NE(model.text_2.rfind(g_segment_2_1, 0), std::string::npos);
  EXPECT_GT(crossings, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, ShowFrames,
    testing::Values(depth_case{"TwentyFourBits", {24, 16}, pixel_layout::rgb888, 59},
                    depth_case{"SixteenBits565", {16}, pixel_layout::rgb565, 60},
                    depth_case{"SixteenBits555", {16}, pixel_layout::rgb555, 60}),
    [](const testing::TestParamInfo<depth_case> &info) { return std::string(info.param.name); });

struct meter_case {
  const char *name;
  std::vector<int> depths;
  test_support::calibration_figures figures;
  std::vector<int> space_at_steps; // each Space's character message takes the step after it
  int steps;                       // the Escape ends this step
  // The rate the meter shows from a show frame on (counted from the first, 1-based): the
  // calibration's, and where a new measuring window closes during the run, the new rate.
  std::vector<std::pair<int, int>> rates;
  int compared_from_step = 1;   // earlier steps are not captured
  bool ink_under_meter = false; // a compared frame has scroller ink where the meter lies
};

void PrintTo(const meter_case &c, std::ostream *out) { *out << c.name; }

class FpsMeter : public testing::TestWithParam<meter_case> {};

// Space at a step's pump toggles the meter from the next step on; every frame of the run's
// steps is compared with the model, which draws the meter with its own digits.
TEST_P(FpsMeter, ShowsTheRateAndTheModeWhileToggledOn) {
  const meter_case &c = GetParam();
  const bool mode24 = c.depths.front() == 24;
  const pixel_layout layout = mode24 ? pixel_layout::rgb888 : pixel_layout::rgb565;
  test_support::test_host_settings settings;
  settings.offered_depths = c.depths;
  settings.microseconds_per_vblank = c.figures.microseconds_per_vblank;
  flip_plan flips{test_support::opening_flip_count(mode24), c.figures.frames};
  for (int step : c.space_at_steps)
    settings.input.push_back({scripted_input::at_peek, step, WM_KEYDOWN, VK_SPACE, 0});
  for (int step = c.compared_from_step; step <= c.steps; ++step)
    for (int frame = 1; frame <= 6; ++frame)
      settings.capture_flips.push_back(flips.show_frame(step, frame));
  whole_run_options options;
  options.end_show_at_step = c.steps;
  whole_run_result run = run_whole_intro(settings, options);
  remove_tree(run.directory);
  ASSERT_EQ(run.signal, "");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  ASSERT_EQ(run.observed.flips, flips.show_frame(c.steps, 6));

  show_model model = model_for(layout);
  for (int frame = 1; frame <= flips.calibration; ++frame)
    model.calibration_frame();
  bool meter = false;
  int rate = c.figures.rate;
  bool ink_under_meter = false;
  for (int step = 1; step <= c.steps; ++step) {
    model.begin_step();
    for (int frame = 1; frame <= 6; ++frame) {
      for (auto [from, shown] : c.rates)
        rate = from == 6 * (step - 1) + frame ? shown : rate;
      display_picture want = model.show_frame(meter, rate);
      if (step < c.compared_from_step)
        continue;
      ink_under_meter = ink_under_meter || (meter && model.ink_under_meter > 0);
      const test_support::observed_frame *got = frame_at(run, flips.show_frame(step, frame));
      ASSERT_TRUE(got);
      EXPECT_EQ(
          test_support::first_difference(test_support::captured_picture(got->pixels, layout), want),
          "")
          << "step " << step << ", frame " << frame << ", meter " << meter << ", rate " << rate;
    }
    model.end_step();
    for (int space : c.space_at_steps)
      meter = space == step ? !meter : meter;
  }
  EXPECT_EQ(ink_under_meter, c.ink_under_meter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FpsMeter,
    testing::Values(
        meter_case{"TwentyFourBits", {24, 16}, test_support::figures_60_hz, {1}, 3, {}},
        meter_case{"SixteenBits", {16}, test_support::figures_60_hz, {1}, 3, {}},
        meter_case{"SecondSpaceHidesIt", {24}, test_support::figures_60_hz, {1, 3}, 5, {}},
        // At 7 Hz windows close during the run: frame 8 reads 30000 ms, 1143 ms after the
        // calibration closed its window (8 frames: 6), frame 16 reads 31142 ms (8 frames: 7).
        meter_case{"LeadingZerosAndNewWindows",
                   {24},
                   test_support::figures_7_hz,
                   {1},
                   3,
                   {{8, 6}, {16, 7}}},
        meter_case{
            "ThousandShowsItsLastThreeDigits", {24}, test_support::figures_1000_hz, {1}, 3, {}},
        meter_case{"HundredsDigit", {16}, test_support::figures_125_hz, {1}, 3, {}},
        // Scroller 1's glyphs dip into the meter's rows as they pass under it in steps 22 to
        // 24: the meter is drawn over them. Show windows close at frame 61 (blank 316, read
        // after step 11's wait at 5268 ms: 61 frames over 1018 ms, 59) and at frame 122 (blank
        // 377, 6283 ms: 61 over 1015, 60).
        meter_case{"OverTheScrollers",
                   {24},
                   test_support::figures_60_hz,
                   {1},
                   24,
                   {{61, 59}, {122, 60}},
                   22,
                   true}),
    [](const testing::TestParamInfo<meter_case> &info) { return std::string(info.param.name); });

struct end_case {
  const char *name;
  std::vector<scripted_input> input; // flips counted from the first calibration frame
  int steps;                         // steps the show runs
  bool window_closed;                // the close request destroyed the window
};

void PrintTo(const end_case &c, std::ostream *out) { *out << c.name; }

class ShowEnd : public testing::TestWithParam<end_case> {};

// The show ends at the end of the step whose pump takes the ending message, one message per step.
TEST_P(ShowEnd, ComesAtTheEndOfTheStepThatPumpsIt) {
  const end_case &c = GetParam();
  test_support::test_host_settings settings;
  flip_plan flips{test_support::opening_flip_count(true), figures_60_hz.frames};
  for (scripted_input input : c.input) {
    if (input.moment == scripted_input::at_flip)
      input.index += flips.opening;
    settings.input.push_back(input);
  }
  whole_run_options options;
  options.end_show_at_step = 0;
  whole_run_result run = run_whole_intro(settings, options);
  remove_tree(run.directory);
  ASSERT_EQ(run.signal, "");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.observed.peeks, c.steps);
  EXPECT_EQ(run.observed.flips, flips.show_frame(c.steps, 6));
  EXPECT_EQ(run.observed.display_events,
            (std::vector<std::string>{"take 320x240x24", "give back"}));
  EXPECT_EQ(run.observed.window_events.back() == "destroy", c.window_closed);
  // Nine steps are too few for the show to close a measuring window of its own.
  EXPECT_EQ(run.log_bytes, log_of(true, figures_60_hz.rate, figures_60_hz.wait));
}

const scripted_input key(int step, WPARAM code) {
  return {scripted_input::at_peek, step, WM_KEYDOWN, code, 0};
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ShowEnd,
    testing::Values(
        end_case{"EscapeAtTheFirstStep", {key(1, VK_ESCAPE)}, 1, false},
        end_case{"EscapeAtTheThirdStep", {key(3, VK_ESCAPE)}, 3, false},
        end_case{
            "LeftClick", {{scripted_input::at_peek, 2, WM_LBUTTONDOWN, MK_LBUTTON, 0}}, 2, false},
        // TranslateMessage makes a character message of a key, which the next step takes.
        end_case{"OtherKeysAndButtonsGoOn",
                 {key(1, 'A'),
                  key(3, VK_RETURN),
                  {scripted_input::at_peek, 5, WM_RBUTTONDOWN, 0, 0},
                  {scripted_input::at_peek, 6, WM_MBUTTONDOWN, 0, 0},
                  key(7, VK_ESCAPE)},
                 7,
                 false},
        // Input during the calibration waits for the show's first pump.
        end_case{"EscapeDuringTheCalibration",
                 {{scripted_input::at_flip, 3, WM_KEYDOWN, VK_ESCAPE, 0}},
                 1,
                 false},
        // A burst of five keys at one flip: each key and its character take a step, so the
        // Escape behind four others ends step 9.
        end_case{"BurstHandledOnePerStep",
                 {{scripted_input::at_flip, 10, WM_KEYDOWN, 'A', 0},
                  {scripted_input::at_flip, 10, WM_KEYDOWN, VK_SPACE, 0},
                  {scripted_input::at_flip, 10, WM_KEYDOWN, 'B', 0},
                  {scripted_input::at_flip, 10, WM_KEYDOWN, VK_SPACE, 0},
                  {scripted_input::at_flip, 10, WM_KEYDOWN, VK_ESCAPE, 0}},
                 9,
                 false},
        // The window manager's close destroys the window, and with it the display: the show
        // ends after that step instead of drawing through released surfaces.
        end_case{
            "CloseRequestFromOutside", {{scripted_input::at_peek, 2, WM_CLOSE, 0, 0}}, 2, true}),
    [](const testing::TestParamInfo<end_case> &info) { return std::string(info.param.name); });

struct flip_fault_case {
  const char *name;
  int failing_flip; // counted from the first calibration frame
  int steps;        // steps the show runs
  // A failed flip waits for no blank, so a failure in the calibration makes it a frame longer:
  // 63 frames over the same 1017 ms, 61 a second.
  int calibration_frames;
  int rate;
};

void PrintTo(const flip_fault_case &c, std::ostream *out) { *out << c.name; }

class FailingFlip : public testing::TestWithParam<flip_fault_case> {};

// A failed flip ends the show: in the calibration no step runs, in a step the step finishes,
// its frames drawn and shifted as if the flip had shown. The run log still has the last rate
// measured.
TEST_P(FailingFlip, EndsTheShowInOrder) {
  const flip_fault_case &c = GetParam();
  test_support::test_host_settings settings;
  flip_plan flips{test_support::opening_flip_count(true), c.calibration_frames};
  const int failing = flips.opening + c.failing_flip;
  const int last = c.steps ? flips.show_frame(c.steps, 6) : flips.opening + flips.calibration;
  settings.faults = {{"Flip", failing, DDERR_SURFACELOST}};
  // The frames after the failed one each show a flip earlier than planned.
  for (int flip = failing + 1; flip <= last; ++flip)
    settings.capture_flips.push_back(flip - 1);
  whole_run_options options;
  options.end_show_at_step = 0;
  whole_run_result run = run_whole_intro(settings, options);
  remove_tree(run.directory);
  ASSERT_EQ(run.signal, "");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_TRUE(run.observed.message_boxes.empty());
  EXPECT_EQ(run.observed.peeks, c.steps);
  // Every frame but the failed one was shown.
  EXPECT_EQ(run.observed.flips, last - 1);
  EXPECT_EQ(run.log_bytes, log_of(true, c.rate, figures_60_hz.wait));

  show_model model = model_for(pixel_layout::rgb888);
  auto compare = [&](const display_picture &want, int planned_flip) {
    if (planned_flip <= failing)
      return;
    const test_support::observed_frame *got = frame_at(run, planned_flip - 1);
    ASSERT_TRUE(got && !got->pixels.empty()) << "planned flip " << planned_flip;
    EXPECT_EQ(test_support::first_difference(
                  test_support::captured_picture(got->pixels, pixel_layout::rgb888), want),
              "")
        << "planned flip " << planned_flip;
  };
  for (int frame = 1; frame <= flips.calibration; ++frame)
    compare(model.calibration_frame(), flips.calibration_frame(frame));
  for (int step = 1; step <= c.steps; ++step) {
    model.begin_step();
    for (int frame = 1; frame <= 6; ++frame)
      compare(model.show_frame(false, 0), flips.show_frame(step, frame));
    model.end_step();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, FailingFlip,
    testing::Values(flip_fault_case{"FirstCalibrationFrame", 1, 0, 63, 61},
                    flip_fault_case{"ThirdCalibrationFrame", 3, 0, 63, 61},
                    flip_fault_case{"SecondFrameOfTheSecondStep", 62 + 8, 2, 62, 60},
                    flip_fault_case{"LastFrameOfTheFirstStep", 62 + 6, 1, 62, 60}),
    [](const testing::TestParamInfo<flip_fault_case> &info) {
      return std::string(info.param.name);
    });

struct rate_case {
  const char *name;
  std::uint32_t microseconds_per_vblank;
  int rate;
  int wait;
};

void PrintTo(const rate_case &c, std::ostream *out) { *out << c.name; }

class CalibrationRate : public testing::TestWithParam<rate_case> {};

// The calibration's rate follows the display's refresh, and the wait is the rate over 30.
TEST_P(CalibrationRate, GivesTheWait) {
  const rate_case &c = GetParam();
  test_support::test_host_settings settings;
  settings.microseconds_per_vblank = c.microseconds_per_vblank;
  whole_run_result run = run_whole_intro(settings);
  remove_tree(run.directory);
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.log_bytes, log_of(true, c.rate, c.wait));
}

INSTANTIATE_TEST_SUITE_P(
    Refreshes, CalibrationRate,
    testing::Values(rate_case{"TenHertz", 100000, 10, 0}, rate_case{"TwentyNine", 35000, 29, 0},
                    rate_case{"Thirty", 34000, 30, 1}, rate_case{"SeventyFive", 13500, 75, 2},
                    rate_case{"ThreeHundred", 3344, 300, 10}),
    [](const testing::TestParamInfo<rate_case> &info) { return std::string(info.param.name); });

} // namespace
