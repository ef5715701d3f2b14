// The video of a capture, made by the ffmpeg program from the frames and the sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// The program's full path when `name` is an executable file in a folder of PATH; empty when not.
std::string find_program(const std::string &name);

// The concat list ffmpeg reads: each frame's picture with how long it shows, in seconds.
std::string frame_list(const std::vector<std::string> &pictures,
                       const std::vector<std::uint64_t> &durations_microseconds);

// Runs `ffmpeg` on the list and the WAV file and writes `video_path`, whose extension chooses the
// format, at a constant rate of `refresh_hz` frames a second: one for every vertical blank, a
// frame repeated where the intro did not flip, `blanks` frames in all. Returns ffmpeg's exit
// status (0 on success), or -1 when it could not be started.
int make_video(const std::string &ffmpeg, const std::string &list_path, const std::string &wav_path,
               int refresh_hz, std::uint64_t blanks, const std::string &video_path);

} // namespace capture
