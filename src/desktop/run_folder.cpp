#include "run_folder.h"
#include "host/complaints.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace desktop {
namespace {

bool is_absolute(const char *path) { return path && path[0] == '/'; }

bool is_folder(const std::string &path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string home_folder(const platform::environment_lookup &lookup) {
  const char *home = lookup("HOME");
  if (is_absolute(home))
    return home;
  if (const passwd *account = getpwuid(getuid()); account && is_absolute(account->pw_dir))
    return account->pw_dir;
  return "";
}

bool enter_state_folder(const platform::environment_lookup &lookup, std::string &error) {
  std::string state = intro_state_folder(lookup);
  if (state.empty()) {
    error = "no home folder is known";
    return false;
  }
  if (!make_private_folders(state, error))
    return false;
  if (chdir(state.c_str()) != 0) {
    error = "cannot enter " + state + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

} // namespace

std::string intro_state_folder(const platform::environment_lookup &lookup) {
  // A relative XDG_STATE_HOME is not valid and is ignored, as the base directory rules say.
  if (const char *state_home = lookup("XDG_STATE_HOME"); is_absolute(state_home))
    return std::string(state_home) + "/brevantic-intro";
  std::string home = home_folder(lookup);
  return home.empty() ? "" : home + "/.local/state/brevantic-intro";
}

std::string current_folder() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) ? path : "";
}

bool make_private_folders(const std::string &path, std::string &error) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (!folder.empty() && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make " + folder + ": " + std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos)
      break;
  }
  if (!is_folder(path)) {
    error = path + " is not a folder";
    return false;
  }
  return true;
}

std::string absolute_path(const std::string &path) {
  if (path.empty() || path[0] == '/')
    return path;
  std::string folder = current_folder();
  return folder.empty() ? path : folder + "/" + path;
}

void enter_log_folder(bool state_folder_asked, const platform::environment_lookup &lookup,
                      std::string &complaints) {
  std::string error;
  if ((state_folder_asked || access(".", W_OK) != 0) && !enter_state_folder(lookup, error))
    complaints += platform::complaint("cannot use the state folder: " + error);
}

std::vector<std::string> music_folders(const std::string &started_in,
                                       const std::string &data_folder) {
  std::vector<std::string> folders;
  if (!started_in.empty() && started_in != current_folder())
    folders.push_back(started_in);
  if (!data_folder.empty())
    folders.push_back(data_folder);
  return folders;
}

} // namespace desktop
