// The XM player's output through the host: the song (xm_module.cpp) is mixed into the host's
// audio output whenever the host asks for sound (on SDL that is SDL's own audio thread).
#include "core/fault_plan.h"
#include "host/host.h"
#include "xm_module.h"
#include "xm_stats.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

#ifndef __EMSCRIPTEN__
// The nice value the mixing thread is raised to: the platform's "time critical" for a thread of
// a normal process.
const int mixing_thread_nice = -20;
#endif

// Output state. The mix callback reads g_playing only while holding the host's audio lock (the
// host runs the callback under it), and the main thread changes it only under that lock.
bool g_output_open = false;
int g_output_rate = 0;
xm::song *g_playing = nullptr;

using clock_type = std::chrono::steady_clock;

std::int64_t steady_microseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now().time_since_epoch())
      .count();
}

// Mixing statistics, touched only by the mix callback or under the audio lock.
xm_output_stats g_stats;
xm_mix_clock g_mix_clock = steady_microseconds;
bool g_mixed_song_last_time = false;
std::int64_t g_last_mix_time = 0;
std::int64_t g_last_mix_frames = 0;
bool g_priority_checked = false;
std::thread::id g_opener_thread;

void note_mixing_thread() {
  g_priority_checked = true;
  g_stats.mixed_on_own_thread = std::this_thread::get_id() != g_opener_thread;
#ifdef __EMSCRIPTEN__
  // A web page has no thread priorities: its sound is mixed between frames on the main thread.
  g_stats.mixing_thread_nice = 0;
#else
  pid_t thread = pid_t(syscall(SYS_gettid));
  // Only a thread of the output's own may be raised: a host that mixes on the caller's thread
  // must keep that thread's priority as it was.
  if (g_stats.mixed_on_own_thread && getpriority(PRIO_PROCESS, id_t(thread)) > mixing_thread_nice)
    setpriority(PRIO_PROCESS, id_t(thread), mixing_thread_nice); // not permitted: stays as is
  g_stats.mixing_thread_nice = getpriority(PRIO_PROCESS, id_t(thread));
#endif
}

void note_mix_timing(std::int64_t frames, bool song_playing) {
  std::int64_t now = g_mix_clock();
  if (song_playing && g_mixed_song_last_time && g_output_rate > 0) {
    std::int64_t gap = now - g_last_mix_time;
    g_stats.longest_gap_microseconds =
        std::max<std::int64_t>(g_stats.longest_gap_microseconds, gap);
    std::int64_t given_microseconds = g_last_mix_frames * 1000000 / g_output_rate;
    if (gap > 2 * given_microseconds)
      ++g_stats.late_mixes;
  }
  g_mixed_song_last_time = song_playing;
  g_last_mix_time = now;
  g_last_mix_frames = frames;
}

void mix(void *, std::int16_t *stereo, int frames) {
  if (frames <= 0)
    return;
  if (!g_priority_checked)
    note_mixing_thread();
  ++g_stats.mixes;
  g_stats.frames += frames;
  xm::song *song = g_playing;
  note_mix_timing(frames, song != nullptr);
  if (!song) {
    std::fill(stereo, stereo + 2 * frames, std::int16_t(0));
    return;
  }
  if (xm::render(song, g_output_rate, stereo, frames) < frames)
    ++g_stats.short_mixes;
}

} // namespace

bool xm::file_call_fails(const char *call) { return platform::fault_for_call(call) != 0; }

bool xm_init_output(int rate, int) {
  if (!xm::callbacks_installed() || rate <= 0)
    return false;
  if (g_output_open)
    xm_close_output();
  g_output_rate = rate;
  g_stats = xm_output_stats();
  g_mixed_song_last_time = false;
  g_priority_checked = false;
  g_opener_thread = std::this_thread::get_id();
  // A planned fault stands for a device that is busy or refuses the format.
  g_output_open = platform::fault_for_call("xm_init_output") == 0 &&
                  platform::current_audio().open_audio(rate, mix, nullptr);
  return g_output_open;
}

bool xm_play(xm_song song) {
  if (!song || !g_output_open || platform::fault_for_call("xm_play"))
    return false;
  platform::host_audio &host = platform::current_audio();
  host.lock_audio();
  g_playing = static_cast<xm::song *>(song);
  host.unlock_audio();
  return true;
}

bool xm_free_song(xm_song song) {
  if (!song)
    return false;
  auto *state = static_cast<xm::song *>(song);
  if (g_output_open) {
    // Once the lock is ours no mix is running, and after the song is detached none can start.
    platform::host_audio &host = platform::current_audio();
    host.lock_audio();
    if (g_playing == state)
      g_playing = nullptr;
    host.unlock_audio();
  }
  xm::destroy(state);
  return true;
}

void xm_close_output(void) {
  if (!g_output_open)
    return;
  platform::current_audio().close_audio();
  g_output_open = false;
  g_playing = nullptr; // a song left loaded stays silent until it is played again
}

void xm_set_mix_clock(xm_mix_clock microseconds_now) {
  xm_mix_clock clock = microseconds_now ? microseconds_now : steady_microseconds;
  if (!g_output_open) {
    g_mix_clock = clock;
    return;
  }
  platform::host_audio &host = platform::current_audio();
  host.lock_audio();
  g_mix_clock = clock;
  host.unlock_audio();
}

xm_output_stats xm_get_output_stats(void) {
  if (!g_output_open)
    return g_stats;
  platform::host_audio &host = platform::current_audio();
  host.lock_audio();
  xm_output_stats snapshot = g_stats;
  host.unlock_audio();
  return snapshot;
}
