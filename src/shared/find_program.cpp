/*
 * Tries the folders of PATH in their order and returns the first candidate that is a regular file
 * the caller may execute.
 */
#include "shared/find_program.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace program {

std::string find_program(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::string folders = path ? path : "";
  std::size_t start = 0;
  // With "/bin:" the second round starts at 5, the string's size, so `<=` still tries the empty
  // last folder.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos)
      end = folders.size();
    std::string folder = folders.substr(start, end - start);
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    struct stat info;
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return "";
}

} // namespace program
