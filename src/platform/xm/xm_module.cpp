// Loading and rendering of an Extended Module over libopenmpt, shared by every output of the XM
// player: the module is read through the caller's file callbacks, from its start to its end, and
// decoded by libopenmpt.
#include "xm_module.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// The whole file, when it begins as an Extended Module does and is no larger than any module
// (it may grow after it was measured); empty otherwise, after reading no more than its first
// piece. A file that ends early is kept: modules in the wild are often a few bytes short, and
// libopenmpt plays what there is.
std::vector<char> read_module_file(xm_file_handle file) {
  std::vector<char> bytes;
  bool more = read_piece_into(file, bytes);
  while (more && bytes.size() < std::size_t(xm_signature_length))
    more = read_piece_into(file, bytes);
  if (bytes.size() < std::size_t(xm_signature_length) ||
      std::memcmp(bytes.data(), xm_signature, xm_signature_length) != 0)
    return {};
  while (more && bytes.size() <= xm::largest_module)
    more = read_piece_into(file, bytes);
  if (bytes.size() > xm::largest_module)
    return {};
  return bytes;
}

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
// Opens `path` through the open callback only when it names a regular file of a module's size.
// The check is made on a descriptor of the file itself, opened without waiting (a FIFO would
// block the open until a writer comes, a terminal or a socket the reads), and the callback opens
// that same file through the descriptor's /proc name, so nothing can be put in its place between
// the check and the open. A name the file system does not have goes to the callback as it is,
// which fails as usual or finds the file where it keeps its own. `refused` tells that something
// of the name is there but is no module.
xm_file_handle open_checked(const std::string &path, bool &refused) {
  refused = false;
  int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0)
    return errno == ENOENT ? g_callbacks.open(path.c_str()) : 0;
  struct stat status;
  xm_file_handle file = 0;
  refused = ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
            std::uint64_t(status.st_size) > xm::largest_module;
  if (!refused)
    file = g_callbacks.open(("/proc/self/fd/" + std::to_string(descriptor)).c_str());
  ::close(descriptor);
  return file;
}
#else
// Windows has no FIFOs among its file names, and the browser's files are all in memory: what is
// too big is refused as it is read.
xm_file_handle open_checked(const std::string &path, bool &refused) {
  refused = false;
  return g_callbacks.open(path.c_str());
}
#endif

// Opens the file as it is named, else, for a relative name, in the first search folder that has
// it. Something of the name that is not a regular file of a module's size is refused where it
// is found.
xm_file_handle open_song_file(const char *file_name) {
  if (xm::file_call_fails("xm_file_open"))
    return 0;
  bool refused = false;
  xm_file_handle file = open_checked(file_name, refused);
  if (file != 0 || refused || file_name[0] == '\0' || file_name[0] == '/')
    return file;
  for (const std::string &folder : g_search_folders) {
    file = open_checked(folder + "/" + file_name, refused);
    if (file != 0 || refused)
      return file;
  }
  return 0;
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
