// The XM player over libopenmpt: the module is read through the caller's five file callbacks,
// decoded by libopenmpt, and mixed into the host's audio output whenever the host asks for sound
// (on SDL that is SDL's own audio thread).
#include "xm_player.h"

#include "host/host.h"
#include "xm_stats.h"

#include <libopenmpt/libopenmpt.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {

const char xm_signature[] = "Extended Module: ";
const int xm_signature_length = 17;

#ifndef __EMSCRIPTEN__
// The nice value the mixing thread is raised to: the platform's "time critical" for a thread of
// a normal process.
const int mixing_thread_nice = -20;
#endif

struct file_callbacks {
  xm_open_callback open = nullptr;
  xm_close_callback close = nullptr;
  xm_read_callback read = nullptr;
  xm_seek_callback seek = nullptr;
  xm_tell_callback tell = nullptr;
};

file_callbacks g_callbacks;

bool callbacks_installed() { return g_callbacks.open != nullptr; }

struct song_state {
  openmpt_module *module = nullptr;
};

// Output state. The mix callback reads g_playing only while holding the host's audio lock (the
// host runs the callback under it), and the main thread changes it only under that lock.
bool g_output_open = false;
int g_output_rate = 0;
song_state *g_playing = nullptr;

using clock_type = std::chrono::steady_clock;

// Mixing statistics, touched only by the mix callback or under the audio lock.
xm_output_stats g_stats;
bool g_mixed_song_last_time = false;
clock_type::time_point g_last_mix_time;
std::int64_t g_last_mix_frames = 0;
bool g_priority_checked = false;
std::thread::id g_opener_thread;

// libopenmpt's view of a stream: the handle the open callback returned.
struct stream_cursor {
  xm_file_handle file;
};

std::size_t stream_read(void *stream, void *destination, std::size_t bytes) {
  auto *cursor = static_cast<stream_cursor *>(stream);
  std::size_t total = 0;
  auto *out = static_cast<char *>(destination);
  while (total < bytes) {
    int chunk = int(std::min<std::size_t>(bytes - total, INT_MAX));
    int got = g_callbacks.read(out + total, chunk, cursor->file);
    if (got <= 0)
      break;
    total += std::size_t(std::min(got, chunk));
  }
  return total;
}

int stream_seek(void *stream, std::int64_t offset, int whence) {
  auto *cursor = static_cast<stream_cursor *>(stream);
  if (offset < INT_MIN || offset > INT_MAX)
    return -1;
  signed char origin;
  switch (whence) {
  case OPENMPT_STREAM_SEEK_SET:
    origin = 0;
    break;
  case OPENMPT_STREAM_SEEK_CUR:
    origin = 1;
    break;
  case OPENMPT_STREAM_SEEK_END:
    // libopenmpt learns the file's size this way. A callback that cannot seek from the end
    // fails here, and libopenmpt then reads the stream as an unseekable one.
    origin = 2;
    break;
  default:
    return -1;
  }
  return g_callbacks.seek(cursor->file, int(offset), origin) == 0 ? 0 : -1;
}

std::int64_t stream_tell(void *stream) {
  auto *cursor = static_cast<stream_cursor *>(stream);
  int position = g_callbacks.tell(cursor->file);
  return position < 0 ? -1 : position;
}

bool begins_with_signature(xm_file_handle file) {
  char head[xm_signature_length];
  stream_cursor cursor{file};
  if (stream_read(&cursor, head, sizeof head) != sizeof head)
    return false;
  return std::memcmp(head, xm_signature, xm_signature_length) == 0;
}

openmpt_module *decode_module(xm_file_handle file) {
  stream_cursor cursor{file};
  openmpt_stream_callbacks stream = {stream_read, stream_seek, stream_tell};
  int error = 0;
  const char *error_message = nullptr;
  openmpt_module *module =
      openmpt_module_create2(stream, &cursor, openmpt_log_func_silent, nullptr,
                             openmpt_error_func_ignore, nullptr, &error, &error_message, nullptr);
  openmpt_free_string(error_message);
  return module;
}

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
  clock_type::time_point now = clock_type::now();
  if (song_playing && g_mixed_song_last_time && g_output_rate > 0) {
    auto gap = std::chrono::duration_cast<std::chrono::microseconds>(now - g_last_mix_time).count();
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
  song_state *song = g_playing;
  note_mix_timing(frames, song != nullptr);
  int done = 0;
  if (song) {
    while (done < frames) {
      std::size_t got = openmpt_module_read_interleaved_stereo(
          song->module, g_output_rate, std::size_t(frames - done), stereo + 2 * done);
      if (got == 0)
        break;
      done += int(got);
    }
    if (done < frames)
      ++g_stats.short_mixes;
  }
  std::fill(stereo + 2 * done, stereo + 2 * frames, std::int16_t(0));
}

} // namespace

void xm_set_file_callbacks(xm_open_callback open, xm_close_callback close, xm_read_callback read,
                           xm_seek_callback seek, xm_tell_callback tell) {
  if (!open || !close || !read || !seek || !tell)
    return;
  g_callbacks = {open, close, read, seek, tell};
}

bool xm_init_output(int rate, int) {
  if (!callbacks_installed() || rate <= 0)
    return false;
  if (g_output_open)
    xm_close_output();
  g_output_rate = rate;
  g_stats = xm_output_stats();
  g_mixed_song_last_time = false;
  g_priority_checked = false;
  g_opener_thread = std::this_thread::get_id();
  g_output_open = platform::current_host().open_audio(rate, mix, nullptr);
  return g_output_open;
}

xm_song xm_load_song(const char *file_name, xm_sample_hook) {
  // The sample hook is not called: libopenmpt hands out no raw sample data, and the intro passes
  // none.
  if (!callbacks_installed() || !file_name)
    return nullptr;
  xm_file_handle file = g_callbacks.open(file_name);
  if (file == 0)
    return nullptr;
  openmpt_module *module = nullptr;
  if (begins_with_signature(file) && g_callbacks.seek(file, 0, 0) == 0)
    module = decode_module(file);
  g_callbacks.close(file);
  if (!module)
    return nullptr;
  // Endless play: after the last order libopenmpt goes on at the module's restart position.
  openmpt_module_set_repeat_count(module, -1);
  // No dither: libopenmpt's default adds random noise to the 16-bit samples, so that no two runs
  // of a song would give the same sound. A player of the intro's time did not dither either.
  openmpt_module_ctl_set_integer(module, "dither", 0);
  return new song_state{module};
}

bool xm_play(xm_song song) {
  if (!song || !g_output_open)
    return false;
  platform::host &host = platform::current_host();
  host.lock_audio();
  g_playing = static_cast<song_state *>(song);
  host.unlock_audio();
  return true;
}

bool xm_free_song(xm_song song) {
  if (!song)
    return false;
  auto *state = static_cast<song_state *>(song);
  if (g_output_open) {
    // Once the lock is ours no mix is running, and after the song is detached none can start.
    platform::host &host = platform::current_host();
    host.lock_audio();
    if (g_playing == state)
      g_playing = nullptr;
    host.unlock_audio();
  }
  openmpt_module_destroy(state->module);
  delete state;
  return true;
}

void xm_close_output(void) {
  if (!g_output_open)
    return;
  platform::current_host().close_audio();
  g_output_open = false;
  g_playing = nullptr; // a song left loaded stays silent until it is played again
}

xm_output_stats xm_get_output_stats(void) {
  if (!g_output_open)
    return g_stats;
  platform::host &host = platform::current_host();
  host.lock_audio();
  xm_output_stats snapshot = g_stats;
  host.unlock_audio();
  return snapshot;
}
