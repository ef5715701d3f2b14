#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

child_exit run_forked(const std::function<int()> &body, int limit_seconds) {
  child_exit result;
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) {
    result.signal = "no child process";
    return result;
  }
  if (child == 0) {
    // The child's own deadline; the parent keeps a later one for a child that ignores it.
    ::alarm(unsigned(limit_seconds));
    int status = body();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  int status = 0;
  for (long waited_ms = 0;; waited_ms += 10) {
    pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child)
      break;
    if (ended < 0 && errno != EINTR) {
      result.signal = "lost the child";
      return result;
    }
    if (waited_ms > (limit_seconds + 10) * 1000L) {
      ::kill(child, SIGKILL);
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    ::usleep(10000);
  }
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = strsignal(WTERMSIG(status));
  return result;
}

} // namespace test_support
