// The native Windows build, x86_64, run under Wine as a user runs it: its own window in a virtual
// desktop on Xvfb, its music through waveOut into an ALSA device that writes a WAV file, Escape
// typed through the X server, and the run log it leaves. And the XM player's waveOut output on
// its own, called as the intro calls it.
#include "music/music.h"
#include "windows/under_wine.h"
#include "xm_module.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const int output_rate = 44100;

// What the Linux player renders of kavrin.dat from its start: the reference for the Windows
// player's sound, which shares the decoding and differs only in how it reaches the device.
std::vector<std::int16_t> linux_player_render(const std::string &module, std::size_t frames) {
  xm_set_file_callbacks(music_file_open, music_file_close, music_file_read, music_file_seek,
                        music_file_tell);
  auto *song = static_cast<xm::song *>(xm_load_song(module.c_str(), nullptr));
  std::vector<std::int16_t> stereo(2 * frames);
  if (song) {
    xm::render(song, output_rate, stereo.data(), int(frames));
    xm::destroy(song);
  }
  return stereo;
}

// Where the sound begins: the first sample that is not silence, at a whole stereo frame.
std::size_t first_sound(const std::vector<std::int16_t> &samples) {
  std::size_t at = 0;
  while (at < samples.size() && samples[at] == 0)
    ++at;
  return at & ~std::size_t(1);
}

TEST_F(UnderWine, XmPlayerPlaysThroughWaveOutOnAThreadOfItsOwn) {
  std::string output;
  int status = wine_->run(WINDOWS_XM_PLAYER_CHECK, 60, output);
  EXPECT_EQ(status, 0) << output;
}

TEST_F(UnderWine, IntroRunsInSixteenBitsWithItsMusicAndEndsOnEscape) {
  fs::remove(wine_->sound_capture());
  // Three seconds of music have reached the device.
  auto music_played = [] {
    std::error_code missing;
    auto size = fs::file_size(wine_->sound_capture(), missing);
    return !missing && size > 3 * output_rate * 4;
  };
  std::string log =
      run_until_escape(WINDOWS_EXE_X86_64, {}, music_played, "the music did not play");
  // Wine's virtual desktop offers 320×240 at 8, 16 and 32 bits: the 24-bit mode fails and the
  // intro falls back to 16.
  EXPECT_NE(log.find(" - Videomode : 320x240x16bpp support.\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" - Soundmode : Sound is on.\r\n"), std::string::npos) << log;

  // The sound that reached the device is the module's own, sample for sample.
  std::vector<std::int16_t> captured = testing_support::read_wav_samples(wine_->sound_capture());
  std::size_t start = first_sound(captured);
  ASSERT_GT(captured.size(), start + 2 * output_rate) << "less than a second of sound";
  std::vector<std::int16_t> music(captured.begin() + std::ptrdiff_t(start), captured.end());
  std::vector<std::int16_t> reference =
      linux_player_render(BREVANTIC_SOURCE_DIR "/kavrin.dat", music.size() / 2);
  reference.erase(reference.begin(), reference.begin() + std::ptrdiff_t(first_sound(reference)));
  std::size_t compared = std::min(music.size(), reference.size());
  std::size_t differing = 0, first_difference = compared;
  for (std::size_t i = 0; i < compared; ++i) {
    if (music[i] != reference[i]) {
      ++differing;
      first_difference = std::min(first_difference, i);
    }
  }
  EXPECT_EQ(differing, 0u) << "of " << compared << " samples; the first at frame "
                           << first_difference / 2;
  RecordProperty("captured_seconds", std::to_string(double(compared / 2) / output_rate));
}

} // namespace
