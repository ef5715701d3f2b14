#include "media/wav_file.h"

#include <algorithm>
#include <vector>

namespace media {
namespace {

void put_u16(std::uint8_t *at, std::uint32_t value) {
  at[0] = std::uint8_t(value);
  at[1] = std::uint8_t(value >> 8);
}

void put_u32(std::uint8_t *at, std::uint32_t value) {
  put_u16(at, value & 0xFFFF);
  put_u16(at + 2, value >> 16);
}

const int header_bytes = 44;

// RIFF, "fmt " (PCM, 2 channels, 16 bits) and the "data" chunk's header for `data_bytes`.
void make_header(std::uint8_t *header, int rate, std::uint32_t data_bytes) {
  std::copy_n("RIFF", 4, header);
  put_u32(header + 4, 36 + data_bytes);
  std::copy_n("WAVEfmt ", 8, header + 8);
  put_u32(header + 16, 16);
  put_u16(header + 20, 1);
  put_u16(header + 22, 2);
  put_u32(header + 24, std::uint32_t(rate));
  put_u32(header + 28, std::uint32_t(rate) * 4);
  put_u16(header + 32, 4);
  put_u16(header + 34, 16);
  std::copy_n("data", 4, header + 36);
  put_u32(header + 40, data_bytes);
}

} // namespace

bool open_wav(wav_file &wav, const std::string &path, int rate) {
  wav = wav_file{};
  wav.rate = rate;
  wav.file = std::fopen(path.c_str(), "wbe"); // not inherited by ffmpeg
  if (!wav.file)
    return false;
  std::uint8_t header[header_bytes];
  make_header(header, rate, 0);
  wav.failed = std::fwrite(header, 1, header_bytes, wav.file) != header_bytes;
  return !wav.failed;
}

void append_wav(wav_file &wav, const std::int16_t *stereo, std::int64_t frames) {
  if (!wav.file || frames <= 0)
    return;
  std::vector<std::uint8_t> bytes(std::size_t(frames) * 4);
  for (std::size_t i = 0; i < std::size_t(frames) * 2; ++i)
    put_u16(&bytes[i * 2], std::uint16_t(stereo[i]));
  wav.failed = wav.failed || std::fwrite(bytes.data(), 1, bytes.size(), wav.file) != bytes.size();
  wav.frames += frames;
}

void append_wav_silence(wav_file &wav, std::int64_t frames) {
  std::vector<std::int16_t> silence(4096 * 2, 0);
  for (; frames > 0; frames -= 4096)
    append_wav(wav, silence.data(), frames < 4096 ? frames : 4096);
}

bool finish_wav(wav_file &wav) {
  if (!wav.file)
    return false;
  std::uint8_t header[header_bytes];
  make_header(header, wav.rate, std::uint32_t(wav.frames * 4));
  bool ok = !wav.failed && std::fseek(wav.file, 0, SEEK_SET) == 0 &&
            std::fwrite(header, 1, header_bytes, wav.file) == header_bytes;
  ok = std::fclose(wav.file) == 0 && ok;
  wav.file = nullptr;
  return ok;
}

} // namespace media
