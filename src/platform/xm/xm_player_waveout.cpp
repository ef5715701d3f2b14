// The XM player's output on Windows: the default wave output device through waveOut, fed by a
// mixing thread of the player's own at THREAD_PRIORITY_TIME_CRITICAL. The device is opened
// without a notification callback; the thread finds the buffers the device has finished with by
// their WHDR_INQUEUE flag and refills them with the song (xm_module.cpp).
#include "xm_module.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>

namespace {

// Six buffers of 1024 frames: about 140 ms queued at 44100 Hz, several times the longest sleep
// of the thread (Sleep rounds up to the system's timer tick, 15.6 ms by default).
const int buffer_count = 6;
const int buffer_frames = 1024;
const DWORD poll_milliseconds = 5;

struct wave_buffer {
  WAVEHDR header;
  std::int16_t stereo[2 * buffer_frames];
};

HWAVEOUT g_wave_out = nullptr;
int g_output_rate = 0;
wave_buffer g_buffers[buffer_count];

// The mixing thread and the song it plays. g_playing is set before the thread starts and read
// only by it; g_stop asks it to end.
HANDLE g_mixing_thread = nullptr;
HANDLE g_first_buffers_queued = nullptr;
xm::song *g_playing = nullptr;
volatile LONG g_stop = 0;

bool buffer_in_queue(const wave_buffer &buffer) {
  // The device sets and clears the flag from its own thread.
  return (static_cast<const volatile DWORD &>(buffer.header.dwFlags) & WHDR_INQUEUE) != 0;
}

// Mixes into every buffer the device does not hold and hands it over; false when the device
// refuses one.
bool refill_free_buffers() {
  for (wave_buffer &buffer : g_buffers) {
    if (buffer_in_queue(buffer))
      continue;
    xm::render(g_playing, g_output_rate, buffer.stereo, buffer_frames);
    if (waveOutWrite(g_wave_out, &buffer.header, sizeof buffer.header) != MMSYSERR_NOERROR)
      return false;
  }
  return true;
}

DWORD WINAPI mixing_thread(LPVOID) {
  bool running = refill_free_buffers();
  SetEvent(g_first_buffers_queued);
  while (running && InterlockedCompareExchange(&g_stop, 0, 0) == 0) {
    Sleep(poll_milliseconds);
    running = refill_free_buffers();
  }
  return 0;
}

void stop_mixing() {
  if (!g_mixing_thread)
    return;
  InterlockedExchange(&g_stop, 1);
  WaitForSingleObject(g_mixing_thread, INFINITE);
  CloseHandle(g_mixing_thread);
  g_mixing_thread = nullptr;
  g_playing = nullptr;
}

void release_buffers() {
  for (wave_buffer &buffer : g_buffers)
    if (buffer.header.dwFlags & WHDR_PREPARED)
      waveOutUnprepareHeader(g_wave_out, &buffer.header, sizeof buffer.header);
}

} // namespace

// The native build has no fault plan: its file calls fail only on their own.
bool xm::file_call_fails(const char *) { return false; }

bool xm_init_output(int rate, int) {
  if (!xm::callbacks_installed() || rate <= 0)
    return false;
  if (g_wave_out)
    xm_close_output();
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = DWORD(rate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
    return false;
  g_wave_out = device;
  g_output_rate = rate;
  for (wave_buffer &buffer : g_buffers) {
    buffer.header = WAVEHDR();
    buffer.header.lpData = reinterpret_cast<LPSTR>(buffer.stereo);
    buffer.header.dwBufferLength = sizeof buffer.stereo;
    if (waveOutPrepareHeader(g_wave_out, &buffer.header, sizeof buffer.header) !=
        MMSYSERR_NOERROR) {
      xm_close_output();
      return false;
    }
  }
  return true;
}

bool xm_play(xm_song song) {
  if (!song || !g_wave_out)
    return false;
  stop_mixing();
  g_playing = static_cast<xm::song *>(song);
  g_stop = 0;
  g_first_buffers_queued = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!g_first_buffers_queued) {
    g_playing = nullptr;
    return false;
  }
  g_mixing_thread = CreateThread(nullptr, 0, mixing_thread, nullptr, CREATE_SUSPENDED, nullptr);
  if (g_mixing_thread) {
    SetThreadPriority(g_mixing_thread, THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(g_mixing_thread);
    // The sound is running once the first buffers are in the device's queue.
    WaitForSingleObject(g_first_buffers_queued, INFINITE);
  } else {
    g_playing = nullptr;
  }
  CloseHandle(g_first_buffers_queued);
  g_first_buffers_queued = nullptr;
  return g_mixing_thread != nullptr;
}

bool xm_free_song(xm_song song) {
  if (!song)
    return false;
  auto *state = static_cast<xm::song *>(song);
  if (g_playing == state)
    stop_mixing(); // returns once the thread has ended: nothing mixes the song any more
  xm::destroy(state);
  return true;
}

void xm_close_output(void) {
  if (!g_wave_out)
    return;
  stop_mixing(); // a song left loaded stays silent until it is played again
  waveOutReset(g_wave_out);
  release_buffers();
  waveOutClose(g_wave_out);
  g_wave_out = nullptr;
}
