// Plays kavrin.dat for a while through the SDL host's real audio thread while the main thread
// spins on timeGetTime, as the show's pacing wait does, and reports whether the mixing kept up:
//   music_soak [seconds]     (60 by default)
// SDL's disk audio driver is used unless SDL_AUDIODRIVER names another; it paces in real time.
#include "host/sdl/sdl_host.h"
#include "music/music.h"
#include "xm_player.h"
#include "xm_stats.h"

#include <mmsystem.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

int main(int argc, char **argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  if (seconds <= 0)
    seconds = 60;
  std::string output = "/tmp/brevantic_music_soak_" + std::to_string(::getpid()) + ".raw";
  if (!std::getenv("SDL_AUDIODRIVER")) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  }
  platform::sdl_host host(platform::sdl_host_settings{});
  platform::set_current_host(&host);

  xm_set_file_callbacks(music_file_open, music_file_close, music_file_read, music_file_seek,
                        music_file_tell);
  if (!xm_init_output(44100, 0)) {
    std::fprintf(stderr, "music_soak: no sound output\n");
    return 1;
  }
  std::string module = std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat";
  xm_song song = xm_load_song(module.c_str(), nullptr);
  if (!song) {
    std::fprintf(stderr, "music_soak: %s does not load\n", module.c_str());
    return 1;
  }
  xm_play(song);

  // The pacing wait: a busy loop on the millisecond clock, never yielding.
  DWORD start = timeGetTime();
  unsigned long long clock_reads = 0;
  while (timeGetTime() - start < DWORD(seconds) * 1000)
    ++clock_reads;

  xm_output_stats stats = xm_get_output_stats();
  xm_free_song(song);
  xm_close_output();
  std::remove(output.c_str());

  double played = double(stats.frames) / 44100;
  std::printf("played %.2f s of %d s in %lld mixes; main thread read the clock %llu times\n"
              "underruns: %lld late, %lld short; longest gap between mixes: %.1f ms\n"
              "mixing thread: %s, nice %d\n",
              played, seconds, static_cast<long long>(stats.mixes), clock_reads,
              static_cast<long long>(stats.late_mixes), static_cast<long long>(stats.short_mixes),
              double(stats.longest_gap_microseconds) / 1000,
              stats.mixed_on_own_thread ? "its own" : "the main thread", stats.mixing_thread_nice);
  // The disk driver sleeps between buffers without making up for oversleeping, so it plays a
  // little less than the wall clock; what matters is that no mix came late.
  bool kept_pace = played >= seconds * 0.9;
  bool ok = kept_pace && stats.late_mixes == 0 && stats.short_mixes == 0;
  if (!ok)
    std::printf("music_soak: the mixing did not keep up\n");
  return ok ? 0 : 1;
}
