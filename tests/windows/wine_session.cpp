/*
 * Gives the tests a Wine installation of their own in a temporary folder, runs programs in it as
 * child processes, and reads back the console output, sound and recorded flips they leave. The
 * constructor makes the folders and boot() fills the prefix, which has to happen before a program
 * is run. Each command goes through spawn(), which sets the environment that ties it to this
 * session's display, home and prefix. run() waits for its own child, while start() and
 * start_in_desktop() leave theirs in program_pid_ for wait_for_end() or stop() to reap.
 */
#include "windows/wine_session.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace test_support {

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Debian's wine64 package: the loader is called directly (there is no 32-bit Wine here).
const char wine_loader[] = "/usr/lib/wine/wine64";
const char wine_server[] = "/usr/lib/wine/wineserver64";

bool has_prefix(const char *variable, const char *name) {
  return std::strncmp(variable, name, std::strlen(name)) == 0;
}

// Wine's explorer starting `program` in the session's virtual desktop of width×height, which the
// first such command makes and later ones join.
std::vector<std::string> desktop_command(int width, int height, const std::string &program) {
  return {wine_loader, "explorer",
          "/desktop=brevantic," + std::to_string(width) + "x" + std::to_string(height), program};
}

// Returns the raw wait status, to be decoded with WIFEXITED and WEXITSTATUS. A signal arriving
// during the wait gives EINTR, which only means waiting again.
int wait_for(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

} // namespace

// Wine maps drive Z: to the root of the Unix file system, so the path must be absolute: /tmp/a
// becomes Z:\tmp\a.
std::string windows_path(const std::string &path) {
  std::string result = "Z:" + path;
  for (char &c : result)
    if (c == '/')
      c = '\\';
  return result;
}

// If mkdtemp fails, folder_ stays empty, and boot(), stop() and the destructor take that as a
// session with nothing to run or remove.
wine_session::wine_session(const xvfb_server &server) : server_(server) {
  char pattern[] = "/tmp/brevantic-wine-XXXXXX";
  if (!mkdtemp(pattern)) {
    error_ = "cannot make a folder for the session";
    return;
  }
  folder_ = pattern;
  run_folder_ = folder_ + "/run";
  sound_capture_ = folder_ + "/sound.wav";
  fs::create_directories(run_folder_);
  fs::create_directories(folder_ + "/home");
  // The default ALSA device: whatever is played goes to a WAV file, then to a device that takes
  // everything (and does not keep real time).
  std::ofstream(folder_ + "/home/.asoundrc") << "pcm.!default {\n"
                                             << "  type file\n"
                                             << "  slave.pcm \"null\"\n"
                                             << "  file \"" << sound_capture_ << "\"\n"
                                             << "  format \"wav\"\n"
                                             << "}\n";
}

wine_session::~wine_session() {
  // Wine has to be gone before its folder is removed, or it could still be writing there.
  stop();
  if (!folder_.empty()) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

// Returns the child's pid, or -1 if it could not be started; the caller has to reap it. The
// command's first element must be a full path, since posix_spawn does not search PATH.
int wine_session::spawn(const std::vector<std::string> &command,
                        const std::vector<std::string> &settings, const std::string &log) {
  std::vector<std::string> environment;
  // Every inherited variable beginning with WINE is dropped, so the settings of a developer's own
  // Wine cannot leak into the session.
  for (char **variable = environ; *variable; ++variable)
    if (!has_prefix(*variable, "DISPLAY=") && !has_prefix(*variable, "HOME=") &&
        !has_prefix(*variable, "WINE"))
      environment.push_back(*variable);
  environment.push_back("DISPLAY=" + server_.name());
  environment.push_back("HOME=" + folder_ + "/home");
  environment.push_back("WINEPREFIX=" + folder_ + "/prefix");
  environment.push_back(std::string("WINELOADER=") + wine_loader);
  environment.push_back(std::string("WINESERVER=") + wine_server);
  // A caller's setting replaces the default of the same name instead of adding to it. One that
  // passes WINEDLLOVERRIDES for ddraw must therefore repeat "mscoree,mshtml=" itself.
  bool overrides = false, debug = false;
  for (const std::string &setting : settings) {
    environment.push_back(setting);
    overrides |= setting.rfind("WINEDLLOVERRIDES=", 0) == 0;
    debug |= setting.rfind("WINEDEBUG=", 0) == 0;
  }
  // No Mono or Gecko: without them wineboot would offer to download them.
  if (!overrides)
    environment.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
  if (!debug)
    environment.push_back("WINEDEBUG=-all");

  // These arrays only point into command and environment, so neither may change from here until
  // posix_spawn has returned.
  std::vector<char *> argv, envp;
  for (const std::string &part : command)
    argv.push_back(const_cast<char *>(part.c_str()));
  argv.push_back(nullptr);
  for (std::string &variable : environment)
    envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Several processes may have the same log open at once; appending keeps them from overwriting
  // each other's lines.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, run_folder_.c_str());
  int pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool wine_session::boot() {
  if (folder_.empty())
    return false;
  int pid = spawn({wine_loader, "wineboot", "--init"}, {}, wine_log());
  if (pid < 0) {
    error_ = std::string("cannot start ") + wine_loader;
    return false;
  }
  int status = wait_for(pid);
  // wineserver -w returns once the prefix's server has ended, by which time the new registry is
  // written to disk.
  int server = spawn({wine_server, "-w"}, {}, wine_log());
  if (server >= 0)
    wait_for(server);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream log(wine_log());
    error_ = "wineboot failed: " + std::string(std::istreambuf_iterator<char>(log), {});
    return false;
  }
  return true;
}

// Returns the program's exit code, or -1 if it did not start, ran out of time or was ended by a
// signal. The program name is passed on unconverted, so a bare name such as taskkill is left for
// Wine to find.
int wine_session::run(const std::string &program, double seconds, std::string &output,
                      const std::vector<std::string> &arguments) {
  std::string log = folder_ + "/program.log";
  // spawn() appends, so an earlier run's output would otherwise show up in this one's.
  std::remove(log.c_str());
  std::vector<std::string> command = {wine_loader, program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  int pid = spawn(command, {}, log);
  if (pid < 0)
    return -1;
  int status = -1;
  auto deadline = clock_type::now() + std::chrono::duration<double>(seconds);
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (clock_type::now() > deadline) {
      // This ends everything running in the session, not just this program. Its pid is not in
      // program_pid_, so stop() does not reap it and that is done here.
      stop();
      wait_for(pid);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ifstream file(log);
  output.assign(std::istreambuf_iterator<char>(file), {});
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only the program's path is converted; a path among the arguments must already be in Windows
// form. The pid kept is that of the explorer command, not of the program it starts.
bool wine_session::start_in_desktop(const std::string &program, int width, int height,
                                    const std::vector<std::string> &settings,
                                    const std::vector<std::string> &arguments) {
  std::vector<std::string> command = desktop_command(width, height, windows_path(program));
  command.insert(command.end(), arguments.begin(), arguments.end());
  program_pid_ = spawn(command, settings, wine_log());
  return program_pid_ >= 0;
}

// The pid is not kept, so wait_for_end() goes on watching the program started first.
bool wine_session::start_beside(const std::string &wine_program, int width, int height) {
  return spawn(desktop_command(width, height, wine_program), {}, wine_log()) >= 0;
}

bool wine_session::start(const std::string &program, const std::vector<std::string> &arguments,
                         const std::vector<std::string> &settings) {
  std::vector<std::string> command = {wine_loader, windows_path(program)};
  command.insert(command.end(), arguments.begin(), arguments.end());
  program_pid_ = spawn(command, settings, wine_log());
  return program_pid_ >= 0;
}

std::string wine_session::wine_output() const {
  std::ifstream log(wine_log());
  return std::string(std::istreambuf_iterator<char>(log), {});
}

// True at once when no program is being tracked. On a timeout program_pid_ is kept, so that stop()
// can still reap the child.
bool wine_session::wait_for_end(double seconds) {
  if (program_pid_ < 0)
    return true;
  auto deadline = clock_type::now() + std::chrono::duration<double>(seconds);
  while (clock_type::now() < deadline) {
    int status = 0;
    if (waitpid(program_pid_, &status, WNOHANG) == program_pid_) {
      program_pid_ = -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void wine_session::stop() {
  if (folder_.empty())
    return;
  // The kill reaches only this session's prefix, through the WINEPREFIX that spawn() sets. It must
  // come before the wait below, which would otherwise block for as long as the program runs.
  int killer = spawn({wine_server, "-k"}, {}, wine_log());
  if (killer >= 0)
    wait_for(killer);
  if (program_pid_ >= 0) {
    wait_for(program_pid_);
    program_pid_ = -1;
  }
}

// Walks the RIFF chunks that follow the 12-byte header until it meets "data"; an unreadable file
// or another format gives no samples.
std::vector<std::int16_t> read_wav_samples(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), {});
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return {};
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::uint32_t size;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      // Takes everything to the end of the file and ignores the chunk's size field, so the capture
      // need not have a completed header. With "data" at 36, a 52-byte file gives (52 - 36 - 8) /
      // 2 = 4 samples.
      std::vector<std::int16_t> samples((bytes.size() - at - 8) / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      return samples;
    }
    // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return {};
}

// Each record is a 16-byte header followed by two bytes per pixel, so a 320×240 flip takes 16 +
// 153600 bytes. Reading stops at the first incomplete or implausible record and keeps the frames
// before it.
std::vector<wine_frame> read_flip_recording(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<wine_frame> frames;
  for (;;) {
    std::uint32_t header[4];
    if (!file.read(reinterpret_cast<char *>(header), sizeof header))
      break;
    wine_frame frame{header[0], header[1], header[2], header[3], {}};
    // Checked before the resize, so that a garbled header cannot ask for an enormous buffer.
    if (frame.bits_per_pixel != 16 || frame.width > 4096 || frame.height > 4096)
      break;
    frame.pixels.resize(std::size_t(frame.width) * frame.height);
    if (!file.read(reinterpret_cast<char *>(frame.pixels.data()),
                   std::streamsize(frame.pixels.size() * 2)))
      break;
    frames.push_back(std::move(frame));
  }
  return frames;
}

} // namespace test_support
