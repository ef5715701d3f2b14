// A WAV file of 16-bit stereo PCM, written as the sound arrives: the header's sizes are filled
// in when the file is finished.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace media {

struct wav_file {
  std::FILE *file = nullptr;
  int rate = 0;
  std::int64_t frames = 0; // stereo frames written so far
  bool failed = false;     // a write went wrong
};

bool open_wav(wav_file &wav, const std::string &path, int rate);
void append_wav(wav_file &wav, const std::int16_t *stereo, std::int64_t frames);
// Appends silence.
void append_wav_silence(wav_file &wav, std::int64_t frames);
// Fills in the sizes and closes the file; false when any write failed.
bool finish_wav(wav_file &wav);

} // namespace media
