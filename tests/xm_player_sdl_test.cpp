// The XM player on the SDL host, through SDL's disk audio driver: the real audio thread mixes
// the song and the real output receives it.
#include "host/sdl/sdl_host.h"
#include "music/music.h"
#include "support/files.h"
#include "support/waiting.h"
#include "support/xm_fixtures.h"
#include "xm_player.h"
#include "xm_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class XmPlayerOnSdl : public ::testing::Test {
protected:
  void SetUp() override {
    directory_ = test_support::make_temporary_directory();
    output_ = directory_ + "/output.raw";
    song_path_ = directory_ + "/song.xm";
    test_support::write_file(song_path_, as_string(tone_song()));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
    host_ = std::make_unique<platform::sdl_host>(platform::sdl_host_settings());
    platform::set_current_host(host_.get());
    xm_set_file_callbacks(music_file_open, music_file_close, music_file_read, music_file_seek,
                          music_file_tell);
  }
  void TearDown() override {
    xm_close_output();
    platform::set_current_host(nullptr);
    host_.reset();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    test_support::remove_tree(directory_);
  }
  std::vector<std::int16_t> written() {
    std::ifstream file(output_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    std::vector<std::int16_t> samples(bytes.size() / 2);
    if (!samples.empty()) // before the device's first write the file is empty: no buffers at all
      std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  std::string directory_, output_, song_path_;
  std::unique_ptr<platform::sdl_host> host_;
};

TEST_F(XmPlayerOnSdl, TheOutputReceivesTheSongAtItsPitch) {
  ASSERT_TRUE(xm_init_output(44100, 0));
  xm_song song = xm_load_song(song_path_.c_str(), nullptr);
  ASSERT_NE(song, nullptr);
  ASSERT_TRUE(xm_play(song));
  // Order 0 is 0.96 s of silence; the tone follows. Wait, however long the machine takes, until
  // the device has played more than half a second of it.
  EXPECT_TRUE(test_support::wait_until(
      [&] {
        std::vector<std::int16_t> samples = written();
        auto tone = std::find_if(samples.begin(), samples.end(),
                                 [](std::int16_t sample) { return std::abs(int(sample)) >= 64; });
        return samples.end() - tone > 2 * 44100 * 6 / 10;
      },
      60s, 20ms));
  EXPECT_TRUE(xm_free_song(song));
  xm_output_stats stats = xm_get_output_stats();
  xm_close_output();

  std::vector<std::int16_t> samples = written();
  std::size_t first = 0;
  while (first < samples.size() && std::abs(int(samples[first])) < 64)
    ++first;
  ASSERT_LT(first + 2 * 44100 / 2, samples.size()) << "half a second of tone at least";
  // 440 cycles a second, two zero crossings each, in the left channel.
  int crossings = 0;
  for (std::size_t i = first + 2; i < first + 2 * 44100 / 2; i += 2)
    crossings += (samples[i - 2] < 0) != (samples[i] < 0);
  EXPECT_NEAR(crossings, 440, 6);
  EXPECT_TRUE(stats.mixed_on_own_thread);
  EXPECT_EQ(stats.short_mixes, 0);
  EXPECT_GT(stats.mixes, 0);
}

TEST_F(XmPlayerOnSdl, FreeingWhileTheAudioThreadMixesIsSafe) {
  ASSERT_TRUE(xm_init_output(44100, 0));
  // Each free must wait out a mix in progress on SDL's thread; under AddressSanitizer a mix of
  // a freed song would be caught.
  for (int round = 0; round < 25; ++round) {
    xm_song song = xm_load_song(song_path_.c_str(), nullptr);
    ASSERT_NE(song, nullptr);
    xm_play(song);
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 5 * 7));
    EXPECT_TRUE(xm_free_song(song));
  }
  EXPECT_EQ(xm_get_output_stats().short_mixes, 0);
}

} // namespace
