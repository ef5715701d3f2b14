#include "support/in_child.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

child_result run_in_child(const platform::test_host_settings &settings,
                          const std::vector<platform::resource> &resources,
                          const std::function<std::string(platform::test_host &host)> &body) {
  child_result result;
  int report_pipe[2];
  if (::pipe(report_pipe) != 0) {
    result.report = "no pipe";
    return result;
  }
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report_pipe[0]);
    ::alarm(60);
    static std::vector<platform::resource> table = resources;
#ifdef BREVANTIC_HAVE_RESOURCES
    if (table.empty())
      table.assign(platform::embedded_resources,
                   platform::embedded_resources + platform::embedded_resource_count);
#endif
    platform::set_resources(table.data(), table.size());
    static platform::test_host host(settings);
    platform::set_current_host(&host);
    std::string report = body(host);
    const char *bytes = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      ssize_t written = ::write(report_pipe[1], bytes, left);
      if (written <= 0)
        break;
      bytes += written;
      left -= std::size_t(written);
    }
    ::close(report_pipe[1]);
    std::fflush(nullptr);
    std::_Exit(0);
  }
  ::close(report_pipe[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(report_pipe[0], buffer, sizeof buffer)) > 0)
    result.report.append(buffer, std::size_t(got));
  ::close(report_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = strsignal(WTERMSIG(status));
  return result;
}
