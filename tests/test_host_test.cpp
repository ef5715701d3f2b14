#include "host/test/test_host.h"

#include <ddraw.h>
#include <gtest/gtest.h>

namespace {

TEST(TestHost, ClockStartsAtItsSettingAndWrapsAt32Bits) {
  platform::test_host_settings settings;
  settings.clock_start = 0xFFFFFFF0u;
  settings.microseconds_per_clock_read = 1000;
  platform::test_host host(settings);
  EXPECT_EQ(host.milliseconds(), 0xFFFFFFF1u);
  for (int i = 0; i < 15; ++i)
    host.milliseconds();
  EXPECT_EQ(host.milliseconds(), 1u);
}

TEST(TestHost, VerticalBlanksFollowASteadyTimeline) {
  platform::test_host_settings settings;
  settings.clock_start = 1000;
  settings.microseconds_per_vblank = 16667;
  settings.microseconds_per_clock_read = 0;
  platform::test_host host(settings);
  host.wait_vertical_blank();
  EXPECT_EQ(host.milliseconds(), 1016u);
  host.wait_vertical_blank();
  EXPECT_EQ(host.milliseconds(), 1033u);
  for (int i = 0; i < 58; ++i)
    host.wait_vertical_blank();
  EXPECT_EQ(host.milliseconds(), 2000u); // 60 blanks are one second, not 60 × 16 ms
}

TEST(TestHost, OffersOnly320x240AtItsDepths) {
  platform::test_host_settings settings;
  settings.offered_depths = {16};
  settings.layout16 = platform::pixel_layout::rgb555;
  platform::test_host host(settings);
  EXPECT_TRUE(host.display_offers(320, 240, 16));
  EXPECT_FALSE(host.display_offers(320, 240, 24));
  EXPECT_FALSE(host.display_offers(640, 480, 16));
  EXPECT_EQ(host.layout_for_depth(16), platform::pixel_layout::rgb555);
}

TEST(TestHost, InstallsItsFaultPlan) {
  platform::test_host_settings settings;
  settings.faults = {{"Flip", 2, DDERR_SURFACELOST}};
  platform::test_host host(settings);
  EXPECT_EQ(platform::fault_for_call("Flip"), DD_OK);
  EXPECT_EQ(platform::fault_for_call("Flip"), DDERR_SURFACELOST);
  platform::set_fault_plan({});
}

void fill_with_ramp(void *user, std::int16_t *stereo, int frames) {
  int &next = *static_cast<int *>(user);
  for (int i = 0; i < frames * 2; ++i)
    stereo[i] = std::int16_t(next++);
}

TEST(TestHost, SoundSinkMixesAtEachBlankOnlyWithADevice) {
  platform::test_host_settings settings;
  EXPECT_FALSE(platform::test_host(settings).open_audio(44100, fill_with_ramp, nullptr));

  settings.sound_device = true;
  settings.record_sound = true;
  settings.mix_frames_per_vblank = 4;
  platform::test_host host(settings);
  int next = 0;
  EXPECT_FALSE(host.open_audio(22050, fill_with_ramp, &next));
  ASSERT_TRUE(host.open_audio(44100, fill_with_ramp, &next));
  host.wait_vertical_blank();
  host.wait_vertical_blank();
  host.close_audio();
  host.wait_vertical_blank();
  EXPECT_EQ(host.observations().mixed_frames, 8);
  ASSERT_EQ(host.observations().sound.size(), 16u);
  EXPECT_EQ(host.observations().sound[15], 15);
}

TEST(TestHost, HashesAndCapturesOnlyThePixelsOfPresentedFrames) {
  platform::test_host_settings settings;
  settings.capture_flips = {3};
  platform::test_host host(settings);
  // 2×2 at 16 bits with a pitch of 6: two bytes of padding after each row.
  std::uint8_t pixels[12] = {1, 2, 3, 4, 0xEE, 0xEE, 5, 6, 7, 8, 0xEE, 0xEE};
  platform::pixel_buffer front{pixels, 6, 2, 2, platform::pixel_layout::rgb565};
  host.present(front);
  pixels[4] = 0; // padding
  host.present(front);
  pixels[9] = 0; // a pixel
  host.present(front);
  const auto &frames = host.observations().frames;
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].hash, frames[1].hash);
  EXPECT_NE(frames[1].hash, frames[2].hash);
  EXPECT_TRUE(frames[0].pixels.empty());
  EXPECT_EQ(frames[2].pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ(frames[2].flip, 3);
}

} // namespace

namespace {

TEST(TestHost, SoundInStepWithTheClockAtAnyRefresh) {
  platform::test_host_settings settings;
  settings.sound_device = true;
  settings.mix_frames_per_vblank = 0;
  settings.microseconds_per_vblank = 6944; // 144 Hz: 306.23 frames of sound a blank
  settings.microseconds_per_clock_read = 1000;
  std::vector<int> mixes;
  settings.on_mix = [&](const std::int16_t *, int frames) { mixes.push_back(frames); };
  platform::test_host host(settings);
  host.milliseconds(); // the device opens 1 ms after the clock started: 44 frames are not mixed
  int next = 0;
  ASSERT_TRUE(host.open_audio(44100, fill_with_ramp, &next));
  for (int i = 0; i < 10; ++i)
    host.wait_vertical_blank();
  // Blank 10 is at 69.44 ms: 3062 frames since the clock started.
  EXPECT_EQ(host.observations().mixed_frames, 3062 - 44);
  ASSERT_EQ(mixes.size(), 10u);
  EXPECT_EQ(mixes[0], 306 - 44);
  EXPECT_EQ(mixes[1], 306);
  EXPECT_EQ(mixes[4], 307); // 1531.2 frames at blank 5, 1224.9 at blank 4
}

TEST(TestHost, TellsItsObserverEachPresentedFrameAndItsTime) {
  platform::test_host_settings settings;
  settings.clock_start = 5000;
  settings.microseconds_per_clock_read = 0;
  std::vector<std::uint64_t> times;
  std::vector<std::uint8_t> first_pixels;
  settings.on_present = [&](const platform::pixel_buffer &front, std::uint64_t microseconds) {
    times.push_back(microseconds);
    first_pixels.push_back(front.pixels[0]);
  };
  platform::test_host host(settings);
  std::uint8_t pixels[3] = {7, 8, 9};
  platform::pixel_buffer front{pixels, 3, 1, 1, platform::pixel_layout::rgb888};
  host.wait_vertical_blank();
  host.present(front);
  pixels[0] = 1;
  host.wait_vertical_blank();
  host.present(front);
  EXPECT_EQ(times, (std::vector<std::uint64_t>{16667, 33334}));
  EXPECT_EQ(first_pixels, (std::vector<std::uint8_t>{7, 1}));
}

} // namespace
