#include "capture/frame_writer.h"
#include "capture/png_file.h"

#include <cstdio>

namespace capture {
namespace {

void write_frames(frame_writer &writer) {
  std::unique_lock<std::mutex> held(writer.lock);
  for (;;) {
    writer.job_waiting.wait(held, [&] { return writer.closing || !writer.jobs.empty(); });
    if (writer.jobs.empty())
      return;
    frame_job job = std::move(writer.jobs.front());
    writer.jobs.pop_front();
    writer.room_free.notify_one();
    bool give_up = !writer.failure.empty();
    held.unlock();
    std::string path = writer.directory + "/" + frame_file_name(job.number), error;
    bool written =
        give_up || write_png(path, job.rgb.data(), writer.width, writer.height, 3, &error);
    held.lock();
    if (!written && writer.failure.empty())
      writer.failure = "cannot write " + path + ": " + error;
  }
}

} // namespace

std::string frame_file_name(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "%06d.png", number);
  return name;
}

void start_frame_writer(frame_writer &writer, const std::string &directory, int width, int height,
                        int threads) {
  writer.directory = directory;
  writer.width = width;
  writer.height = height;
  writer.most_waiting = std::size_t(threads) * 2;
  for (int i = 0; i < threads; ++i)
    writer.threads.emplace_back(write_frames, std::ref(writer));
}

bool queue_frame(frame_writer &writer, int number, std::vector<std::uint8_t> rgb) {
  std::unique_lock<std::mutex> held(writer.lock);
  writer.room_free.wait(held, [&] { return writer.jobs.size() < writer.most_waiting; });
  if (!writer.failure.empty())
    return false;
  writer.jobs.push_back({number, std::move(rgb)});
  writer.job_waiting.notify_one();
  return true;
}

std::string finish_frame_writer(frame_writer &writer) {
  {
    std::lock_guard<std::mutex> held(writer.lock);
    writer.closing = true;
  }
  writer.job_waiting.notify_all();
  for (std::thread &thread : writer.threads)
    thread.join();
  writer.threads.clear();
  return writer.failure;
}

} // namespace capture
