// Loading and rendering of an Extended Module over libopenmpt, shared by every output of the XM
// player: the module is read through the caller's five file callbacks and decoded by libopenmpt.
#include "xm_module.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace {

const char xm_signature[] = "Extended Module: ";
const int xm_signature_length = 17;

struct file_callbacks {
  xm_open_callback open = nullptr;
  xm_close_callback close = nullptr;
  xm_read_callback read = nullptr;
  xm_seek_callback seek = nullptr;
  xm_tell_callback tell = nullptr;
};

file_callbacks g_callbacks;
std::vector<std::string> g_search_folders;

// libopenmpt's view of a stream: the handle the open callback returned.
struct stream_cursor {
  xm_file_handle file;
};

std::size_t stream_read(void *stream, void *destination, std::size_t bytes) {
  auto *cursor = static_cast<stream_cursor *>(stream);
  std::size_t total = 0;
  auto *out = static_cast<char *>(destination);
  while (total < bytes) {
    int chunk = int(std::min<std::size_t>(bytes - total, INT_MAX));
    int got = g_callbacks.read(out + total, chunk, cursor->file);
    if (got <= 0)
      break;
    total += std::size_t(std::min(got, chunk));
  }
  return total;
}

int stream_seek(void *stream, std::int64_t offset, int whence) {
  auto *cursor = static_cast<stream_cursor *>(stream);
  if (offset < INT_MIN || offset > INT_MAX)
    return -1;
  signed char origin;
  switch (whence) {
  case OPENMPT_STREAM_SEEK_SET:
    origin = 0;
    break;
  case OPENMPT_STREAM_SEEK_CUR:
    origin = 1;
    break;
  case OPENMPT_STREAM_SEEK_END:
    // libopenmpt learns the file's size this way. A callback that cannot seek from the end
    // fails here, and libopenmpt then reads the stream as an unseekable one.
    origin = 2;
    break;
  default:
    return -1;
  }
  return g_callbacks.seek(cursor->file, int(offset), origin) == 0 ? 0 : -1;
}

std::int64_t stream_tell(void *stream) {
  auto *cursor = static_cast<stream_cursor *>(stream);
  int position = g_callbacks.tell(cursor->file);
  return position < 0 ? -1 : position;
}

bool begins_with_signature(xm_file_handle file) {
  char head[xm_signature_length];
  stream_cursor cursor{file};
  if (stream_read(&cursor, head, sizeof head) != sizeof head)
    return false;
  return std::memcmp(head, xm_signature, xm_signature_length) == 0;
}

// Opens the file as it is named, else, for a relative name, in the first search folder that has
// it.
xm_file_handle open_song_file(const char *file_name) {
  xm_file_handle file = g_callbacks.open(file_name);
  if (file != 0 || file_name[0] == '\0' || file_name[0] == '/')
    return file;
  for (const std::string &folder : g_search_folders) {
    std::string path = folder + "/" + file_name;
    if ((file = g_callbacks.open(path.c_str())) != 0)
      return file;
  }
  return 0;
}

openmpt_module *decode_module(xm_file_handle file) {
  stream_cursor cursor{file};
  openmpt_stream_callbacks stream = {stream_read, stream_seek, stream_tell};
  int error = 0;
  const char *error_message = nullptr;
  openmpt_module *module =
      openmpt_module_create2(stream, &cursor, openmpt_log_func_silent, nullptr,
                             openmpt_error_func_ignore, nullptr, &error, &error_message, nullptr);
  openmpt_free_string(error_message);
  return module;
}

} // namespace

namespace xm {

bool callbacks_installed() { return g_callbacks.open != nullptr; }

void set_search_folders(std::vector<std::string> folders) { g_search_folders = std::move(folders); }

int render(song *playing, int rate, std::int16_t *stereo, int frames) {
  int done = 0;
  while (done < frames) {
    std::size_t got = openmpt_module_read_interleaved_stereo(
        playing->module, rate, std::size_t(frames - done), stereo + 2 * done);
    if (got == 0)
      break;
    done += int(got);
  }
  std::fill(stereo + 2 * done, stereo + 2 * frames, std::int16_t(0));
  return done;
}

void destroy(song *finished) {
  openmpt_module_destroy(finished->module);
  delete finished;
}

} // namespace xm

void xm_set_file_callbacks(xm_open_callback open, xm_close_callback close, xm_read_callback read,
                           xm_seek_callback seek, xm_tell_callback tell) {
  if (!open || !close || !read || !seek || !tell)
    return;
  g_callbacks = {open, close, read, seek, tell};
}

xm_song xm_load_song(const char *file_name, xm_sample_hook) {
  // The sample hook is not called: libopenmpt hands out no raw sample data, and the intro passes
  // none.
  if (!xm::callbacks_installed() || !file_name)
    return nullptr;
  xm_file_handle file = open_song_file(file_name);
  if (file == 0)
    return nullptr;
  openmpt_module *module = nullptr;
  if (begins_with_signature(file) && g_callbacks.seek(file, 0, 0) == 0)
    module = decode_module(file);
  g_callbacks.close(file);
  if (!module)
    return nullptr;
  // Endless play: after the last order libopenmpt goes on at the module's restart position.
  openmpt_module_set_repeat_count(module, -1);
  // No dither: libopenmpt's default adds random noise to the 16-bit samples, so that no two runs
  // of a song would give the same sound. A player of the intro's time did not dither either.
  openmpt_module_ctl_set_integer(module, "dither", 0);
  return new xm::song{module};
}
