// Every call of the platform that can fail, failed in turn: one run meets them all, from the
// window to the end of the show's first step, and a copy of the run goes on from each with that
// call failing. Each copy must end as the intro's rules say: the error box with its step and the
// DirectX message, the silent path, or the orderly end with its log; the display given back, no
// crash, the documented exit status.
#include "support/error_box_text.h"
#include "support/files.h"
#include "support/run_timeline.h"
#include "support/whole_run.h"
#include "support/xm_fixtures.h"

#include <ddraw.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string kavrin_bytes() {
  return test_support::read_file(std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat");
}

// The contexts of the opening's calls of one name, in the order Parts of the opening make them:
// the n-th call of that name during the opening has the n-th context.
struct opening_calls {
  std::vector<std::string> blt, bltfast, flip;
};

void repeat(std::vector<std::string> &into, int times, const std::string &context) {
  into.insert(into.end(), std::size_t(times), context);
}

std::string step_context(const std::string &step) { return "Error: -> " + step + " <-\n"; }

opening_calls opening_at_24_bits() {
  opening_calls calls;
  // The two scroll spaces are cleared during the set-up, before any picture is drawn.
  calls.blt = {step_context("Scroller 1 BLT"), step_context("Scroller 2 BLT")};
  // Fade-up: twenty fills, each flipped, then one more fill.
  repeat(calls.blt, 21, step_context("Fade-Up BLT"));
  repeat(calls.flip, 20, step_context("Fade-Up FLIP"));
  // Slide-in: eighty corners, each flipped, then the whole background.
  repeat(calls.bltfast, 81, step_context("Background BLTFAST"));
  repeat(calls.flip, 80, step_context("Background FLIP"));
  // Logo split: eighty frames of the band and 90 lines, then the band and the whole logo.
  for (int frame = 0; frame <= 80; ++frame) {
    calls.bltfast.push_back(step_context("Logo-Splitt (Background) BLTFAST"));
    repeat(calls.bltfast, frame < 80 ? 90 : 1, step_context("Logo-Splitt (Logo) BLTFAST"));
  }
  repeat(calls.flip, 80, step_context("Logo-Splitt FLIP"));
  // Name reveal: fourteen frames of the patch and the rows so far, then once more.
  for (int frame = 0; frame <= 14; ++frame) {
    calls.bltfast.push_back(step_context("Name (Background) BLTFAST"));
    calls.bltfast.push_back(step_context("Name (Name) BLTFAST"));
  }
  repeat(calls.flip, 14, step_context("Name FLIP"));
  return calls;
}

// The contexts of the eight artwork loads, in load order.
const std::vector<std::string> bitmap_contexts = {
    step_context("Bitmap Background"),     step_context("Bitmap Logo"),
    step_context("Bitmap Name"),           step_context("Bitmap Scroller 1"),
    step_context("Bitmap Scroller 2"),     step_context("Bitmap FPS"),
    step_context("Bitmap 320*240*42 BPP"), step_context("Bitmap 320*240*16 BPP")};

enum class ending { no_window, error_box, in_order };

struct expected_outcome {
  ending how = ending::in_order;
  std::string context; // the box's step
  HRESULT shown = 0;   // the DirectX error the box names
  std::string debug;   // the debug output the failure adds
  // For an orderly end:
  int flips_lost = 0;      // flips fewer than the run without a failure
  bool at_16_bits = false; // the show ran at 16 bits
  int sound = 1;           // 1 on, 0 off
  bool known = true;       // false: a call that no rule here knows, which fails the sweep
};

const opening_calls opening = opening_at_24_bits();

// The calibration's frames on the test host's default clock, as worked out by hand for 60 Hz.
int calibration_frames(const test_support::test_host_settings &settings) {
  EXPECT_EQ(settings.microseconds_per_vblank, test_support::figures_60_hz.microseconds_per_vblank);
  return test_support::figures_60_hz.frames;
}

expected_outcome expected_for(const swept_call &c, HRESULT failure,
                              const test_support::test_host_settings &settings) {
  const int opening_flips = test_support::opening_flip_count(true);
  const int calibration_end_flip = opening_flips + calibration_frames(settings);
  expected_outcome want;
  auto box = [&](const std::string &context, HRESULT shown, const std::string &debug = "") {
    want.how = ending::error_box;
    want.context = context;
    want.shown = shown;
    want.debug = debug;
  };
  auto in_opening = [&](const std::vector<std::string> &contexts) {
    if (c.nth <= int(contexts.size()))
      box(contexts[std::size_t(c.nth - 1)], failure);
  };
  const std::string &name = c.call;
  int load = c.nth - 1; // the artwork load the call belongs to
  if (name == "RegisterClassA" || name == "CreateWindowExA")
    want.how = ending::no_window;
  else if (name == "DirectDrawCreate" || name == "SetCooperativeLevel" ||
           name == "QueryInterface" || name == "GetPixelFormat" || name == "GetAttachedSurface")
    box(step_context(name), failure);
  else if (name == "SetDisplayMode")
    want.at_16_bits = true; // the 24-bit mode falls back to 16 without a word
  else if (name == "CreateSurface") {
    // The primary fails at once; an offscreen surface tries its next placement and gets it.
    if (c.nth == 1)
      box(step_context("CreateSurface (Primary)"), failure);
  } else if (name == "GetSurfaceDesc")
    box(bitmap_contexts.at(std::size_t(load)), DD_OK);
  else if (name == "LoadImageA")
    box(bitmap_contexts.at(std::size_t(load)), DD_OK, "Bilddatei nicht gefunden.\n");
  else if (name == "GetDC")
    box(bitmap_contexts.at(std::size_t(load)), DD_OK, "Kein Gerätekontext!\n");
  else if (name == "BitBlt" || name == "CreateCompatibleDC")
    // Without a memory DC the copy from it fails as a failed copy does.
    box(bitmap_contexts.at(std::size_t(load)), DD_OK, "Fehler bei BitBlt.\n");
  else if (name == "xm_init_output" || name == "xm_file_open")
    want.sound = 0;
  else if (name == "xm_file_read") {
    // The player reads the file in pieces of 64 KiB and takes a failed read for the file's end:
    // the sound is on when what came before is a module libopenmpt decodes.
    const std::size_t piece = 64 * 1024;
    static const std::string module = kavrin_bytes();
    want.sound = libopenmpt_accepts(module.substr(0, std::size_t(c.nth - 1) * piece)) ? 1 : 0;
  } else if (name == "xm_play")
    want.sound = 1; // its result is not looked at: the log still says the sound is on
  else if (name == "Blt")
    in_opening(opening.blt);
  else if (name == "BltFast")
    in_opening(opening.bltfast);
  else if (name == "Flip") {
    in_opening(opening.flip);
    // In the first step that step still finishes. In the calibration no step runs after it, and
    // the calibration, which a failed flip does not wait for, may take a frame more.
    if (want.how == ending::in_order)
      want.flips_lost = 1;
    if (want.how == ending::in_order && c.flips_before < calibration_end_flip) {
      // A failed flip waits for no blank, so every later calibration frame reads the clock one
      // blank earlier than it would have: frame 62 then reads 4233 ms, exactly 1000 ms into the
      // window, which does not close it, and frame 63 does. Only the flip of the frame that
      // closed the window changes nothing.
      const int failed_frame = c.flips_before + 1 - opening_flips;
      const int frames = calibration_frames(settings);
      const int frames_with_failure = failed_frame < frames ? frames + 1 : frames;
      want.flips_lost = calibration_end_flip + 6 - (opening_flips + frames_with_failure - 1);
    }
  } else
    want.known = false;
  return want;
}

bool log_is_whole(const std::string &log) {
  return log.rfind("### Brevantic Intro Logfile ###\r\n", 0) == 0 && log.size() >= 22 &&
         log.compare(log.size() - 22, 22, "### End of Logfile ###") == 0;
}

std::string describe(const swept_call &c) {
  return c.call + " #" + std::to_string(c.nth) + " (after flip " + std::to_string(c.flips_before) +
         ")";
}

// Checks one copy against what its failed call must lead to; returns what differs.
std::string check_copy(const swept_call &c, const expected_outcome &want,
                       const whole_run_result &whole) {
  const whole_run_result &run = c.run;
  const test_support::test_host_observations &seen = run.observed;
  std::string wrong;
  auto expect = [&](bool holds, const std::string &what) {
    if (!holds)
      wrong += "  " + what + "\n";
  };
  expect(run.signal.empty(), "died of " + run.signal);
  expect(run.exit_code != 98, "leaked memory");
  if (!seen.display_events.empty())
    expect(seen.display_events.back() == "give back", "the display was not given back");
  switch (want.how) {
  case ending::no_window:
    expect(run.exit_code == 1, "exit status " + std::to_string(run.exit_code) + ", not 1");
    expect(seen.window_events.empty() && seen.display_events.empty() && seen.message_boxes.empty(),
           "more ran than the window");
    expect(!run.log_written, "a run log was written");
    break;
  case ending::error_box: {
    expect(run.exit_code == 1, "exit status " + std::to_string(run.exit_code) + ", not 1");
    expect(seen.message_boxes.size() == 1, std::to_string(seen.message_boxes.size()) + " boxes");
    if (seen.message_boxes.size() == 1) {
      const test_support::observed_message_box &box = seen.message_boxes[0];
      std::string text = test_support::directx_box_text(want.context, want.shown);
      expect(box.caption == "Brevantic Intro", "caption \"" + box.caption + "\"");
      expect(box.text == text, "box text \"" + box.text + "\", not \"" + text + "\"");
      expect(box.cursor_visible, "the cursor was hidden under the box");
      expect(!box.display_taken, "the display was still taken under the box");
    }
    expect(!seen.window_events.empty() && seen.window_events.back() == "destroy",
           "the window was not destroyed");
    expect(seen.flips == c.flips_before, "the run flipped after the failed call");
    expect(seen.debug_output == want.debug, "debug output \"" + seen.debug_output + "\"");
    expect(!run.log_written, "a run log was written");
    break;
  }
  case ending::in_order:
    if (!want.known) {
      wrong += "  a failing call that no rule here names: add the rule for how the intro ends\n";
      break;
    }
    expect(seen.message_boxes.empty(), "a box was shown");
    expect(run.exit_code == 0, "exit status " + std::to_string(run.exit_code) + ", not 0");
    expect(log_is_whole(run.log_bytes), "the run log is not whole:\n" + run.log_bytes);
    expect(run.log_bytes.find(want.at_16_bits ? "320x240x16bpp" : "320x240x24bpp") !=
               std::string::npos,
           "the log names another mode");
    expect(run.log_bytes.find(want.sound ? "Sound is on." : "Sound is off.") != std::string::npos,
           std::string("the log's sound line is wrong: the sound should be ") +
               (want.sound ? "on" : "off"));
    if (!want.at_16_bits)
      expect(seen.flips == whole.observed.flips - want.flips_lost,
             std::to_string(seen.flips) + " flips, not " +
                 std::to_string(whole.observed.flips - want.flips_lost));
    expect(seen.debug_output.empty(), "debug output \"" + seen.debug_output + "\"");
    break;
  }
  return wrong.empty() ? "" : describe(c) + ":\n" + wrong + run.stderr_text;
}

// The calls of one run, counted; in the sweep each of them up to the end of the show's first
// step fails in a copy of its own. The calibration's copies, 645 a frame, are the same calls as
// the first step's frames make, so the sweep fails them in the first step and leaves them out of
// the calibration's 62 frames. The calls to fail are dealt out over eight parts, one test each,
// so that the test runner spreads them over the machine's cores and each part stays short.
const int sweep_parts = 8;

// Under the sanitizers a copy costs several times what it costs in the plain build, most of it
// in the kernel, forking and ending a process with the sanitizers' memory. There the sweep fails
// the first call of each ending the rules tell apart, and one call in four of the rest; the
// plain build fails every call. A leak belongs to the way a run ends, so the first copy of each
// ending checks for leaks, and one copy in four beside them.
#if defined(__SANITIZE_ADDRESS__)
const int sanitizer_sample = 4;
#else
const int sanitizer_sample = 1;
#endif

// What tells one ending of a copy from another, for the sampling above.
std::string ending_of(const expected_outcome &want, const std::string &call) {
  return call + "/" + std::to_string(int(want.how)) + "/" + want.context + "/" +
         std::to_string(want.sound) + "/" + std::to_string(want.at_16_bits);
}

// The deal of the calls over the parts, the same in every part: each call up to the end of the
// show's first step but the calibration's goes to the parts in turn, and a part fails the first
// of each ending it is dealt and a sample of the rest. Worked out again over the run's calls, it
// tells each part what the sweep as a whole failed.
struct sweep_deal {
  test_support::test_host_settings settings;
  int calibration_end_flip = 0;
  int picked = 0;
  std::vector<std::set<std::string>> endings_failed =
      std::vector<std::set<std::string>>(sweep_parts);
  std::vector<int> sampled = std::vector<int>(sweep_parts);
};

// The part that fails call `c` (met in the run's order), or -1 when no part does.
int failing_part(sweep_deal &deal, const swept_call &c) {
  if (c.peeks_before > 0)
    return -1; // the first step is over
  bool calibration_frame = c.call == "BltFast" && c.nth > int(opening.bltfast.size()) &&
                           c.flips_before < deal.calibration_end_flip;
  if (calibration_frame)
    return -1;
  const int part = deal.picked++ % sweep_parts;
  std::string ending = ending_of(expected_for(c, DDERR_GENERIC, deal.settings), c.call);
  bool fails = deal.endings_failed[std::size_t(part)].insert(ending).second ||
               deal.sampled[std::size_t(part)]++ % sanitizer_sample == 0;
  return fails ? part : -1;
}

class FaultSweep : public testing::TestWithParam<int> {};

TEST_P(FaultSweep, EveryCallThatCanFailEndsAsTheRulesSay) {
  const int part = GetParam();
  test_support::test_host_settings settings;
  settings.sound_device = true;
  settings.observe_every_flip = false;
  const int opening_flips = test_support::opening_flip_count(true);
  const int calibration_end_flip = opening_flips + calibration_frames(settings);

  whole_run_options options;
  options.files = {{"kavrin.dat", kavrin_bytes()}};
  options.timeout_seconds = 1800;
  fault_sweep_options sweep;
  sweep.result = DDERR_GENERIC;
  sweep_deal deal{settings, calibration_end_flip};
  sweep.fail = [&](const swept_call &c) { return failing_part(deal, c) == part; };
  int leak_sampled = 0;
  std::set<std::string> endings_checked;
  sweep.check_leaks = [&](const swept_call &c) {
    std::string ending = ending_of(expected_for(c, sweep.result, settings), c.call);
    return endings_checked.insert(ending).second || leak_sampled++ % 4 == 0;
  };
  fault_sweep_result result = sweep_whole_intro(settings, options, sweep);
  remove_tree(result.whole.directory);

  ASSERT_EQ(result.whole.signal, "");
  ASSERT_EQ(result.whole.exit_code, 0) << result.whole.stderr_text;
  std::map<std::string, int> met, failed, failed_in_sweep;
  sweep_deal dealt_again{settings, calibration_end_flip};
  int swept = 0, unknown = 0, leaks_checked = 0;
  for (const swept_call &c : result.calls) {
    ++met[c.call];
    const int failed_by = failing_part(dealt_again, c);
    if (failed_by >= 0)
      ++failed_in_sweep[c.call];
    EXPECT_EQ(c.failed, failed_by == part) << describe(c) << ": dealt otherwise in the run";
    if (!c.failed)
      continue;
    ++failed[c.call];
    ++swept;
    leaks_checked += c.leaks_checked;
    expected_outcome want = expected_for(c, sweep.result, settings);
    if (!want.known)
      ++unknown;
    std::string wrong = check_copy(c, want, result.whole);
    EXPECT_EQ(wrong, "");
  }
  std::string counts;
  for (const auto &[call, count] : met)
    counts += "  " + call + ": " + std::to_string(failed[call]) + " of " + std::to_string(count) +
              " (" + std::to_string(failed_in_sweep[call]) + " in all parts)\n";
  std::printf("Calls swept: %d in part %d of %d (%d with no rule of their own, %d checked for "
              "leaks)\n%s",
              swept, part + 1, sweep_parts, unknown, leaks_checked, counts.c_str());
  // Every call of the platform that can fail in these phases is met in the run, and failed in
  // one part of the sweep or another.
  std::istringstream kinds(
      "RegisterClassA CreateWindowExA DirectDrawCreate SetCooperativeLevel QueryInterface "
      "SetDisplayMode CreateSurface GetPixelFormat GetAttachedSurface Blt GetSurfaceDesc"
      " LoadImageA CreateCompatibleDC GetDC BitBlt xm_init_output xm_file_open xm_file_read "
      "xm_play Flip BltFast");
  for (std::string call; kinds >> call;) {
    EXPECT_GT(met[call], 0) << call << " was never met";
    EXPECT_GT(failed_in_sweep[call], 0) << call << " was never failed in the sweep";
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, FaultSweep, testing::Range(0, sweep_parts),
                         [](const testing::TestParamInfo<int> &info) {
                           return "Part" + std::to_string(info.param + 1);
                         });

// A failing flip at every frame of one whole cycle of the show: two steps, since scroller 2 takes
// a glyph every second step, of six frames each. Each ends the show at the end of its step, with
// the log written and every frame before it as the run without a failure showed it.
TEST(FaultSweepOfTheShow, AFailingFlipInEitherStepOfACycleEndsTheShowAfterThatStep) {
  test_support::test_host_settings settings;
  const int show_start = test_support::opening_flip_count(true) + calibration_frames(settings);
  const int first_step = 2, last_step = 3; // the cycle: a step with scroller 2's glyph, one without
  whole_run_options options;
  options.end_show_at_step = last_step + 1;
  fault_sweep_options sweep;
  sweep.result = DDERR_SURFACELOST;
  sweep.fail = [&](const swept_call &c) {
    int flip = c.flips_before + 1;
    return c.call == "Flip" && flip > show_start + 6 * (first_step - 1) &&
           flip <= show_start + 6 * last_step;
  };
  fault_sweep_result result = sweep_whole_intro(settings, options, sweep);
  remove_tree(result.whole.directory);
  ASSERT_EQ(result.whole.exit_code, 0) << result.whole.stderr_text;
  const std::vector<test_support::observed_frame> &unfailed = result.whole.observed.frames;

  int copies = 0;
  for (const swept_call &c : result.calls) {
    if (!c.failed)
      continue;
    ++copies;
    const whole_run_result &run = c.run;
    int failing_flip = c.flips_before + 1;
    int step = (failing_flip - show_start - 1) / 6 + 1;
    SCOPED_TRACE("failing flip " + std::to_string(failing_flip) + " in step " +
                 std::to_string(step));
    EXPECT_EQ(run.signal, "");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    EXPECT_TRUE(run.observed.message_boxes.empty());
    EXPECT_EQ(run.observed.peeks, step) << "the show ends after the step of the failed flip";
    EXPECT_EQ(run.observed.flips, show_start + 6 * step - 1) << "the step's other flips are shown";
    EXPECT_TRUE(log_is_whole(run.log_bytes)) << run.log_bytes;
    ASSERT_GE(run.observed.frames.size(), std::size_t(failing_flip - 1));
    for (int flip = 1; flip < failing_flip; ++flip)
      ASSERT_EQ(run.observed.frames[std::size_t(flip - 1)].hash,
                unfailed[std::size_t(flip - 1)].hash)
          << "frame " << flip << " differs";
  }
  EXPECT_EQ(copies, 12);
}

} // namespace
