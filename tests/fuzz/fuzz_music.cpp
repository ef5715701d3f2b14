// libFuzzer: a kavrin.dat of any bytes through the XM player, read through file callbacks as the
// intro's, then two seconds mixed as the output would mix them.
#include "xm_module.h"
#include "xm_player.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The input as the one file there is: handle 1 while it is open.
const std::uint8_t *g_bytes = nullptr;
std::size_t g_size = 0;
std::size_t g_position = 0;
bool g_open = false;

xm_file_handle file_open(const char *) {
  if (g_open)
    return 0;
  g_open = true;
  g_position = 0;
  return 1;
}

int file_close(xm_file_handle file) {
  if (file != 1 || !g_open)
    return -1;
  g_open = false;
  return 0;
}

int file_read(void *buffer, int count, xm_file_handle file) {
  if (file != 1 || count <= 0 || g_position >= g_size)
    return 0;
  std::size_t taken = std::min(std::size_t(count), g_size - g_position);
  std::memcpy(buffer, g_bytes + g_position, taken);
  g_position += taken;
  return int(taken);
}

int file_seek(xm_file_handle file, int offset, signed char origin) {
  long long base = origin == 0 ? 0 : origin == 1 ? (long long)g_position : (long long)g_size;
  long long target = base + offset;
  if (file != 1 || origin < 0 || origin > 2 || target < 0 || target > (long long)g_size)
    return -1;
  g_position = std::size_t(target);
  return 0;
}

int file_tell(xm_file_handle file) { return file == 1 ? int(g_position) : -1; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  g_bytes = data;
  g_size = size;
  xm_set_file_callbacks(file_open, file_close, file_read, file_seek, file_tell);
  xm_song song = xm_load_song("kavrin.dat", nullptr);
  if (g_open)
    __builtin_trap(); // the load must close the file on every path
  if (!song)
    return 0;
  std::vector<std::int16_t> stereo(2 * 4410);
  for (int tenth = 0; tenth < 20; ++tenth)
    xm::render(static_cast<xm::song *>(song), 44100, stereo.data(), 4410);
  xm_free_song(song);
  return 0;
}
