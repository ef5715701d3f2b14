// The built brevantic-intro run as a user runs it: a child process in a folder of the test's,
// with its own environment and arguments; its standard output and error go to files there.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

struct intro_exit {
  int status = -1; // the exit status, or 128 + the signal that ended it
  std::string stdout_text;
  std::string stderr_text;
  bool finished = false;
};

class intro_process {
public:
  // Starts the executable in `directory`. `environment` changes the test's own: "NAME=value"
  // sets a variable, "NAME=" removes it.
  intro_process(const std::string &directory, const std::vector<std::string> &environment,
                const std::vector<std::string> &arguments = {});
  ~intro_process(); // a child still running is killed
  intro_process(const intro_process &) = delete;
  intro_process &operator=(const intro_process &) = delete;

  bool started() const { return pid_ > 0; }
  // Whether it has ended; `run` holds how once it has.
  bool ended(intro_exit &run);
  // Waits until it ends, at most `limit`; `finished` says whether it did.
  intro_exit wait(std::chrono::seconds limit);

private:
  std::string stdout_path_;
  std::string stderr_path_;
  pid_t pid_ = -1;
};

} // namespace test_support
