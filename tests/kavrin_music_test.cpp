// The intro's own module, kavrin.dat: what the composer writes, its shape, and how it sounds
// through the XM player.
#include "kavrin_score.h"
#include "music/music.h"
#include "support/test_host.h"
#include "support/xm_fixtures.h"
#include "xm_player.h"
#include "xm_stats.h"
#include "xm_writer.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Used both for reading the bytes and for loading the song in the player, so both work on the same
// file.
const std::string module_path = std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat";

// A file that cannot be opened gives an empty vector rather than an error, so the caller has to
// check.
std::vector<std::uint8_t> committed_module() {
  std::ifstream in(module_path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads a 16-bit number with its low byte first: 0x08 then 0x01 gives 0x0108, or 264. at() throws
// if either byte lies past the end.
unsigned header_word(const std::vector<std::uint8_t> &bytes, std::size_t at) {
  return bytes.at(at) | unsigned(bytes.at(at + 1)) << 8;
}

TEST(KavrinModule, IsWhatTheComposerWrites) {
  std::vector<std::uint8_t> composed = xm_writer::write(kavrin::compose());
  std::vector<std::uint8_t> committed = committed_module();
  // Stops here when the file is missing, so that this is not reported as a score out of date.
  ASSERT_FALSE(committed.empty()) << module_path;
  // Regenerate with: cmake --build build --target music
  EXPECT_TRUE(composed == committed) << "kavrin.dat is out of date with the score";
}

TEST(KavrinModule, HasTheShapeOfAnIntroTune) {
  std::vector<std::uint8_t> bytes = committed_module();
  // The header words read below reach up to byte 69, so a shorter file must end the test first.
  ASSERT_GT(bytes.size(), 80u);
  EXPECT_LT(bytes.size(), 200u * 1024);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "Extended Module: ");
  unsigned orders = header_word(bytes, 64), restart = header_word(bytes, 66);
  unsigned channels = header_word(bytes, 68);
  EXPECT_GE(channels, 4u);
  EXPECT_GT(restart, 0u) << "the loop skips the intro";
  // The restart is a position in the order list, counted from 0, so it has to be below the number
  // of orders.
  EXPECT_LT(restart, orders);

  openmpt_module *module =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(module, nullptr);
  EXPECT_GE(openmpt_module_get_duration_seconds(module), 60.0);
  // libopenmpt's own count is held against the one read from the header, so the two readings check
  // each other.
  EXPECT_EQ(openmpt_module_get_num_orders(module), int(orders));
  openmpt_module_destroy(module);
}

// Level relative to full scale: 32768 gives 0 and 16384 about -6. Levels below 1 are raised to 1,
// because the logarithm of 0 is minus infinity; silence comes out near -90.
double decibels(double level) { return 20 * std::log10(std::max(level, 1.0) / 32768.0); }

TEST(KavrinModule, SoundsCleanThroughThePlayerAndLoopsWithoutABreak) {
  test_support::test_host_settings settings;
  settings.sound_device = true;
  settings.record_sound = true;
  test_support::test_host host(settings);
  platform::set_current_host(&host);
  xm_set_file_callbacks(music_file_open, music_file_close, music_file_read, music_file_seek,
                        music_file_tell);
  ASSERT_TRUE(xm_init_output(44100, 0));
  xm_song song = xm_load_song(module_path.c_str(), nullptr);
  ASSERT_NE(song, nullptr);
  xm_play(song);

  std::vector<std::uint8_t> bytes = committed_module();
  openmpt_module *module =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(module, nullptr);
  double duration = openmpt_module_get_duration_seconds(module);
  openmpt_module_destroy(module);

  // Four seconds beyond the song's length, so that the jump back to the restart is recorded too. A
  // song of 60 seconds takes 64 * 60 = 3840 blanks.
  int vblanks = int((duration + 4) * 60);
  for (int i = 0; i < vblanks; ++i)
    host.wait_vertical_blank();
  const std::vector<std::int16_t> &sound = host.observations().sound;
  // Left and right samples alternate, so a frame is two values.
  std::size_t frames = sound.size() / 2;

  int peak = 0;
  double energy = 0;
  for (std::int16_t value : sound) {
    peak = std::max(peak, std::abs(int(value)));
    energy += double(value) * value;
  }
  double rms = std::sqrt(energy / double(sound.size()));
  EXPECT_LT(peak, 32767 * 0.95) << "headroom left: no clipping";
  EXPECT_GT(decibels(rms), -24.0) << "loud enough";
  EXPECT_LT(decibels(rms), -12.0) << "not squashed";

  // Never a break longer than a quarter of a second once it has begun, the loop included.
  std::size_t quiet = 0, longest = 0;
  // Starts a tenth of a second in, 4410 frames at 44100 a second, so a quiet start does not count
  // as a break.
  for (std::size_t frame = 4410; frame < frames; ++frame) {
    // Silent means both channels within 63 of zero; one louder frame resets the run.
    bool silent = std::abs(int(sound[2 * frame])) < 64 && std::abs(int(sound[2 * frame + 1])) < 64;
    quiet = silent ? quiet + 1 : 0;
    longest = std::max(longest, quiet);
  }
  EXPECT_LT(longest, 44100u / 4);
  EXPECT_EQ(xm_get_output_stats().short_mixes, 0);

  xm_free_song(song);
  xm_close_output();
  // The host is a local of this test, so the global pointer to it must be cleared before it goes.
  platform::set_current_host(nullptr);
}

} // namespace
