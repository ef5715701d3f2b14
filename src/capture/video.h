// The video of a capture: the ffmpeg program encodes the frames and the sound as the intro makes
// them, read from two pipes, so nothing is written to disk and read back for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace capture {

// The program's full path when `name` is an executable file in a folder of PATH; empty when not.
std::string find_program(const std::string &name);

// ffmpeg's command line: 320x240 RGB pictures on standard input, one for every vertical blank of
// `microseconds_per_blank`, and 44100 Hz 16-bit stereo on descriptor 3, written to `output`
// with each display pixel a scale×scale block. The container comes from `video_name`'s
// extension, which `output` may not share (a partial name has it too, see partial_path).
std::vector<std::string> video_arguments(const std::string &ffmpeg, const std::string &video_name,
                                         const std::string &output, int scale,
                                         std::uint32_t microseconds_per_blank);

struct video_stream {
  pid_t ffmpeg = -1;
  int picture_pipe = -1;
  bool broken = false; // a write failed: ffmpeg has ended
  // The sound goes through a thread of its own, so that ffmpeg can always read the sound it
  // needs to go on with the pictures, however it interleaves its reading.
  std::thread sound_thread;
  std::mutex sound_lock;
  std::condition_variable sound_waiting;
  std::vector<std::int16_t> sound;
  bool sound_closing = false;
  int sound_pipe = -1;
  // What ffmpeg writes to its standard error, kept to say why it failed.
  std::thread message_thread;
  std::string messages;
};

// Starts ffmpeg with `arguments`; false when it could not be started.
bool start_video(video_stream &video, const std::vector<std::string> &arguments);
// False when ffmpeg does not take it: it has ended.
bool send_video_picture(video_stream &video, const std::uint8_t *rgb, std::size_t bytes);
void send_video_sound(video_stream &video, const std::int16_t *stereo, std::int64_t frames);
// Ends both streams (or stops ffmpeg at once when `abandon`) and waits for it: its exit status,
// 0 on success.
int finish_video(video_stream &video, bool abandon);
// The last line ffmpeg wrote to its standard error, empty when it wrote none.
std::string last_video_message(const video_stream &video);

} // namespace capture
