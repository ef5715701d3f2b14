// The recording: each flip the intro shows, as a frame and a picture of the video for every
// vertical blank, and the sound mixed from the first flip to the end of the last, all counted on
// the emulated display's blanks.
#pragma once

#include "capture/capture_options.h"
#include "capture/outputs.h"
#include "capture/progress.h"
#include "core/pixel_buffer.h"
#include "host/virtual/virtual_host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

struct recording {
  std::uint32_t blank_microseconds = 0;
  int frames_wanted = 0;
  int flips = 0;
  std::uint64_t first_blank = 0, last_blank = 0; // microseconds of the clock
  // The sound's length in frames, once the recording has stopped (its last flip is recorded, or a
  // write failed); -1 while it goes on.
  std::int64_t sound_end = -1;
  std::vector<std::uint8_t> rgb;          // the last flip's picture
  std::vector<std::string> message_boxes; // what the intro's boxes said, as the capture says it
  progress line;
};

// The virtual host's settings for a capture with `options`, its flips, sound and message boxes
// recorded into `recorded` and written to `out`, which live as long as the host.
platform::virtual_host_settings recording_host_settings(const capture_options &options,
                                                        recording &recorded, outputs &out);

// Whether the recording has stopped: nothing more is recorded of the run.
inline bool recording_stopped(const recording &recorded) { return recorded.sound_end >= 0; }

// The seconds of show recorded.
double recorded_show_seconds(const recording &recorded);
// The sound that belongs to the flips recorded, in frames: from the first one's blank to the end
// of the last one's.
std::int64_t recorded_sound_frames(const recording &recorded);

} // namespace capture
