#include "media/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace media {

std::string partial_path(const std::string &path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name) + partial_prefix + path.substr(name);
}

bool write_file_whole(const std::string &path, const void *bytes, std::size_t size,
                      std::string &error) {
  std::string partial = partial_path(path);
  int file = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) {
    error = std::strerror(errno);
    return false;
  }
  const char *at = static_cast<const char *>(bytes);
  std::size_t left = size;
  while (left > 0) {
    ssize_t written = ::write(file, at, left);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      error = std::strerror(written < 0 ? errno : ENOSPC);
      ::close(file);
      ::unlink(partial.c_str());
      return false;
    }
    at += written;
    left -= std::size_t(written);
  }
  if (::close(file) != 0 || std::rename(partial.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    ::unlink(partial.c_str());
    return false;
  }
  return true;
}

} // namespace media
