// Loading and rendering of an Extended Module over libopenmpt, shared by every output of the XM
// player: the module is read through the caller's file callbacks, from its start to its end,
// checked to hold what its headers announce, and decoded by libopenmpt.
#include "xm_module.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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

// The file is read front to back in pieces of this size; libopenmpt then decodes it from memory.
// Letting libopenmpt walk the file through the callbacks instead costs it some ten thousand small
// reads and seeks for kavrin.dat.
const int read_piece = 64 * 1024;

// Appends up to one piece of the file to `bytes`; false at its end or on a read error, which
// the callbacks do not tell apart.
bool read_piece_into(xm_file_handle file, std::vector<char> &bytes) {
  std::size_t had = bytes.size();
  bytes.resize(had + read_piece);
  int got = xm::file_call_fails("xm_file_read")
                ? 0
                : g_callbacks.read(bytes.data() + had, read_piece, file);
  got = std::clamp(got, 0, read_piece);
  bytes.resize(had + std::size_t(got));
  return got > 0;
}

// The whole file, when it begins as an Extended Module does; empty otherwise, after reading no
// more than its first piece.
std::vector<char> read_module_file(xm_file_handle file) {
  std::vector<char> bytes;
  bool more = read_piece_into(file, bytes);
  while (more && bytes.size() < std::size_t(xm_signature_length))
    more = read_piece_into(file, bytes);
  if (bytes.size() < std::size_t(xm_signature_length) ||
      std::memcmp(bytes.data(), xm_signature, xm_signature_length) != 0)
    return {};
  while (more)
    more = read_piece_into(file, bytes);
  return bytes;
}

// Whether `name` is something the open callback can read without waiting: a regular file, or
// nothing at all (the callback then fails as usual). A FIFO would block the open until a writer
// comes, and a terminal or a socket would block the reads.
bool is_regular_file_or_missing(const char *name) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(name, error);
  return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

// Opens the file as it is named, else, for a relative name, in the first search folder that has
// it. A name that stands for something other than a regular file (a FIFO, a folder, a device) is
// refused where it is found, before the open callback could wait on it.
xm_file_handle open_song_file(const char *file_name) {
  if (xm::file_call_fails("xm_file_open") || !is_regular_file_or_missing(file_name))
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

// The `count` bytes at `at`, little-endian; false when the file ends before them.
bool read_little_endian(const std::vector<char> &bytes, std::uint64_t at, int count,
                        std::uint32_t &value) {
  if (at + std::uint64_t(count) > bytes.size())
    return false;
  value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[std::size_t(at) + std::size_t(i)]);
  return true;
}

// Whether the file holds every byte its headers announce: the song header, each pattern's header
// and packed data, each instrument's header, sample headers and sample data. libopenmpt plays a
// cut file as far as it goes; a file that ends early is damaged, and refused as the player reads
// what the headers announce. Only version 1.04, the one FastTracker 2 writes, is walked.
bool holds_what_it_announces(const std::vector<char> &bytes) {
  std::uint32_t version = 0, header_size = 0, patterns = 0, instruments = 0;
  if (!read_little_endian(bytes, 58, 2, version) ||
      !read_little_endian(bytes, 60, 4, header_size) ||
      !read_little_endian(bytes, 70, 2, patterns) || !read_little_endian(bytes, 72, 2, instruments))
    return false;
  if (version != 0x0104)
    return true;
  std::uint64_t at = 60 + std::uint64_t(header_size);
  for (std::uint32_t i = 0; i < patterns; ++i) {
    std::uint32_t pattern_header = 0, packed = 0;
    if (!read_little_endian(bytes, at, 4, pattern_header) ||
        !read_little_endian(bytes, at + 7, 2, packed))
      return false;
    at += std::uint64_t(pattern_header) + packed;
  }
  const int sample_header_size = 40;
  for (std::uint32_t i = 0; i < instruments; ++i) {
    std::uint32_t instrument_header = 0, samples = 0;
    if (!read_little_endian(bytes, at, 4, instrument_header) ||
        !read_little_endian(bytes, at + 27, 2, samples))
      return false;
    std::uint64_t sample_header = at + instrument_header;
    at = sample_header + std::uint64_t(samples) * sample_header_size;
    for (std::uint32_t s = 0; s < samples; ++s, sample_header += sample_header_size) {
      std::uint32_t length = 0, kind = 0;
      if (!read_little_endian(bytes, sample_header, 4, length) ||
          !read_little_endian(bytes, sample_header + 17, 1, kind))
        return false;
      // ModPlug's ADPCM samples: 16 bytes of table, then two samples a byte.
      at += kind == 0xAD ? 16 + (std::uint64_t(length) + 1) / 2 : length;
    }
    if (at > bytes.size())
      return false;
  }
  return at <= bytes.size();
}

openmpt_module *decode_module(const std::vector<char> &bytes) {
  int error = 0;
  const char *error_message = nullptr;
  openmpt_module *module = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
      nullptr, &error, &error_message, nullptr);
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
  std::vector<char> bytes = read_module_file(file);
  g_callbacks.close(file);
  openmpt_module *module =
      bytes.empty() || !holds_what_it_announces(bytes) ? nullptr : decode_module(bytes);
  if (!module)
    return nullptr;
  // Endless play: after the last order libopenmpt goes on at the module's restart position.
  openmpt_module_set_repeat_count(module, -1);
  // No dither: libopenmpt's default adds random noise to the 16-bit samples, so that no two runs
  // of a song would give the same sound. A player of the intro's time did not dither either.
  openmpt_module_ctl_set_integer(module, "dither", 0);
  return new xm::song{module};
}
