/*
 * Gives the absolute paths of a capture's files and clears away what earlier or broken-off runs
 * left. Removal goes by name alone: frames are six digits and .png, partial files and run folders
 * carry their hidden prefixes, and other files are passed over. Errors are ignored, so a file that
 * cannot be removed stays without a report.
 */
#include "capture/output_layout.h"
#include "media/whole_file.h"

#include <cstdio>
#include <filesystem>

namespace capture {
namespace {

namespace fs = std::filesystem;

constexpr char run_folder_prefix[] = ".run-";
// mkdtemp's six characters that make the name its own.
constexpr char run_folder_unique[] = "XXXXXX";
constexpr char frame_name_format[] = "%06d.png";
constexpr std::size_t frame_name_length = 10;

// Each sizeof counts the ending zero, hence the - 1: a run folder's name has 5 + 6 = 11
// characters, as in .run-a1B2c3.
bool is_partial_or_run_folder(const std::string &name) {
  return name.rfind(media::partial_prefix, 0) == 0 ||
         (name.size() == sizeof run_folder_prefix - 1 + sizeof run_folder_unique - 1 &&
          name.rfind(run_folder_prefix, 0) == 0);
}

bool is_frame_file_name(const std::string &name) {
  return name.size() == frame_name_length && name.find_first_not_of("0123456789") == 6 &&
         name.compare(6, 4, ".png") == 0;
}

} // namespace

output_layout layout_of(const std::string &output, const std::string &video) {
  output_layout layout;
  std::error_code ignored;
  fs::path folder = fs::absolute(output, ignored);
  layout.output = folder.string();
  layout.frames = (folder / "frames").string();
  layout.wav = (folder / "music.wav").string();
  layout.log = (folder / "kavrin.log").string();
  if (!video.empty())
    layout.video = fs::absolute(video, ignored).string();
  return layout;
}

std::string frame_file_name(int number) {
  char name[32];
  std::snprintf(name, sizeof name, frame_name_format, number);
  return name;
}

std::string run_folder_pattern(const output_layout &layout) {
  return layout.output + "/" + run_folder_prefix + run_folder_unique;
}

void remove_partial_files(const std::string &folder) {
  std::error_code ignored;
  // A folder that cannot be opened gives an empty iteration, so a frames folder that was never
  // made needs no check.
  for (const fs::directory_entry &entry : fs::directory_iterator(folder, ignored))
    if (is_partial_or_run_folder(entry.path().filename().string()))
      fs::remove_all(entry.path(), ignored);
}

// An earlier video is not removed here; its partial file goes only if it lies in one of these two
// folders.
void remove_earlier_capture(const output_layout &layout) {
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::directory_iterator(layout.frames, ignored))
    if (is_frame_file_name(entry.path().filename().string()))
      fs::remove(entry.path(), ignored);
  remove_partial_files(layout.frames);
  remove_partial_files(layout.output);
  fs::remove(layout.log, ignored);
  fs::remove(layout.wav, ignored);
}

} // namespace capture
