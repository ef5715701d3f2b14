#include "support/intro_process.h"

#include "support/files.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace test_support {

intro_process::intro_process(const std::string &directory,
                             const std::vector<std::string> &environment,
                             const std::vector<std::string> &arguments,
                             const std::string &stderr_path)
    : stdout_path_(stderr_path.empty()
                       ? directory + "/stdout.txt"
                       : stderr_path.substr(0, stderr_path.rfind('/') + 1) + "stdout.txt"),
      stderr_path_(stderr_path.empty() ? directory + "/stderr.txt" : stderr_path) {
  std::vector<std::string> variables;
  for (char **variable = environ; *variable; ++variable) {
    std::string text = *variable;
    bool replaced = false;
    for (const std::string &setting : environment)
      replaced |= text.substr(0, text.find('=')) == setting.substr(0, setting.find('='));
    if (!replaced)
      variables.push_back(text);
  }
  for (const std::string &setting : environment)
    if (setting.find('=') != std::string::npos) // "NAME" alone removes the variable
      variables.push_back(setting);
  std::vector<char *> envp;
  for (std::string &variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string program = std::string(BREVANTIC_BINARY_DIR) + "/brevantic-intro";
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char *> argv;
  for (std::string &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
    pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

bool intro_process::ended(intro_exit &run) {
  if (pid_ <= 0)
    return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_)
    return false;
  pid_ = -1;
  ended_ = true;
  run.finished = true;
  if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
    run.status = 128 + run.signal;
    run.core_dumped = WCOREDUMP(status);
  } else {
    run.status = WEXITSTATUS(status);
  }
  run.stdout_text = read_file(stdout_path_);
  run.stderr_text = read_file(stderr_path_);
  return true;
}

intro_exit intro_process::wait(std::chrono::milliseconds limit) {
  intro_exit run;
  auto end = std::chrono::steady_clock::now() + limit;
  while (!ended(run) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return run;
}

void intro_process::send_signal(int signal) {
  if (pid_ > 0)
    kill(pid_, signal);
}

long intro_process::peak_resident_kib() const {
  if (pid_ <= 0)
    return 0;
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string word;
  while (status >> word)
    if (word == "VmHWM:" && status >> word)
      return std::stol(word);
  return 0;
}

long intro_process::resident_pages() const {
  if (pid_ <= 0)
    return 0;
  long size = 0, resident = 0;
  std::ifstream("/proc/" + std::to_string(pid_) + "/statm") >> size >> resident;
  return resident;
}

long long intro_process::major_faults() const {
  if (pid_ <= 0)
    return 0;
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string field;
  // The command's name, field 2, is in parentheses and may hold spaces: skip past it.
  std::getline(stat, field, ')');
  for (int index = 3; index <= 12 && stat >> field; ++index) {
  }
  return field.empty() ? 0 : std::atoll(field.c_str());
}

intro_process::~intro_process() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

} // namespace test_support
