// Loading and rendering of an Extended Module over libopenmpt, shared by every output of the XM
// player: the module is read through the caller's file callbacks, from its start to its end, and
// decoded by libopenmpt.
#include "xm_module.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstring>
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
  xm_file_handle file = xm::file_call_fails("xm_file_open") ? 0 : g_callbacks.open(file_name);
  if (file == 0)
    return nullptr;
  std::vector<char> bytes = read_module_file(file);
  g_callbacks.close(file);
  openmpt_module *module = bytes.empty() ? nullptr : decode_module(bytes);
  if (!module)
    return nullptr;
  // Endless play: after the last order libopenmpt goes on at the module's restart position.
  openmpt_module_set_repeat_count(module, -1);
  // No dither: libopenmpt's default adds random noise to the 16-bit samples, so that no two runs
  // of a song would give the same sound. A player of the intro's time did not dither either.
  openmpt_module_ctl_set_integer(module, "dither", 0);
  return new xm::song{module};
}
