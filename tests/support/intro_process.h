// The built intro run as a user runs it: a child process in a folder of its own, with the
// environment given (on top of this process's), its stderr kept in that folder.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

// How a run ended.
struct executable_run {
  bool finished = false;
  int status = -1; // the exit status; 128 + the signal for a run a signal ended
  int signal = 0;  // the signal that ended it, 0 when it exited
  bool core_dumped = false;
  std::string stderr_text;
};

class running_executable {
public:
  // "NAME=value" replaces or adds a variable; "NAME=" alone removes it. Its stderr goes to
  // `stderr_path`, by default stderr.txt in its folder.
  running_executable(const std::string &directory, const std::vector<std::string> &environment,
                     const std::string &stderr_path = "");
  ~running_executable(); // kills a run that has not ended
  running_executable(const running_executable &) = delete;
  running_executable &operator=(const running_executable &) = delete;

  bool started() const { return pid_ > 0 || ended_; }
  pid_t pid() const { return pid_; }

  // Whether it has ended; how, once it has.
  bool ended(executable_run &run);
  // Waits at most `limit` for the end; `finished` is false when it had not come.
  executable_run wait(std::chrono::milliseconds limit);
  void send_signal(int signal);

  // From /proc while it runs, 0 once it has ended: the peak of its resident memory in KiB, and
  // its resident memory now in pages.
  long peak_resident_kib() const;
  long resident_pages() const;

private:
  std::string stderr_path_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

} // namespace test_support
