#include "support/spawned_program.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace test_support {

pid_t spawn_program(const std::vector<std::string> &arguments, posix_spawn_file_actions_t *actions,
                    char **environment) {
  std::vector<char *> argv;
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environment) != 0)
    return -1;
  return pid;
}

int wait_at_most(pid_t pid, int limit_ms) {
  for (int waited_ms = 0;; waited_ms += 10) {
    int status = 0;
    pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid)
      return status;
    if (ended < 0 && errno != EINTR)
      return -1;
    if (waited_ms >= limit_ms) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    usleep(10000);
  }
}

program_environment::program_environment(const std::vector<std::string> &variables)
    : changes_(variables) {
  auto name_of = [](const std::string &variable) { return variable.substr(0, variable.find('=')); };
  for (char **variable = environ; *variable; ++variable) {
    const char *equals = std::strchr(*variable, '=');
    std::string name(*variable, equals ? std::size_t(equals - *variable) : std::strlen(*variable));
    bool replaced = false;
    for (const std::string &change : changes_)
      replaced = replaced || name_of(change) == name;
    if (!replaced)
      pointers_.push_back(*variable);
  }
  for (std::string &change : changes_)
    if (change.find('=') != std::string::npos)
      pointers_.push_back(change.data());
  pointers_.push_back(nullptr);
}

bool run_program(const std::vector<std::string> &arguments, char **environment, int limit_ms,
                 std::string *output) {
  int pipe_ends[2] = {-1, -1};
  if (output && pipe2(pipe_ends, O_CLOEXEC) != 0)
    return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output)
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = spawn_program(arguments, &actions, environment);
  posix_spawn_file_actions_destroy(&actions);
  if (output) {
    close(pipe_ends[1]);
    output->clear();
    // Read until it closes its end: a large answer would otherwise fill the pipe and stall it.
    pollfd waiting{pipe_ends[0], POLLIN, 0};
    while (pid > 0 && poll(&waiting, 1, limit_ms) > 0) {
      char buffer[4096];
      ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
      if (got <= 0)
        break;
      output->append(buffer, std::size_t(got));
    }
    close(pipe_ends[0]);
  }
  if (pid < 0)
    return false;
  int status = wait_at_most(pid, limit_ms);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace test_support
