// Loading and rendering of an Extended Module over libopenmpt, shared by every output of the XM
// player: the module is read through the caller's five file callbacks and decoded by libopenmpt.
#include "xm_module.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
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

// Whether `name` is something the open callback can read without waiting: a regular file, or
// nothing at all (the callback then fails as usual). A FIFO would block the open until a writer
// comes, and a terminal or a socket would block the reads.
bool is_regular_file_or_missing(const char *name) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(name, error);
  return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

bool read_at(xm_file_handle file, std::int64_t offset, void *destination, std::size_t bytes) {
  stream_cursor cursor{file};
  return offset <= INT_MAX && g_callbacks.seek(file, int(offset), 0) == 0 &&
         stream_read(&cursor, destination, bytes) == bytes;
}

std::uint32_t little_endian(const unsigned char *bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | bytes[i];
  return value;
}

// Whether the file holds every byte its headers announce: the song header, each pattern's header
// and packed data, each instrument's header, sample headers and sample data. libopenmpt plays a
// cut file as far as it goes; a file that ends early is damaged, and refused as the player reads
// what the headers announce. Only version 1.04, the one FastTracker 2 writes, is walked.
bool holds_what_it_announces(xm_file_handle file) {
  unsigned char head[16];
  if (!read_at(file, 58, head, 16))
    return false;
  if (little_endian(head, 2) != 0x0104)
    return true;
  std::int64_t at = 60 + std::int64_t(little_endian(head + 2, 4));
  const std::uint32_t patterns = little_endian(head + 12, 2);
  const std::uint32_t instruments = little_endian(head + 14, 2);
  for (std::uint32_t i = 0; i < patterns; ++i) {
    unsigned char pattern[9];
    if (!read_at(file, at, pattern, sizeof pattern))
      return false;
    at += std::int64_t(little_endian(pattern, 4)) + little_endian(pattern + 7, 2);
  }
  const int sample_header_size = 40;
  for (std::uint32_t i = 0; i < instruments; ++i) {
    unsigned char instrument[29];
    if (!read_at(file, at, instrument, sizeof instrument))
      return false;
    const std::uint32_t samples = little_endian(instrument + 27, 2);
    std::int64_t sample_header = at + std::int64_t(little_endian(instrument, 4));
    at = sample_header + std::int64_t(samples) * sample_header_size;
    for (std::uint32_t s = 0; s < samples; ++s, sample_header += sample_header_size) {
      unsigned char sample[18];
      if (!read_at(file, sample_header, sample, sizeof sample))
        return false;
      std::int64_t length = little_endian(sample, 4);
      // ModPlug's ADPCM samples: 16 bytes of table, then two samples a byte.
      at += sample[17] == 0xAD ? 16 + (length + 1) / 2 : length;
    }
    if (at > INT_MAX)
      return false;
  }
  unsigned char last;
  return read_at(file, at - 1, &last, 1);
}

// Opens the file as it is named, else, for a relative name, in the first search folder that has
// it. A name that stands for something other than a regular file (a FIFO, a folder, a device) is
// refused where it is found, before the open callback could wait on it.
xm_file_handle open_song_file(const char *file_name) {
  if (!is_regular_file_or_missing(file_name))
    return 0;
  xm_file_handle file = g_callbacks.open(file_name);
  if (file != 0 || file_name[0] == '\0' || file_name[0] == '/')
    return file;
  for (const std::string &folder : g_search_folders) {
    std::string path = folder + "/" + file_name;
    if (!is_regular_file_or_missing(path.c_str()))
      return 0;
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
  if (begins_with_signature(file) && holds_what_it_announces(file) &&
      g_callbacks.seek(file, 0, 0) == 0)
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
