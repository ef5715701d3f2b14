/*
 * Encodes and writes the frames as PNG files on a pool of threads fed by one bounded queue.
 * start_frame_writer must come first, queue_frame hands frames over, and finish_frame_writer
 * closes the queue and joins the threads. The first failed write is kept and makes the queue
 * refuse, which the caller sees as false from queue_frame.
 */
#include "capture/frame_writer.h"
#include "capture/interruption.h"
#include "capture/output_layout.h"
#include "media/png_file.h"

#include <cstdio>

namespace capture {
namespace {

void write_frames(frame_writer &writer) {
  frame_job job;
  while (queue_take(writer.jobs, job)) {
    // After a failure the rest is taken and dropped: the capture stops.
    if (queue_refused(writer.jobs))
      continue;
    std::string path = writer.directory + "/" + frame_file_name(job.number), error;
    bool written = false;
    if (!begin_file_write()) {
      error = "the capture is ending";
    } else {
      written = media::write_png(path, job.rgb.data(), writer.width, writer.height, 3, &error);
      end_file_write();
    }
    if (!written) {
      {
        std::lock_guard<std::mutex> held(writer.failure_lock);
        if (writer.failure.empty())
          writer.failure = "cannot write " + path + ": " + error;
      }
      // Refuses only after the failure is stored, so a caller turned away by queue_frame finds the
      // reason in writer.failure.
      queue_refuse(writer.jobs);
    }
  }
}

} // namespace

void start_frame_writer(frame_writer &writer, const std::string &directory, int width, int height,
                        int threads) {
  writer.directory = directory;
  writer.width = width;
  writer.height = height;
  writer.jobs.most_cost = std::size_t(threads) * 2;
  for (int i = 0; i < threads; ++i)
    writer.threads.emplace_back(write_frames, std::ref(writer));
}

bool queue_frame(frame_writer &writer, int number, std::vector<std::uint8_t> rgb) {
  return queue_put(writer.jobs, frame_job{number, std::move(rgb)}, 1) == put_outcome::queued;
}

std::string finish_frame_writer(frame_writer &writer) {
  queue_close(writer.jobs, false);
  for (std::thread &thread : writer.threads)
    thread.join();
  writer.threads.clear();
  // Read without failure_lock, as the threads that write it have ended.
  return writer.failure;
}

} // namespace capture
