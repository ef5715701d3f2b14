// Every name the capture writes in its output folder, and how the files of an earlier or an
// unfinished capture are recognised and removed:
//   OUTDIR/frames/000001.png ...   each flip
//   OUTDIR/music.wav               the sound
//   OUTDIR/kavrin.log              the intro's run log
//   OUTDIR/.run-XXXXXX/            the folder the intro runs in, while it runs
//   .partial-NAME                  a file being made, beside its final name (media/whole_file.h)
#pragma once

#include <string>

namespace capture {

// The music the intro opens, by the name it opens it.
inline constexpr char music_file_name[] = "kavrin.dat";

struct output_layout {
  std::string output; // the output folder, absolute
  std::string frames; // its frames folder
  std::string wav;
  std::string log;
  std::string video; // absolute; empty: no video
};

// The layout of the folder `output` (made absolute), with the video `video` if not empty.
output_layout layout_of(const std::string &output, const std::string &video);

// The name of frame `number` in the frames folder: 000001.png and on.
std::string frame_file_name(int number);

// The run folder's pattern for mkdtemp, in the output folder.
std::string run_folder_pattern(const output_layout &layout);

// Removes the capture's partial files and run folders in `folder`.
void remove_partial_files(const std::string &folder);

// Removes the pictures and files an earlier capture into the same folder left, whole or partial
// (one killed leaves its partial files and run folder), so that none of them passes for part of
// this one. The user's own files stay.
void remove_earlier_capture(const output_layout &layout);

} // namespace capture
