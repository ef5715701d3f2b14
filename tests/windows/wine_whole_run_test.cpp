// The native Windows build, x86_64, run under Wine as a user runs it: its own window in a virtual
// desktop on Xvfb, its music through waveOut into an ALSA device that writes a WAV file, Escape
// typed through the X server, and the run log it leaves.
#include "music/music.h"
#include "windows/under_wine.h"
#include "xm_module.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Stereo frames of exact silence from `at` on.
std::size_t silent_frames(const std::vector<std::int16_t> &stereo, std::size_t at) {
  std::size_t end = at;
  while (end + 1 < stereo.size() && stereo[end] == 0 && stereo[end + 1] == 0)
    end += 2;
  return (end - at) / 2;
}

struct sound_comparison {
  std::size_t compared = 0;      // samples
  std::size_t differing = 0;     // samples
  int largest_difference = 0;    // in steps of a 16-bit sample
  std::size_t silence_added = 0; // frames
};

// Compares what reached the device with the player's own samples. Wine's audio driver adds a
// lead-in of silence (10 ms) whenever its device has run dry: here, when the ALSA null device,
// which runs faster than real time, took the queued sound before the mixing thread woke. Such
// runs of silence that the music does not have are counted and passed over.
sound_comparison compare_sound(const std::vector<std::int16_t> &captured,
                               const std::vector<std::int16_t> &reference) {
  const std::size_t shortest_added_silence = 64; // frames; a driver period is hundreds
  sound_comparison result;
  std::size_t c = 0, r = 0;
  while (c + 1 < captured.size() && r + 1 < reference.size()) {
    std::size_t silence = silent_frames(captured, c);
    if (silence >= shortest_added_silence) {
      std::size_t in_music = silent_frames(reference, r);
      if (silence > in_music) {
        result.silence_added += silence - in_music;
        c += 2 * (silence - in_music);
        continue;
      }
    }
    for (int channel = 0; channel < 2; ++channel) {
      int difference = std::abs(captured[c + channel] - reference[r + channel]);
      result.differing += difference != 0;
      result.largest_difference = std::max(result.largest_difference, difference);
    }
    result.compared += 2;
    c += 2;
    r += 2;
  }
  return result;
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

  // The sound that reached the device is the module's own. The Windows player decodes with the
  // same libopenmpt source as the Linux player, built by another compiler over another C
  // runtime: a sample may come out one step apart where the two round differently.
  std::vector<std::int16_t> captured = test_support::read_wav_samples(wine_->sound_capture());
  ASSERT_GT(captured.size(), std::size_t(2 * output_rate)) << "less than a second of sound";
  // Once more than was captured: the added silence makes the capture the longer of the two.
  std::vector<std::int16_t> reference =
      linux_player_render(BREVANTIC_SOURCE_DIR "/kavrin.dat", captured.size() / 2);
  sound_comparison sound = compare_sound(captured, reference);
  EXPECT_GT(sound.compared, std::size_t(2 * output_rate));
  EXPECT_LE(sound.largest_difference, 1)
      << sound.differing << " of " << sound.compared << " samples differ";
  RecordProperty("seconds_compared", std::to_string(double(sound.compared / 2) / output_rate));
  RecordProperty("samples_one_step_apart", std::to_string(sound.differing));
  RecordProperty("silent_frames_added_by_wine", std::to_string(sound.silence_added));
  std::printf("sound: %zu samples compared, %zu one step apart, largest difference %d; Wine added "
              "%zu frames of silence\n",
              sound.compared, sound.differing, sound.largest_difference, sound.silence_added);
}

} // namespace
