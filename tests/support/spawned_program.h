// Programs the test fixtures start beside the test (servers, compositors and their tools), each
// with an environment of its own, and waited for with a limit.
#pragma once

#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

// Starts `arguments` (the program found on PATH) with `environment` (null-ended, as environ);
// its pid, or -1 when it cannot start. `actions` may be null.
pid_t spawn_program(const std::vector<std::string> &arguments, posix_spawn_file_actions_t *actions,
                    char **environment);

// Waits for a child to end, killing it when it has not after `limit_ms`; its wait status, or -1
// when it had to be killed.
int wait_at_most(pid_t pid, int limit_ms);

// This process's environment with each "NAME=value" of `variables` in place of its own NAME;
// a bare "NAME" removes it. It keeps its own copies of the changes.
class program_environment {
public:
  explicit program_environment(const std::vector<std::string> &variables);
  program_environment(const program_environment &) = delete;
  program_environment &operator=(const program_environment &) = delete;
  char **data() { return pointers_.data(); } // null-ended, as environ

private:
  std::vector<std::string> changes_;
  std::vector<char *> pointers_;
};

// Runs `arguments` with `environment` and waits at most `limit_ms`; true when it exited with
// status 0. With `output`, its standard output lands there.
bool run_program(const std::vector<std::string> &arguments, char **environment, int limit_ms,
                 std::string *output = nullptr);

} // namespace test_support
