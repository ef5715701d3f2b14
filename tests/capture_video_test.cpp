#include "capture/video.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

// The value that follows `option` in the command line, or "" when it is not there.
std::string value_of(const std::vector<std::string> &arguments, const std::string &option) {
  auto found = std::find(arguments.begin(), arguments.end(), option);
  return found == arguments.end() || found + 1 == arguments.end() ? "" : *(found + 1);
}

TEST(CaptureVideo, EncoderAndColourFollowTheNameAndTheScale) {
  struct encoding_case {
    const char *name;
    int scale;
    const char *video_codec, *audio_codec, *filter;
  };
  const encoding_case cases[] = {
      {"show.mp4", 2, "libx264", "aac",
       "scale=640:480:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p"},
      {"SHOW.MP4", 4, "libx264", "aac",
       "scale=1280:960:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p"},
      {"show.mp4", 1, "libx264", "aac",
       "scale=320:240:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv444p"},
      {"show.mov", 3, "libx264", "aac",
       "scale=960:720:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv444p"},
      {"show.webm", 8, "libvpx-vp9", "libopus",
       "scale=2560:1920:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p"},
      {"show.webm", 5, "libvpx-vp9", "libopus",
       "scale=1600:1200:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv444p"},
      {"show.gif", 2, "", "", "scale=640:480:flags=neighbor"},
  };
  for (const encoding_case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.scale));
    std::vector<std::string> arguments =
        capture::video_arguments("/usr/bin/ffmpeg", c.name, "/out/.partial-x", c.scale, 16667, 2);
    EXPECT_EQ(arguments.front(), "/usr/bin/ffmpeg");
    EXPECT_EQ(arguments.back(), "/out/.partial-x");
    EXPECT_EQ(value_of(arguments, "-framerate"), "1000000/16667");
    EXPECT_EQ(value_of(arguments, "-vf"), c.filter);
    EXPECT_EQ(value_of(arguments, "-c:v"), c.video_codec);
    EXPECT_EQ(value_of(arguments, "-c:a"), c.audio_codec);
    EXPECT_EQ(value_of(arguments, "-colorspace"), *c.video_codec ? "bt709" : "");
    bool mp4 = std::string(c.video_codec) == "libx264";
    EXPECT_EQ(value_of(arguments, "-movflags"), mp4 ? "+faststart" : "");
    // x264 at a constant quantiser with three pictures in flight for each processor; AAC's fast
    // coder.
    EXPECT_EQ(value_of(arguments, "-qp"), mp4 ? "12" : "");
    EXPECT_EQ(value_of(arguments, "-threads"), mp4 ? "6" : "");
    EXPECT_EQ(value_of(arguments, "-aac_coder"), mp4 ? "fast" : "");
  }
}

TEST(CaptureVideo, FindsOnlyExecutableFilesOnThePath) {
  std::string folder = make_temporary_directory();
  std::filesystem::create_directories(folder + "/a/tool"); // a folder
  std::filesystem::create_directories(folder + "/c");
  std::ofstream(folder + "/c/tool") << "#!/bin/sh\n"; // not executable
  std::filesystem::create_directories(folder + "/d");
  std::ofstream(folder + "/d/tool") << "#!/bin/sh\n";
  std::filesystem::permissions(folder + "/d/tool", std::filesystem::perms::owner_all);
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";

  std::string path = folder + "/a:" + folder + "/b:" + folder + "/c:" + folder + "/d";
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(capture::find_program("tool"), folder + "/d/tool");
  setenv("PATH", (folder + "/a:" + folder + "/c").c_str(), 1);
  EXPECT_EQ(capture::find_program("tool"), "");
  setenv("PATH", "", 1);
  EXPECT_EQ(capture::find_program("tool"), "");

  setenv("PATH", saved.c_str(), 1);
  remove_tree(folder);
}

} // namespace
