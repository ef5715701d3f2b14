// The built brevantic-intro run as a user runs it: a child process in a folder of the test's,
// with its own environment and arguments; its standard output and error go to files.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

// How a run ended.
struct intro_exit {
  bool finished = false;
  int status = -1; // the exit status; 128 + the signal for a run a signal ended
  int signal = 0;  // the signal that ended it, 0 when it exited
  bool core_dumped = false;
  std::string stdout_text;
  std::string stderr_text;
};

class intro_process {
public:
  // Starts the executable in `directory`. `environment` changes the test's own: "NAME=value"
  // sets a variable (an empty value too), "NAME" alone removes it. Its stderr goes to
  // `stderr_path`, by default stderr.txt in its folder, and its stdout to stdout.txt beside it.
  intro_process(const std::string &directory, const std::vector<std::string> &environment,
                const std::vector<std::string> &arguments = {},
                const std::string &stderr_path = "");
  ~intro_process(); // a child still running is killed
  intro_process(const intro_process &) = delete;
  intro_process &operator=(const intro_process &) = delete;

  bool started() const { return pid_ > 0 || ended_; }
  pid_t pid() const { return pid_; }

  // Whether it has ended; `run` holds how once it has.
  bool ended(intro_exit &run);
  // Waits until it ends, at most `limit`; `finished` says whether it did.
  intro_exit wait(std::chrono::milliseconds limit);
  void send_signal(int signal);

  // From /proc while it runs, 0 once it has ended: the peak of its resident memory in KiB, its
  // resident memory now in pages, and its major page faults so far (pages it waited for the
  // disk to read).
  long peak_resident_kib() const;
  long resident_pages() const;
  long long major_faults() const;

private:
  std::string stdout_path_;
  std::string stderr_path_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

} // namespace test_support
