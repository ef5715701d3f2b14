#include "capture/video.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace capture {
namespace {

// A path in single quotes as the concat list reads it: a quote inside ends the quoted part,
// adds an escaped quote and opens a new one.
std::string quoted(const std::string &path) {
  std::string out = "'";
  for (char c : path)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string lower_extension(const std::string &path) {
  std::size_t dot = path.find_last_of('.');
  std::size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "";
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

} // namespace

std::string find_program(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::string folders = path ? path : "";
  std::size_t start = 0;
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

std::string frame_list(const std::vector<std::string> &pictures,
                       const std::vector<std::uint64_t> &durations_microseconds) {
  std::string list = "ffconcat version 1.0\n";
  char duration[32];
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    std::snprintf(duration, sizeof duration, "%llu.%06llu",
                  static_cast<unsigned long long>(durations_microseconds[i] / 1000000),
                  static_cast<unsigned long long>(durations_microseconds[i] % 1000000));
    list += "file " + quoted(pictures[i]) + "\nduration " + duration + "\n";
  }
  // The last entry's duration counts only when another entry follows it.
  if (!pictures.empty())
    list += "file " + quoted(pictures.back()) + "\n";
  return list;
}

int make_video(const std::string &ffmpeg, const std::string &list_path, const std::string &wav_path,
               int refresh_hz, std::uint64_t blanks, const std::string &video_path) {
  // Both streams end with the last blank's frame.
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.6f", double(blanks) / refresh_hz);
  // clang-format off
  std::vector<std::string> arguments = {
      ffmpeg, "-nostdin", "-y", "-hide_banner", "-loglevel", "error",
      "-f", "concat", "-safe", "0", "-i", list_path,
      "-i", wav_path,
      "-r", std::to_string(refresh_hz), "-fps_mode", "cfr", "-t", seconds};
  // clang-format on
  std::string extension = lower_extension(video_path);
  if (extension == "mp4" || extension == "m4v" || extension == "mov") {
    // What players and sharing sites take: H.264 in 4:2:0 with AAC, playable while it loads.
    for (const char *option : {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18", "-c:a",
                               "aac", "-b:a", "192k", "-movflags", "+faststart"})
      arguments.push_back(option);
  }
  // A name that begins with '-' would read as an option.
  arguments.push_back(video_path.size() && video_path[0] == '-' ? "./" + video_path : video_path);

  std::vector<char *> argv;
  for (std::string &argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawn(&child, ffmpeg.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace capture
