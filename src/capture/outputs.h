// What the capture writes through: the WAV, the frame writer and the video, opened together and
// finished or abandoned together, the first failure kept and named.
#pragma once

#include "capture/capture_options.h"
#include "capture/frame_writer.h"
#include "capture/output_layout.h"
#include "capture/video.h"
#include "media/wav_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

struct outputs {
  output_layout layout;
  media::wav_file wav;
  frame_writer frames;
  bool frames_on = false;
  video_stream video;
  bool video_on = false;
  bool video_refused = false; // ffmpeg took no more pictures: it has ended
  std::string failure;        // the first one, naming the file; empty while none
};

// Opens them all for the layout, the display's blanks of `microseconds_per_blank` apart: false
// with the failure named, and nothing left open.
bool open_outputs(outputs &out, const output_layout &layout, const capture_options &options,
                  std::uint32_t microseconds_per_blank, const std::string &ffmpeg);

// Keeps `failure` where none came before it.
void output_failed(outputs &out, const std::string &failure);

// One picture for the video and, when `number` is not 0, the frame file of that number: false
// once either cannot take it, with the failure kept.
bool write_picture(outputs &out, const std::vector<std::uint8_t> &rgb, int number);
// Sound for the WAV and the video.
void write_sound(outputs &out, const std::int16_t *stereo, std::int64_t frames);

// How the outputs end: each file completed; the sound and frames completed but the video
// stopped, as after a run that failed; or everything stopped and removed, as when the set-up
// failed.
enum class output_ending { complete, video_stopped, abandoned };

// Ends them all as `ending` says, the sound made `sound_frames` long with silence. Every partial
// file goes, and the first failure is kept.
void finish_outputs(outputs &out, std::int64_t sound_frames, output_ending ending);

} // namespace capture
