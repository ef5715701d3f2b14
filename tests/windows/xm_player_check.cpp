// The XM player's waveOut output, checked where it runs: a Windows program (run under Wine by
// wine_run_test.cpp) that calls the six xm_ operations as the intro does and looks at what they
// leave behind: the file closed after the load, the mixing thread and its priority, the thread
// gone when xm_free_song returns. It prints one line per failed check and exits with their
// number; kavrin.dat must be in the current folder.
#include "music/music.h"
#include "program_checks.h"
#include "xm_player.h"

#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <set>
#include <vector>

namespace {

// The intro's own file callbacks, counted.
int g_open_files = 0;
xm_file_handle counted_open(const char *name) {
  xm_file_handle file = music_file_open(name);
  g_open_files += file != 0;
  return file;
}
int counted_close(xm_file_handle file) {
  int result = music_file_close(file);
  g_open_files -= result == 0;
  return result;
}

void install_callbacks() {
  xm_set_file_callbacks(counted_open, counted_close, music_file_read, music_file_seek,
                        music_file_tell);
}

std::set<DWORD> threads_of_this_process() {
  std::set<DWORD> threads;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return threads;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId())
      threads.insert(entry.th32ThreadID);
  CloseHandle(snapshot);
  return threads;
}

struct started_thread {
  HANDLE handle;
  int priority;
};

void check_refusals() {
  check(!xm_init_output(44100, 0), "the output opens without file callbacks");
  xm_set_file_callbacks(counted_open, counted_close, music_file_read, nullptr, music_file_tell);
  check(!xm_init_output(44100, 0), "a set of callbacks with a null one was installed");
  install_callbacks();
  check(xm_load_song("no such file.xm", nullptr) == nullptr, "a missing file loads");
  FILE *other = std::fopen("not_a_module.dat", "wb");
  std::fputs("Extended Modula: not quite the signature, and then some more bytes", other);
  std::fclose(other);
  check(xm_load_song("not_a_module.dat", nullptr) == nullptr, "a file of another format loads");
  check(g_open_files == 0, "a refused file stays open");
  std::remove("not_a_module.dat");
}

void check_play_and_free() {
  check(xm_init_output(44100, 0), "the output does not open at 44100 Hz, 16-bit stereo");
  xm_song song = xm_load_song("kavrin.dat", nullptr);
  check(song != nullptr, "kavrin.dat does not load");
  check(g_open_files == 0, "kavrin.dat stays open after the load");
  if (!song)
    return;

  std::set<DWORD> before = threads_of_this_process();
  check(xm_play(song), "xm_play fails");
  std::vector<started_thread> started;
  for (DWORD id : threads_of_this_process()) {
    if (before.count(id))
      continue;
    HANDLE handle = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id);
    if (handle)
      started.push_back({handle, GetThreadPriority(handle)});
  }
  check(!started.empty(), "xm_play starts no thread");
  Sleep(300); // the song plays on without the caller

  check(xm_free_song(song), "xm_free_song fails");
  // The mixing thread has ended by the time xm_free_song returns; the system's own audio
  // threads, if any, go on until the output is closed.
  int ended = 0, ended_time_critical = 0;
  for (const started_thread &thread : started) {
    if (WaitForSingleObject(thread.handle, 0) == WAIT_OBJECT_0) {
      ++ended;
      ended_time_critical += thread.priority == THREAD_PRIORITY_TIME_CRITICAL;
    }
    CloseHandle(thread.handle);
  }
  check(ended == 1, "xm_free_song returns before the mixing thread has ended");
  check(ended_time_critical == 1, "the mixing thread was not at THREAD_PRIORITY_TIME_CRITICAL");
  xm_close_output();
}

void check_reopen_and_close_while_playing() {
  check(xm_init_output(44100, 0), "the output does not open a second time");
  xm_song song = xm_load_song("kavrin.dat", nullptr);
  check(song && xm_play(song), "a second song does not play");
  Sleep(100);
  xm_close_output(); // stops the mixing; the song stays loaded until it is freed
  check(!xm_play(song), "a song plays on a closed output");
  check(xm_free_song(song), "freeing a song after the output closed fails");
}

} // namespace

int main() {
  check_refusals();
  check_play_and_free();
  check_reopen_and_close_while_playing();
  std::printf("%d failed\n", g_failures);
  return g_failures;
}
