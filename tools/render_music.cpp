// Renders a module to a WAV file the way the intro hears it (44100 Hz, 16-bit stereo, looping
// from the restart position), to listen to it or measure it:
//   render_music <module> <output.wav> [seconds]
// It prints the song's length before it loops, the peak and the RMS level.
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void put16(std::FILE *file, unsigned value) {
  std::fputc(int(value & 0xFF), file);
  std::fputc(int((value >> 8) & 0xFF), file);
}

void put32(std::FILE *file, std::uint32_t value) {
  put16(file, value & 0xFFFF);
  put16(file, value >> 16);
}

bool write_wav(const char *path, const std::vector<std::int16_t> &stereo, int rate) {
  std::FILE *file = std::fopen(path, "wb");
  if (!file)
    return false;
  std::uint32_t data_bytes = std::uint32_t(stereo.size() * 2);
  std::fwrite("RIFF", 1, 4, file);
  put32(file, 36 + data_bytes);
  std::fwrite("WAVEfmt ", 1, 8, file);
  put32(file, 16);
  put16(file, 1); // PCM
  put16(file, 2);
  put32(file, std::uint32_t(rate));
  put32(file, std::uint32_t(rate) * 4);
  put16(file, 4);
  put16(file, 16);
  std::fwrite("data", 1, 4, file);
  put32(file, data_bytes);
  for (std::int16_t value : stereo)
    put16(file, std::uint16_t(value));
  return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render_music <module> <output.wav> [seconds]\n");
    return 2;
  }
  const int rate = 44100;
  double seconds = argc > 3 ? std::atof(argv[3]) : 0;
  std::FILE *input = std::fopen(argv[1], "rb");
  if (!input) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<char> bytes;
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, input)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(input);

  openmpt_module *module =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!module) {
    std::fprintf(stderr, "%s: not a module libopenmpt can play\n", argv[1]);
    return 1;
  }
  double duration = openmpt_module_get_duration_seconds(module);
  if (seconds <= 0)
    seconds = duration;
  openmpt_module_set_repeat_count(module, -1);
  std::vector<std::int16_t> stereo(std::size_t(seconds * rate) * 2);
  std::size_t frames = stereo.size() / 2, done = 0;
  while (done < frames) {
    std::size_t n = openmpt_module_read_interleaved_stereo(module, rate, frames - done,
                                                           stereo.data() + done * 2);
    if (n == 0)
      break;
    done += n;
  }
  openmpt_module_destroy(module);

  int peak = 0;
  double sum = 0;
  std::size_t clipped = 0;
  for (std::int16_t value : stereo) {
    peak = std::max(peak, std::abs(int(value)));
    sum += double(value) * value;
    clipped += value == 32767 || value == -32768;
  }
  double rms = std::sqrt(sum / double(stereo.size() ? stereo.size() : 1));
  std::printf("length before the loop: %.2f s\nrendered: %.2f s\npeak: %d (%.2f dBFS)\n"
              "RMS: %.0f (%.2f dBFS)\nsamples at full scale: %zu\n",
              duration, double(done) / rate, peak, 20 * std::log10(std::max(peak, 1) / 32768.0),
              rms, 20 * std::log10(std::max(rms, 1.0) / 32768.0), clipped);
  if (!write_wav(argv[2], stereo, rate)) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
