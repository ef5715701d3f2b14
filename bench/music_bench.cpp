// The XM player's mixing of kavrin.dat, one SDL-sized buffer (1024 frames, 23.2 ms of sound) at
// a time, beside libopenmpt rendering the same buffers directly: the player's own cost, and how
// much of the audio thread's time the music takes.
#include "host/virtual/virtual_host.h"
#include "music/music.h"
#include "xm_player.h"

#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const int buffer_frames = 1024;
const std::string module_path = std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat";

std::vector<char> module_bytes() {
  std::ifstream in(module_path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void player_mix(benchmark::State &state) {
  // The test host mixes one buffer at each vertical blank, on the calling thread.
  platform::virtual_host_settings settings;
  settings.sound_device = true;
  settings.mixing = platform::sound_mixing::fixed_frames;
  settings.mix_frames_per_vblank = buffer_frames;
  platform::virtual_host host(settings);
  platform::set_current_host(&host);
  xm_set_file_callbacks(music_file_open, music_file_close, music_file_read, music_file_seek,
                        music_file_tell);
  xm_song song = xm_init_output(44100, 0) ? xm_load_song(module_path.c_str(), nullptr) : nullptr;
  if (!song) {
    state.SkipWithError("kavrin.dat does not play");
    return;
  }
  xm_play(song);
  for (auto _ : state)
    host.wait_vertical_blank();
  state.SetItemsProcessed(state.iterations() * buffer_frames);
  xm_free_song(song);
  xm_close_output();
  platform::set_current_host(nullptr);
}
BENCHMARK(player_mix);

void libopenmpt_render(benchmark::State &state) {
  std::vector<char> bytes = module_bytes();
  openmpt_module *module =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!module) {
    state.SkipWithError("kavrin.dat does not load");
    return;
  }
  openmpt_module_set_repeat_count(module, -1);
  for (auto _ : state) {
    // The same per-buffer work as the host: a fresh buffer, then the render.
    std::vector<std::int16_t> buffer(buffer_frames * 2);
    openmpt_module_read_interleaved_stereo(module, 44100, buffer_frames, buffer.data());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * buffer_frames);
  openmpt_module_destroy(module);
}
BENCHMARK(libopenmpt_render);

} // namespace
