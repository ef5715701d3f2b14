// Renders a module to a WAV file the way the intro hears it, to listen to it or measure it: read
// through the intro's file callbacks, loaded and rendered by the XM player (44100 Hz, 16-bit
// stereo, looping from the restart position, no dither), written by the WAV writer the capture
// uses:
//   render_music <module> <output.wav> [seconds]
// It prints the song's length before it loops, the peak and the RMS level.
#include "host/host.h"
#include "media/wav_file.h"
#include "music/music.h"
#include "xm_module.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render_music <module> <output.wav> [seconds]\n");
    return 2;
  }
  const int rate = platform::intro_sound_rate;
  double seconds = argc > 3 ? std::atof(argv[3]) : 0;
  xm_set_file_callbacks(music_file_open, music_file_close, music_file_read, music_file_seek,
                        music_file_tell);
  xm_song song = xm_load_song(argv[1], nullptr);
  if (!song) {
    std::fprintf(stderr, "%s: not a module the player plays\n", argv[1]);
    return 1;
  }
  double duration = openmpt_module_get_duration_seconds(static_cast<xm::song *>(song)->module);
  if (seconds <= 0)
    seconds = duration;
  std::vector<std::int16_t> stereo(std::size_t(seconds * rate) * 2);
  const int frames = int(stereo.size() / 2);
  const int done = xm::render(static_cast<xm::song *>(song), rate, stereo.data(), frames);
  xm_free_song(song);

  int peak = 0;
  double sum = 0;
  std::size_t clipped = 0;
  for (std::int16_t value : stereo) {
    peak = std::max(peak, std::abs(int(value)));
    sum += double(value) * value;
    clipped += value == 32767 || value == -32768;
  }
  double rms = std::sqrt(sum / double(stereo.size() ? stereo.size() : 1));
  std::printf("length before the loop: %.2f s\nrendered: %.2f s\npeak: %d (%.2f dBFS)\n"
              "RMS: %.0f (%.2f dBFS)\nsamples at full scale: %zu\n",
              duration, double(done) / rate, peak, 20 * std::log10(std::max(peak, 1) / 32768.0),
              rms, 20 * std::log10(std::max(rms, 1.0) / 32768.0), clipped);
  media::wav_file wav;
  if (media::open_wav(wav, argv[2], rate))
    media::append_wav(wav, stereo.data(), frames);
  if (!media::finish_wav(wav)) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
