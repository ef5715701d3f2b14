#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>

namespace test_support {

std::string make_temporary_directory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brevantic-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    return {};
  return pattern;
}

void remove_tree(const std::string &path) {
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace test_support
