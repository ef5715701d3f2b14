// The video of a capture: the ffmpeg program encodes the frames and the sound as the intro makes
// them, read from two pipes, so nothing is written to disk and read back for it.
#pragma once

#include "capture/bounded_queue.h"
#include "capture/video_picture.h"

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace capture {

// What the video is made of: its frame, the pixel format its pictures take, the display's
// vertical blank (a picture for each) and the processors its making and encoding may use.
struct video_plan {
  video_frame frame;
  picture_format format = picture_format::yuv444;
  std::uint32_t microseconds_per_blank = 0;
  int processors = 1;
};

// The plan for a video named `video_name` (its extension chooses the container and so the
// pixel format), of `frame`, on the processors this process may run on.
video_plan plan_video(const std::string &video_name, const video_frame &frame,
                      std::uint32_t microseconds_per_blank);

// ffmpeg's command line: the plan's pictures, ready to encode, on standard input, one for every
// vertical blank, and 16-bit stereo at `sound_rate` on descriptor 3, written to `output`. The
// container comes from `video_name`'s extension, which `output` may not share (a partial name
// has it too, see partial_path).
std::vector<std::string> video_arguments(const std::string &ffmpeg, const std::string &video_name,
                                         const std::string &output, const video_plan &plan,
                                         int sound_rate);

// One of ffmpeg's input pipes, written by a thread of its own from a queue. ffmpeg opens its
// inputs one after the other before it reads them side by side, and reads a whole packet of
// sound (1024 frames, 23 blanks at 1000 Hz) before it reads on: so the intro must be able to
// run ahead of a pipe that ffmpeg is not reading yet, up to the queue's bound.
// A failed write (ffmpeg has ended) refuses the queue; a queue that stays full for seconds, with
// ffmpeg taking nothing, is stalled.
struct pipe_feed {
  int pipe = -1;
  std::thread thread;
  bounded_queue<std::vector<std::uint8_t>> chunks; // bounded by bytes
};

struct video_stream {
  pid_t ffmpeg = -1;
  // The display's pictures, in a bounded queue (the intro waits for ffmpeg beyond it), each
  // made into the video's picture by the feed's thread and its helpers.
  pipe_feed pictures;
  picture_maker maker;
  pipe_feed sound; // unbounded: it is small, and ffmpeg must always have the sound it needs
  // What ffmpeg writes to its standard error, kept to say why it failed.
  std::thread message_thread;
  std::string messages;
};

// Starts ffmpeg with `arguments` (see video_arguments, of the same plan); false when it could
// not be started.
bool start_video(video_stream &video, const std::vector<std::string> &arguments,
                 const video_plan &plan);
// The display's picture as RGB bytes; false when ffmpeg does not take it: it has ended.
bool send_video_picture(video_stream &video, const std::uint8_t *rgb, std::size_t bytes);
void send_video_sound(video_stream &video, const std::int16_t *stereo, std::int64_t frames);
// Ends both streams (or stops ffmpeg at once when `abandon`) and waits for it: its exit status,
// 0 on success. An ffmpeg that stalled is given two seconds to end, then killed.
int finish_video(video_stream &video, bool abandon);
// Whether ffmpeg stopped taking what it was sent without ending.
bool video_stalled(const video_stream &video);
// The last line ffmpeg wrote to its standard error, empty when it wrote none.
std::string last_video_message(const video_stream &video);

} // namespace capture
