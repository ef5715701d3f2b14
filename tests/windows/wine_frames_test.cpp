// What Wine's real DirectDraw shows, flip by flip, against what the test host draws at the same
// flips in 5-6-5: the recording ddraw.dll (flip_recorder.cpp) saves Wine's primary at each Flip
// of the Windows build; the test host runs the same intro folders on the stand-in.
//
// Wine differs from Windows in one known place: its LoadImageA interpolates when it enlarges, so
// the background doubled to 640×480 is not made of the 2×2 blocks Windows makes. Pixels showing
// the background are found by running the test host a second time with another background
// picture: whatever changes is background. Everywhere else the pixels must be equal.
#include "support/run_timeline.h"
#include "support/whole_run.h"
#include "windows/under_wine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The flips compared: the whole opening and the first show frames after it.
const int show_frames_compared = 24;

int flips_compared() { return test_support::opening_flip_count(false) + show_frames_compared; }

std::vector<std::uint16_t> pixels_of(const test_support::observed_frame &frame) {
  std::vector<std::uint16_t> pixels(frame.pixels.size() / 2);
  std::memcpy(pixels.data(), frame.pixels.data(), pixels.size() * 2);
  return pixels;
}

// The test host's frames at flips 1..count in 5-6-5, with the background artwork replaced when
// `background` is given.
std::vector<std::vector<std::uint16_t>> test_host_frames(int count, const std::string *background) {
  test_support::test_host_settings settings;
  settings.offered_depths = {16};
  settings.layout16 = platform::pixel_layout::rgb565;
  for (int flip = 1; flip <= count; ++flip)
    settings.capture_flips.push_back(flip);
  settings.input = {{platform::scripted_input::at_flip, count + 1, WM_KEYDOWN, VK_ESCAPE, 0}};
  whole_run_options options;
  if (background) {
    options.embedded_resources = false;
    options.resources.assign(platform::embedded_resources,
                             platform::embedded_resources + platform::embedded_resource_count);
    for (platform::resource &entry : options.resources)
      if (std::strcmp(entry.name, "BACKGROUND") == 0) {
        entry.data = reinterpret_cast<const unsigned char *>(background->data());
        entry.size = background->size();
      }
  }
  whole_run_result run = run_whole_intro(settings, options);
  remove_tree(run.directory);
  std::vector<std::vector<std::uint16_t>> frames;
  for (const test_support::observed_frame &frame : run.observed.frames)
    if (!frame.pixels.empty())
      frames.push_back(pixels_of(frame));
  return frames;
}

// The built-in background with every colour changed, keeping clear of the key colour.
std::string changed_background() {
  for (std::size_t i = 0; i < platform::embedded_resource_count; ++i) {
    const platform::resource &entry = platform::embedded_resources[i];
    if (std::strcmp(entry.name, "BACKGROUND") != 0)
      continue;
    std::string dib(reinterpret_cast<const char *>(entry.data), entry.size);
    std::uint32_t header_size;
    std::memcpy(&header_size, dib.data(), 4);
    for (std::size_t at = header_size; at < dib.size(); ++at)
      dib[at] = char(std::uint8_t(dib[at]) ^ 0x55);
    return dib;
  }
  return {};
}

int channel_steps(std::uint16_t a, std::uint16_t b) {
  int red = std::abs((a >> 11) - (b >> 11));
  int green = std::abs(((a >> 5) & 63) - ((b >> 5) & 63));
  int blue = std::abs((a & 31) - (b & 31));
  return std::max({red, green, blue});
}

// Runs the Windows build with the recording ddraw.dll beside it until it has recorded `count`
// flips.
std::vector<test_support::wine_frame> wine_frames(UnderWine &test, const std::string &folder,
                                                  int count) {
  std::string program = folder + "/brevantic-intro.exe";
  fs::copy_file(WINDOWS_EXE_X86_64, program, fs::copy_options::overwrite_existing);
  fs::copy_file(WINDOWS_FLIP_RECORDER_X86_64, folder + "/ddraw.dll",
                fs::copy_options::overwrite_existing);
  std::string recording = folder + "/flips.raw";
  fs::remove(recording);
  auto recorded = [&] {
    std::error_code missing;
    auto size = fs::file_size(recording, missing);
    return !missing && size >= std::uintmax_t(count) * (16 + 320 * 240 * 2);
  };
  test.run_until_escape(program,
                        {"WINEDLLOVERRIDES=ddraw=n,b;mscoree,mshtml=",
                         "BREVANTIC_FLIP_LIMIT=" + std::to_string(count)},
                        recorded, "the flips were not recorded");
  fs::remove(program);
  fs::remove(folder + "/ddraw.dll");
  return test_support::read_flip_recording(recording);
}

TEST_F(UnderWine, FramesEqualTheTestHostsExceptForTheEnlargedBackground) {
  std::vector<test_support::wine_frame> wine =
      wine_frames(*this, wine_->run_folder(), flips_compared());
  ASSERT_GE(int(wine.size()), flips_compared());

  std::vector<std::vector<std::uint16_t>> expected = test_host_frames(flips_compared(), nullptr);
  std::string background = changed_background();
  ASSERT_FALSE(background.empty());
  std::vector<std::vector<std::uint16_t>> other = test_host_frames(flips_compared(), &background);
  ASSERT_EQ(int(expected.size()), flips_compared());
  ASSERT_EQ(other.size(), expected.size());

  std::ostringstream summary;
  long background_pixels = 0, background_differences = 0;
  int largest_step = 0;
  for (int flip = 1; flip <= flips_compared(); ++flip) {
    const test_support::wine_frame &shown = wine[std::size_t(flip - 1)];
    ASSERT_EQ(shown.width, 320u);
    ASSERT_EQ(shown.height, 240u);
    ASSERT_EQ(shown.bits_per_pixel, 16u);
    ASSERT_EQ(shown.green_mask, 0x07E0u);
    const std::vector<std::uint16_t> &want = expected[std::size_t(flip - 1)];
    const std::vector<std::uint16_t> &changed = other[std::size_t(flip - 1)];
    long elsewhere = 0, here = 0, background_here = 0;
    int first_elsewhere = -1;
    for (std::size_t i = 0; i < want.size(); ++i) {
      bool is_background = want[i] != changed[i];
      background_here += is_background;
      if (shown.pixels[i] == want[i])
        continue;
      if (is_background) {
        ++here;
        largest_step = std::max(largest_step, channel_steps(shown.pixels[i], want[i]));
      } else if (elsewhere++ == 0) {
        first_elsewhere = int(i);
      }
    }
    EXPECT_EQ(elsewhere, 0) << "flip " << flip << ": " << elsewhere
                            << " pixels differ outside the background, the first at ("
                            << first_elsewhere % 320 << ", " << first_elsewhere / 320 << ")";
    background_pixels += background_here;
    background_differences += here;
    summary << flip << ":" << here << "/" << background_here << " ";
  }
  // Wine's interpolation changes each pixel by a fraction of the step between two neighbours of
  // the picture; report how much of the background it touched.
  RecordProperty("background_pixels_compared", std::to_string(background_pixels));
  RecordProperty("background_pixels_differing", std::to_string(background_differences));
  RecordProperty("largest_channel_step", std::to_string(largest_step));
  std::printf("background pixels differing per flip (differing/background): %s\n",
              summary.str().c_str());
  std::printf("in all: %ld of %ld background pixels differ, by at most %d steps of a channel\n",
              background_differences, background_pixels, largest_step);
}

} // namespace
