// The opening sequence in whole runs on the test host: every flip against the picture computed
// from the artwork, and every failure point with its error box.
#include "display/artwork.h"
#include "display/display.h"
#include "display/surfaces.h"
#include "opening/opening.h"
#include "shell/shell.h"
#include "support/error_box_text.h"
#include "support/in_child.h"
#include "support/opening_frames.h"
#include "support/run_timeline.h"
#include "support/whole_run.h"

#include <ddraw.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::pixel_layout;
using test_support::expected_opening_frame;
using test_support::opening_phases;
using test_support::phases_of;

struct mode_case {
  const char *name;
  std::vector<int> offered_depths;
  pixel_layout layout;
};

// Parameters print as their case name.
void PrintTo(const mode_case &c, std::ostream *out) { *out << c.name; }

const mode_case modes[] = {{"TwentyFourBits", {24, 16}, pixel_layout::rgb888},
                           {"SixteenBits565", {16}, pixel_layout::rgb565},
                           {"SixteenBits555", {16}, pixel_layout::rgb555}};

// "(x, y) is r, g, b, expected r, g, b" for the first pixel that differs; empty when none does.
std::string first_difference(pixel_layout layout, const std::vector<std::uint8_t> &shown,
                             const test_support::screen_image &expected) {
  const std::vector<std::uint8_t> wanted = test_support::stored_bytes(layout, expected);
  if (shown.size() != wanted.size())
    return "captured " + std::to_string(shown.size()) + " bytes";
  const std::size_t bytes = layout == pixel_layout::rgb888 ? 3 : 2;
  for (std::size_t at = 0; at < wanted.size(); at += bytes)
    if (std::memcmp(&shown[at], &wanted[at], bytes) != 0) {
      const int pixel = int(at / bytes);
      std::uint32_t raw = 0;
      for (std::size_t b = 0; b < bytes; ++b)
        raw |= std::uint32_t(shown[at + b]) << (8 * b);
      test_support::bmp_pixel got = test_support::colour_of(layout, raw);
      test_support::bmp_pixel want = test_support::colour_of(layout, expected.pixels[pixel]);
      std::ostringstream out;
      out << "(" << pixel % 320 << ", " << pixel / 320 << ") is " << int(got.r) << ", "
          << int(got.g) << ", " << int(got.b) << ", expected " << int(want.r) << ", " << int(want.g)
          << ", " << int(want.b);
      return out.str();
    }
  return "";
}

class OpeningFrames : public testing::TestWithParam<mode_case> {};

// Every flip of the opening shows exactly its computed picture: the fade colours, each slide-in
// step on the end colour with no trail, each logo-split frame with the background through the
// logo's green and rows 0, 1 and 92 on untouched, each reveal. The flips the effects are known
// by are captured whole to say where a difference lies; the others are compared by hash. An
// Escape pressed during the opening waits for the show and changes nothing here.
TEST_P(OpeningFrames, EveryFlipShowsThePictureComputedFromTheArtwork) {
  const mode_case &c = GetParam();
  const opening_phases phases = phases_of(c.layout);
  ASSERT_EQ(phases.last, test_support::opening_flip_count(c.layout == pixel_layout::rgb888));
  const std::vector<int> known_flips = {1,
                                        phases.fade_flips,
                                        phases.slide_in_first,
                                        phases.slide_in_first + 39,
                                        phases.slide_in_first + 79,
                                        phases.logo_split_first,
                                        phases.logo_split_first + 39,
                                        phases.logo_split_first + 79,
                                        phases.name_reveal_first,
                                        phases.last};
  test_support::test_host_settings settings;
  settings.offered_depths = c.offered_depths;
  settings.layout16 = c.layout;
  settings.capture_flips = known_flips;
  settings.input = {{platform::scripted_input::at_flip, 50, WM_KEYDOWN, VK_ESCAPE, 0}};
  whole_run_result run = run_whole_intro(settings);
  remove_tree(run.directory);
  EXPECT_EQ(run.signal, "");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_TRUE(run.observed.message_boxes.empty());
  ASSERT_GE(int(run.observed.frames.size()), phases.last) << run.stderr_text;

  std::vector<int> differing;
  for (int flip = 1; flip <= phases.last; ++flip) {
    const test_support::observed_frame &frame = run.observed.frames[std::size_t(flip) - 1];
    ASSERT_EQ(frame.flip, flip);
    const test_support::screen_image expected = expected_opening_frame(c.layout, flip);
    const std::vector<std::uint8_t> stored = test_support::stored_bytes(c.layout, expected);
    if (!frame.pixels.empty()) {
      EXPECT_EQ(first_difference(c.layout, frame.pixels, expected), "") << "flip " << flip;
    } else if (frame.hash != test_support::frame_hash(stored.data(), stored.size()))
      differing.push_back(flip);
  }
  EXPECT_EQ(differing, std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Modes, OpeningFrames, testing::ValuesIn(modes),
                         [](const testing::TestParamInfo<mode_case> &info) {
                           return std::string(info.param.name);
                         });

// The opening's pictures themselves, as the rules of the effects describe them: a check on the
// computed frames the whole runs are held to.
TEST(OpeningFrames, ComputedPicturesFollowTheEffectsCornerCases) {
  const pixel_layout rgb = pixel_layout::rgb888;
  const opening_phases p = phases_of(rgb);
  EXPECT_EQ(expected_opening_frame(rgb, 1).at(100, 100), 0x040506u);
  EXPECT_EQ(expected_opening_frame(rgb, 10).at(0, 0), 0x1F2945u);
  EXPECT_EQ(expected_opening_frame(rgb, 20).at(319, 239), 0x3D518Bu);
  EXPECT_EQ(expected_opening_frame(pixel_layout::rgb565, 1).at(5, 5), 0x1D51u);

  // The first slide-in step: a 4x3 patch at (316, 237) on the end colour.
  const test_support::screen_image first = expected_opening_frame(rgb, p.slide_in_first);
  const test_support::screen_image whole = expected_opening_frame(rgb, p.slide_in_first + 79);
  EXPECT_EQ(first.at(315, 239), 0x3D518Bu);
  EXPECT_EQ(first.at(319, 236), 0x3D518Bu);
  EXPECT_EQ(first.at(316, 237), whole.at(0, 0));
  EXPECT_EQ(first.at(319, 239), whole.at(3, 2));
  const test_support::screen_image middle = expected_opening_frame(rgb, p.slide_in_first + 39);
  EXPECT_EQ(middle.at(159, 120), 0x3D518Bu);
  EXPECT_EQ(middle.at(160, 119), 0x3D518Bu);
  EXPECT_EQ(middle.at(160, 120), whole.at(0, 0));
  EXPECT_EQ(middle.at(319, 239), whole.at(159, 119));
}

// A surface of the flipping chain as the display stores it, rows tightly packed; empty when it
// cannot be locked.
std::vector<std::uint8_t> chain_bytes(LPDIRECTDRAWSURFACE surface, pixel_layout layout) {
  DDSURFACEDESC locked = {};
  locked.dwSize = sizeof locked;
  if (surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr) != DD_OK)
    return {};
  const std::size_t row_bytes = 320 * std::size_t(layout == pixel_layout::rgb888 ? 3 : 2);
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < 240; ++y) {
    const std::uint8_t *row =
        static_cast<const std::uint8_t *>(locked.lpSurface) + std::ptrdiff_t(y) * locked.lPitch;
    bytes.insert(bytes.end(), row, row + row_bytes);
  }
  surface->Unlock(nullptr);
  return bytes;
}

class OpeningBuffers : public testing::TestWithParam<mode_case> {};

// Each effect ends with its last picture in both buffers of the chain, so the next one may draw
// into either.
TEST_P(OpeningBuffers, BothHoldTheLastPictureAfterEachEffect) {
  const mode_case &c = GetParam();
  test_support::test_host_settings settings;
  settings.offered_depths = c.offered_depths;
  settings.layout16 = c.layout;
  child_result child = run_in_child(settings, {}, [&](test_support::test_host &) {
    HWND window = create_main_window(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    const char *context = "";
    if (open_display(window, &context) != DD_OK || create_surface_set(&context) != DD_OK ||
        !load_artwork(&context))
      return std::string("set-up failed: ") + context;
    const opening_phases phases = phases_of(c.layout);
    struct effect_end {
      const char *name;
      HRESULT (*effect)(const char **context);
      int last_flip;
    };
    const effect_end effects[] = {
        {"fade-up", run_fade_up, phases.fade_flips},
        {"slide-in", run_slide_in, phases.logo_split_first - 1},
        {"logo split", run_logo_split, phases.name_reveal_first - 1},
        {"name reveal", run_name_reveal, phases.last},
    };
    std::ostringstream out;
    for (const effect_end &e : effects) {
      if (HRESULT result = e.effect(&context); result != DD_OK)
        return std::string(e.name) + " failed: " + context;
      const std::vector<std::uint8_t> expected =
          test_support::stored_bytes(c.layout, expected_opening_frame(c.layout, e.last_flip));
      if (chain_bytes(surf_primary, c.layout) != expected)
        out << "after the " << e.name << " the front buffer differs\n";
      if (chain_bytes(surf_back, c.layout) != expected)
        out << "after the " << e.name << " the back buffer differs\n";
    }
    return out.str();
  });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.report, "");
}

INSTANTIATE_TEST_SUITE_P(Modes, OpeningBuffers, testing::ValuesIn(modes),
                         [](const testing::TestParamInfo<mode_case> &info) {
                           return std::string(info.param.name);
                         });

struct failure_case {
  const char *name;
  pixel_layout layout; // 24 bits, or the 16-bit mode alone
  platform::planned_fault fault;
  const char *context;
  int flips_before; // the flips shown before the box
};

// Parameters print as their case name.
void PrintTo(const failure_case &c, std::ostream *out) { *out << c.name; }

class OpeningFailure : public testing::TestWithParam<failure_case> {};

// A failed call ends the run at once with the box naming its step: nothing after it is drawn or
// flipped, the display is given back before the box, no log is written.
TEST_P(OpeningFailure, ShowsItsStepAndEndsTheRun) {
  const failure_case &c = GetParam();
  test_support::test_host_settings settings;
  if (c.layout != pixel_layout::rgb888)
    settings.offered_depths = {16};
  settings.layout16 = c.layout == pixel_layout::rgb888 ? pixel_layout::rgb565 : c.layout;
  settings.faults = {c.fault};
  whole_run_result run = run_whole_intro(settings);
  remove_tree(run.directory);

  test_support::expect_directx_failure(run, c.context, c.fault.result);
  ASSERT_FALSE(run.observed.display_events.empty());
  EXPECT_EQ(run.observed.display_events.back(), "give back");
  ASSERT_FALSE(run.observed.window_events.empty());
  EXPECT_EQ(run.observed.window_events.back(), "destroy");
  EXPECT_EQ(run.observed.flips, c.flips_before);
  EXPECT_EQ(run.observed.peeks, 0);
}

// Calls are counted over the whole run. The set-up makes two fills (the scroll spaces) and no
// BltFast. At 24 bits the fade-up fills 3..22 with flips 1..20 and ends with fill 23; the
// slide-in copies 1..80 with flips 21..100 and closes with copy 81; each logo-split frame k makes
// a band copy 82 + 91k, 90 lines after it and flip 101 + k, and the closing band and logo are
// copies 7362 and 7363; name-reveal frame n makes patch 7362 + 2n, name 7363 + 2n and flip
// 180 + n, and closes with copies 7392 and 7393. At 16 bits the fade-up is fill 3, flip 1 and
// fill 4, and every flip after it comes 19 earlier.
const char fade_blt[] = "Error: -> Fade-Up BLT <-\n";
const char fade_flip[] = "Error: -> Fade-Up FLIP <-\n";
const char background_bltfast[] = "Error: -> Background BLTFAST <-\n";
const char background_flip[] = "Error: -> Background FLIP <-\n";
const char band_bltfast[] = "Error: -> Logo-Splitt (Background) BLTFAST <-\n";
const char logo_bltfast[] = "Error: -> Logo-Splitt (Logo) BLTFAST <-\n";
const char logo_flip[] = "Error: -> Logo-Splitt FLIP <-\n";
const char patch_bltfast[] = "Error: -> Name (Background) BLTFAST <-\n";
const char name_bltfast[] = "Error: -> Name (Name) BLTFAST <-\n";
const char name_flip[] = "Error: -> Name FLIP <-\n";
const pixel_layout at24 = pixel_layout::rgb888;
const pixel_layout at565 = pixel_layout::rgb565;
const pixel_layout at555 = pixel_layout::rgb555;
const HRESULT unlisted = HRESULT(0x8876010Eu); // a DirectDraw code the message table lacks

const failure_case failure_cases[] = {
    {"FadeFirstRampFill", at24, {"Blt", 3, DDERR_SURFACEBUSY}, fade_blt, 0},
    {"FadeLastRampFill", at24, {"Blt", 22, DDERR_SURFACELOST}, fade_blt, 19},
    {"FadeClosingFill", at24, {"Blt", 23, DDERR_WASSTILLDRAWING}, fade_blt, 20},
    {"FadeSixteenBitFill", at565, {"Blt", 3, DDERR_INVALIDRECT}, fade_blt, 0},
    {"FadeSixteenBitClosingFill", at555, {"Blt", 4, S_FALSE}, fade_blt, 1},
    {"FadeFirstFlip", at24, {"Flip", 1, DDERR_SURFACELOST}, fade_flip, 0},
    {"FadeLastFlip", at24, {"Flip", 20, unlisted}, fade_flip, 19},
    {"FadeSixteenBitFlip", at565, {"Flip", 1, DDERR_NOTFLIPPABLE}, fade_flip, 0},
    {"SlideInFirstCopy", at24, {"BltFast", 1, DDERR_INVALIDRECT}, background_bltfast, 20},
    {"SlideInLastCopy", at24, {"BltFast", 80, DDERR_SURFACELOST}, background_bltfast, 99},
    {"SlideInClosingCopy", at24, {"BltFast", 81, S_FALSE}, background_bltfast, 100},
    {"SlideInSixteenBitCopy", at555, {"BltFast", 40, DDERR_SURFACEBUSY}, background_bltfast, 40},
    {"SlideInFirstFlip", at24, {"Flip", 21, DDERR_SURFACELOST}, background_flip, 20},
    {"SlideInLastFlip", at24, {"Flip", 100, DDERR_WASSTILLDRAWING}, background_flip, 99},
    {"SlideInSixteenBitFlip", at565, {"Flip", 2, DDERR_SURFACELOST}, background_flip, 1},
    {"LogoFirstBand", at24, {"BltFast", 82, DDERR_SURFACELOST}, band_bltfast, 100},
    {"LogoLastFrameBand", at24, {"BltFast", 82 + 91 * 79, DDERR_SURFACEBUSY}, band_bltfast, 179},
    {"LogoClosingBand", at24, {"BltFast", 7362, DDERR_INVALIDRECT}, band_bltfast, 180},
    {"LogoFirstEvenLine", at24, {"BltFast", 83, DDERR_INVALIDRECT}, logo_bltfast, 100},
    {"LogoFirstOddLine", at24, {"BltFast", 84, DDERR_SURFACELOST}, logo_bltfast, 100},
    {"LogoMiddleFrameLastLine", at24, {"BltFast", 82 + 91 * 39 + 90, unlisted}, logo_bltfast, 139},
    {"LogoClosingWholeLogo", at24, {"BltFast", 7363, DDERR_SURFACEBUSY}, logo_bltfast, 180},
    {"LogoSixteenBitLine", at565, {"BltFast", 82 + 91 * 10 + 5, S_FALSE}, logo_bltfast, 91},
    {"LogoFirstFlip", at24, {"Flip", 101, DDERR_SURFACELOST}, logo_flip, 100},
    {"LogoLastFlip", at24, {"Flip", 180, DDERR_WASSTILLDRAWING}, logo_flip, 179},
    {"NameFirstPatch", at24, {"BltFast", 7364, DDERR_SURFACELOST}, patch_bltfast, 180},
    {"NameLastFramePatch", at24, {"BltFast", 7390, DDERR_INVALIDRECT}, patch_bltfast, 193},
    {"NameClosingPatch", at24, {"BltFast", 7392, DDERR_SURFACEBUSY}, patch_bltfast, 194},
    {"NameFirstRows", at24, {"BltFast", 7365, DDERR_INVALIDRECT}, name_bltfast, 180},
    {"NameLastFrameRows", at24, {"BltFast", 7391, unlisted}, name_bltfast, 193},
    {"NameClosingWholeName", at555, {"BltFast", 7393, DDERR_SURFACELOST}, name_bltfast, 175},
    {"NameFirstFlip", at24, {"Flip", 181, DDERR_SURFACELOST}, name_flip, 180},
    {"NameLastFlip", at565, {"Flip", 175, DDERR_WASSTILLDRAWING}, name_flip, 174},
};

INSTANTIATE_TEST_SUITE_P(EachStep, OpeningFailure, testing::ValuesIn(failure_cases),
                         [](const testing::TestParamInfo<failure_case> &info) {
                           return std::string(info.param.name);
                         });

// A failure in the opening leaves the music playing under the box: only an orderly end stops it.
TEST(OpeningFailure, TheMusicPlaysOnUnderTheBox) {
  test_support::test_host_settings settings;
  settings.sound_device = true;
  settings.faults = {{"Flip", 50, DDERR_SURFACELOST}};
  whole_run_options options;
  options.files = {{"kavrin.dat", read_file(std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat")}};
  whole_run_result run = run_whole_intro(settings, options);
  remove_tree(run.directory);
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.observed.message_boxes.size(), 1u) << run.stderr_text;
  EXPECT_EQ(run.observed.message_boxes[0].text,
            test_support::directx_box_text(background_flip, DDERR_SURFACELOST));
  EXPECT_TRUE(run.observed.audio_open);
  EXPECT_GT(run.observed.mixed_frames, 0);
}

} // namespace
