// The file callbacks handed to the XM player. A FILE pointer does not fit the player's 32-bit
// handle on every platform, so open streams live in a table and the handle is slot + 1.
#include "music/music.h"

#include <climits>
#include <cstdio>

namespace {

const unsigned stream_slots = 8;
std::FILE *g_music_streams[stream_slots];

std::FILE *stream_of(xm_file_handle file) {
  if (file == 0 || file > stream_slots)
    return NULL;
  return g_music_streams[file - 1];
}

} // namespace

xm_file_handle music_file_open(const char *file_name) {
  if (file_name == NULL)
    return 0;
  for (unsigned slot = 0; slot < stream_slots; ++slot) {
    if (g_music_streams[slot] != NULL)
      continue;
    std::FILE *stream = std::fopen(file_name, "rb");
    if (stream == NULL)
      return 0;
    g_music_streams[slot] = stream;
    return slot + 1;
  }
  return 0; // every slot is in use
}

int music_file_close(xm_file_handle file) {
  std::FILE *stream = stream_of(file);
  if (stream == NULL)
    return -1;
  g_music_streams[file - 1] = NULL;
  return std::fclose(stream) == 0 ? 0 : -1;
}

int music_file_read(void *buffer, int count, xm_file_handle file) {
  std::FILE *stream = stream_of(file);
  if (stream == NULL || buffer == NULL || count <= 0)
    return 0;
  return (int)std::fread(buffer, 1, (std::size_t)count, stream);
}

int music_file_seek(xm_file_handle file, int offset, signed char origin) {
  std::FILE *stream = stream_of(file);
  if (stream == NULL)
    return -1;
  int whence;
  switch (origin) {
  case 0:
    whence = SEEK_SET;
    break;
  case 1:
    whence = SEEK_CUR;
    break;
  case 2:
    whence = SEEK_END;
    break;
  default:
    return -1;
  }
  return std::fseek(stream, offset, whence);
}

int music_file_tell(xm_file_handle file) {
  std::FILE *stream = stream_of(file);
  if (stream == NULL)
    return -1;
  long position = std::ftell(stream);
  if (position < 0 || position > INT_MAX)
    return -1;
  return (int)position;
}
