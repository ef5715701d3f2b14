#include "capture/interruption.h"
#include "capture/output_layout.h"
#include "host/complaints.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace capture {
namespace {

// What a signal ends. The lock is held by the ending to the process's end: nothing registers or
// unregisters after it.
struct registry {
  std::mutex lock;
  pid_t process = -1;
  std::vector<std::string> partial_folders;
  std::vector<std::string> partial_files;
  std::string run_folder;
  // Held shared by every file being written, and for good by the ending.
  std::shared_mutex file_writes;
  bool ending = false;
};

// Never destroyed: a signal that comes as the capture exits is ended by its thread while the
// process's static objects are being destroyed.
registry &the_registry() {
  static registry *const held = new registry;
  return *held;
}

sigset_t ending_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&signals, signal);
  return signals;
}

const char *signal_name(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

void end_on_signal() {
  sigset_t signals = ending_signals();
  int signal = 0;
  while (::sigwait(&signals, &signal) != 0) {
  }
  registry &state = the_registry();
  state.lock.lock(); // held to the end
  state.file_writes.lock();
  state.ending = true;
  if (state.process > 0) {
    ::kill(state.process, SIGKILL);
    ::waitpid(state.process, nullptr, 0);
  }
  for (const std::string &folder : state.partial_folders)
    remove_partial_files(folder);
  std::error_code ignored;
  for (const std::string &file : state.partial_files)
    std::filesystem::remove(file, ignored);
  if (!state.run_folder.empty())
    std::filesystem::remove_all(state.run_folder, ignored);
  platform::complain(std::string("stopped by ") + signal_name(signal) +
                     "; its partial files were removed");
  std::fflush(stderr);
  ::_exit(128 + signal);
}

} // namespace

void take_ending_signals() {
  sigset_t signals = ending_signals();
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(end_on_signal).detach();
}

pid_t start_registered_process(const std::function<pid_t()> &start) {
  registry &state = the_registry();
  std::lock_guard<std::mutex> held(state.lock);
  state.process = start();
  return state.process;
}

int reap_registered_process(pid_t process, bool poll, const std::function<bool()> &patience) {
  // Waited for without reaping, then reaped under the lock.
  for (;;) {
    siginfo_t info{};
    int waited = ::waitid(P_PID, id_t(process), &info, WEXITED | WNOWAIT | (poll ? WNOHANG : 0));
    if (waited < 0 && errno == EINTR)
      continue;
    if (waited < 0)
      break;
    if (info.si_pid == process)
      break;
    if (!patience())
      ::kill(process, SIGKILL);
  }
  registry &state = the_registry();
  std::lock_guard<std::mutex> held(state.lock);
  int status = 0;
  pid_t reaped = ::waitpid(process, &status, 0);
  if (state.process == process)
    state.process = -1;
  return reaped == process ? status : -1;
}

void register_partial_folder(const std::string &folder) {
  registry &state = the_registry();
  std::lock_guard<std::mutex> held(state.lock);
  state.partial_folders.push_back(folder);
}

void register_partial_file(const std::string &path) {
  registry &state = the_registry();
  std::lock_guard<std::mutex> held(state.lock);
  state.partial_files.push_back(path);
}

void register_run_folder(const std::string &folder) {
  registry &state = the_registry();
  std::lock_guard<std::mutex> held(state.lock);
  state.run_folder = folder;
}

void run_folder_removed() { register_run_folder(""); }

bool begin_file_write() {
  registry &state = the_registry();
  state.file_writes.lock_shared();
  if (state.ending) {
    state.file_writes.unlock_shared();
    return false;
  }
  return true;
}

void end_file_write() { the_registry().file_writes.unlock_shared(); }

} // namespace capture
