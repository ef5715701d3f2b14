/*
 * These tests drive the simulated host through its clock, vertical blanks, sound sink, presented
 * frames and fault plan, and check what it reports. A test fills in a settings struct, builds a
 * host from it, moves it along with clock reads, blanks and presents, then compares return values,
 * observer callbacks or observations(). Time is simulated: it moves by set amounts per clock read
 * and per blank, so the expected numbers are exact. The fault plan is the state that reaches
 * beyond a host object, since fault_for_call takes no host.
 */
#include "support/test_host.h"

#include <ddraw.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TestHost, ClockStartsAtItsSettingAndWrapsAt32Bits) {
  test_support::test_host_settings settings;
  settings.clock_start = 0xFFFFFFF0u;
  settings.microseconds_per_clock_read = 1000;
  test_support::test_host host(settings);
  // The first read is already one step past clock_start: the clock advances by its 1000 µs, then
  // answers.
  EXPECT_EQ(host.milliseconds(), 0xFFFFFFF1u);
  for (int i = 0; i < 15; ++i)
    host.milliseconds();
  // This is the 17th read: 0xFFFFFFF0 + 17 = 0x100000001, which keeps only its low 32 bits, 1.
  EXPECT_EQ(host.milliseconds(), 1u);
}

TEST(TestHost, VerticalBlanksFollowASteadyTimeline) {
  test_support::test_host_settings settings;
  settings.clock_start = 1000;
  settings.microseconds_per_vblank = 16667;
  // With free clock reads, time moves by blanks alone: 16.667 ms reads as 16 and 33.334 ms as 33.
  settings.microseconds_per_clock_read = 0;
  test_support::test_host host(settings);
  host.wait_vertical_blank();
  EXPECT_EQ(host.milliseconds(), 1016u);
  host.wait_vertical_blank();
  EXPECT_EQ(host.milliseconds(), 1033u);
  for (int i = 0; i < 58; ++i)
    host.wait_vertical_blank();
  EXPECT_EQ(host.milliseconds(), 2000u); // 60 blanks are one second, not 60 × 16 ms
}

TEST(TestHost, OffersOnly320x240AtItsDepths) {
  test_support::test_host_settings settings;
  settings.offered_depths = {16};
  settings.layout16 = platform::pixel_layout::rgb555;
  test_support::test_host host(settings);
  EXPECT_TRUE(platform::display_offers(host.offer(), 320, 240, 16));
  EXPECT_FALSE(platform::display_offers(host.offer(), 320, 240, 24));
  EXPECT_FALSE(platform::display_offers(host.offer(), 640, 480, 16));
  EXPECT_EQ(platform::layout_for_depth(host.offer(), 16), platform::pixel_layout::rgb555);
}

TEST(TestHost, InstallsItsFaultPlan) {
  test_support::test_host_settings settings;
  settings.faults = {{"Flip", 2, DDERR_SURFACELOST}};
  test_support::test_host host(settings);
  EXPECT_EQ(platform::fault_for_call("Flip"), DD_OK);
  // The 2 in the plan counts calls of that name from 1, so the first Flip passes and the second
  // gets the planned result.
  EXPECT_EQ(platform::fault_for_call("Flip"), DDERR_SURFACELOST);
  platform::set_fault_plan({});
}

// The user pointer is an int counter that carries on from one mix to the next, so sample n of the
// whole stream holds n. A lost, repeated or reordered mix would break the ramp.
void fill_with_ramp(void *user, std::int16_t *stereo, int frames) {
  int &next = *static_cast<int *>(user);
  for (int i = 0; i < frames * 2; ++i)
    stereo[i] = std::int16_t(next++);
}

TEST(TestHost, SoundSinkMixesAtEachBlankOnlyWithADevice) {
  test_support::test_host_settings settings;
  // There is no device by default, and the null user pointer would be dereferenced if the sink
  // ever mixed.
  EXPECT_FALSE(test_support::test_host(settings).open_audio(44100, fill_with_ramp, nullptr));

  settings.sound_device = true;
  settings.record_sound = true;
  settings.mixing = platform::sound_mixing::fixed_frames;
  settings.mix_frames_per_vblank = 4;
  test_support::test_host host(settings);
  int next = 0;
  EXPECT_FALSE(host.open_audio(0, fill_with_ramp, &next));
  ASSERT_TRUE(host.open_audio(44100, fill_with_ramp, &next));
  host.wait_vertical_blank();
  host.wait_vertical_blank();
  host.close_audio();
  host.wait_vertical_blank();
  // Two blanks of 4 frames count; the blank after close_audio adds nothing. Eight stereo frames
  // are 16 samples, ending the ramp at 15.
  EXPECT_EQ(host.observations().mixed_frames, 8);
  ASSERT_EQ(host.observations().sound.size(), 16u);
  EXPECT_EQ(host.observations().sound[15], 15);
}

// By default each blank mixes one blank's worth of sound, rounded, at the rate the sound was
// opened.
TEST(TestHost, MixesOneBlankOfSoundAtTheRateItWasOpenedAt) {
  struct sound_case {
    int rate;
    std::uint32_t microseconds_per_vblank;
    int frames_per_blank;
  };
  const sound_case cases[] = {
      {44100, 16667, 735}, // 735.01
      {22050, 16667, 368}, // 367.51
      {48000, 16667, 800}, // 800.02
      {44100, 20000, 882}, // 50 Hz
  };
  for (const sound_case &c : cases) {
    test_support::test_host_settings settings;
    settings.sound_device = true;
    settings.microseconds_per_vblank = c.microseconds_per_vblank;
    test_support::test_host host(settings);
    int next = 0;
    ASSERT_TRUE(host.open_audio(c.rate, fill_with_ramp, &next));
    EXPECT_EQ(host.sound_rate(), c.rate);
    for (int i = 0; i < 3; ++i)
      host.wait_vertical_blank();
    // Rounding happens at each blank, not on the total: at 22050 Hz three blanks give 3 × 368 =
    // 1104 frames, although 3 × 367.51 is about 1102.5.
    EXPECT_EQ(host.observations().mixed_frames, 3 * c.frames_per_blank) << c.rate;
    host.close_audio();
    EXPECT_EQ(host.sound_rate(), 0);
  }
}

TEST(TestHost, HashesAndCapturesOnlyThePixelsOfPresentedFrames) {
  test_support::test_host_settings settings;
  settings.capture_flips = {3};
  test_support::test_host host(settings);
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
  // Flips count from 1, so only the third present keeps its pixels. The copy is packed: the 0xEE
  // padding is gone and the last byte is the 0 written to pixels[9].
  EXPECT_EQ(frames[2].pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ(frames[2].flip, 3);
}

TEST(TestHost, ItsFaultPlanLastsUntilItGoesOrANewerHostReplacesIt) {
  test_support::test_host_settings settings;
  settings.faults = {{"Blt", 1, DDERR_GENERIC}};
  test_support::test_host_settings newer;
  newer.faults = {{"Flip", 1, DDERR_SURFACELOST}};
  {
    // Held by pointer so that the older host can go first; plain locals would be destroyed in the
    // reverse order.
    auto older = std::make_unique<test_support::test_host>(settings);
    test_support::test_host replacing(newer);
    older.reset(); // the newer plan stays
    EXPECT_EQ(platform::fault_for_call("Flip"), DDERR_SURFACELOST);
  }
  EXPECT_EQ(platform::fault_for_call("Flip"), DD_OK) << "no plan outlives its host";
  // Had the older plan come back when the newer host went, this first Blt would return
  // DDERR_GENERIC.
  EXPECT_EQ(platform::fault_for_call("Blt"), DD_OK);
}

} // namespace

namespace {

TEST(TestHost, SoundInStepWithTheClockAtAnyRefresh) {
  test_support::test_host_settings settings;
  settings.sound_device = true;
  settings.mixing = platform::sound_mixing::in_step;
  settings.microseconds_per_vblank = 6944; // 144 Hz: 306.23 frames of sound a blank
  settings.microseconds_per_clock_read = 1000;
  std::vector<int> mixes;
  settings.on_mix = [&](const std::int16_t *, int frames) { mixes.push_back(frames); };
  test_support::test_host host(settings);
  host.milliseconds(); // the device opens 1 ms after the clock started: 44 frames are not mixed
  int next = 0;
  ASSERT_TRUE(host.open_audio(44100, fill_with_ramp, &next));
  for (int i = 0; i < 10; ++i)
    host.wait_vertical_blank();
  // Blank 10 is at 69.44 ms: 3062 frames since the clock started.
  EXPECT_EQ(host.observations().mixed_frames, 3062 - 44);
  ASSERT_EQ(mixes.size(), 10u);
  // Blanks stay at multiples of 6.944 ms from the clock's start whatever was read before. Each mix
  // is the whole-frame total at this blank less the total already passed: 306 - 44 = 262.
  EXPECT_EQ(mixes[0], 306 - 44);
  EXPECT_EQ(mixes[1], 306);
  EXPECT_EQ(mixes[4], 307); // 1531.2 frames at blank 5, 1224.9 at blank 4
}

TEST(TestHost, TellsItsObserverEachPresentedFrameAndItsTime) {
  test_support::test_host_settings settings;
  settings.clock_start = 5000;
  settings.microseconds_per_clock_read = 0;
  std::vector<std::uint64_t> times;
  std::vector<std::uint8_t> first_pixels;
  settings.on_present = [&](const platform::pixel_buffer &front, std::uint64_t microseconds) {
    times.push_back(microseconds);
    first_pixels.push_back(front.pixels[0]);
  };
  test_support::test_host host(settings);
  std::uint8_t pixels[3] = {7, 8, 9};
  platform::pixel_buffer front{pixels, 3, 1, 1, platform::pixel_layout::rgb888};
  host.wait_vertical_blank();
  host.present(front);
  pixels[0] = 1;
  host.wait_vertical_blank();
  host.present(front);
  // The time counts microseconds since the clock started, so clock_start's 5000 is not in it, and
  // presenting takes no time itself.
  EXPECT_EQ(times, (std::vector<std::uint64_t>{16667, 33334}));
  EXPECT_EQ(first_pixels, (std::vector<std::uint8_t>{7, 1}));
}

} // namespace
