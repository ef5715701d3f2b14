// The capture's PNG frames, encoded and written on threads of their own beside the intro. Each
// frame is encoded alone, so its file has the same bytes whichever thread makes it.
#pragma once

#include "capture/bounded_queue.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace capture {

struct frame_job {
  int number = 0; // 1-based: the file's name
  std::vector<std::uint8_t> rgb;
};

struct frame_writer {
  std::string directory;
  int width = 0, height = 0;
  std::vector<std::thread> threads;
  bounded_queue<frame_job> jobs; // two frames for each thread: the intro waits beyond them
  std::mutex failure_lock;
  std::string failure; // the first file that could not be written and why; empty while none
};

void start_frame_writer(frame_writer &writer, const std::string &directory, int width, int height,
                        int threads);
// Hands over one frame's RGB pixels, waiting while the threads are that far behind. False once a
// frame could not be written: the capture then stops.
bool queue_frame(frame_writer &writer, int number, std::vector<std::uint8_t> rgb);
// Writes what is queued and ends the threads; returns the first failure, empty when none.
std::string finish_frame_writer(frame_writer &writer);

} // namespace capture
