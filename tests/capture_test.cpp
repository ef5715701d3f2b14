// brevantic-capture as a user runs it: the built program in a folder of its own, its files read
// back and held against what the intro shows on the test host.
#include "scrollers/scroll_text.h"
#include "support/bmp_file.h"
#include "support/opening_frames.h"
#include "support/run_timeline.h"
#include "support/show_model.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string capture_program = std::string(BREVANTIC_BINARY_DIR) + "/brevantic-capture";

struct program_run {
  int status = -1;
  std::string out, err;
};

// Runs the capture in `folder` with `arguments`; `path` replaces PATH when not empty.
program_run run_capture(const std::string &folder, const std::vector<std::string> &arguments,
                        const std::string &path = "") {
  std::string out_file = folder + "/.stdout", err_file = folder + "/.stderr";
  pid_t child = ::fork();
  if (child == 0) {
    int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(folder.c_str()) != 0)
      ::_exit(126);
    if (!path.empty())
      ::setenv("PATH", path.c_str(), 1);
    std::vector<char *> argv = {const_cast<char *>(capture_program.c_str())};
    for (const std::string &argument : arguments)
      argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    ::alarm(300);
    ::execv(capture_program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  program_run run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = read_file(out_file);
  run.err = read_file(err_file);
  return run;
}

// A folder with the music in it, as the repository's root has.
std::string folder_with_music() {
  std::string folder = make_temporary_directory();
  fs::copy_file(std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat", folder + "/kavrin.dat");
  return folder;
}

std::vector<std::string> frame_names(const std::string &frames) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::directory_iterator(frames, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct rgb_picture {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

rgb_picture read_png(const std::string &path) {
  rgb_picture picture;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return picture;
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  picture.ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
  picture.width = int(image.width);
  picture.height = int(image.height);
  return picture;
}

// The display's own pixel bytes from a captured picture, checking that every channel was
// widened by repeating its bits: `bits` of red, green and blue.
std::vector<std::uint8_t> display_bytes(const rgb_picture &picture, int red_bits, int green_bits,
                                        std::string &widening_error) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
    std::uint8_t r = picture.rgb[i], g = picture.rgb[i + 1], b = picture.rgb[i + 2];
    if (red_bits == 8) {
      bytes.insert(bytes.end(), {b, g, r});
      continue;
    }
    auto widened = [](std::uint8_t value, int bits) {
      std::uint32_t top = value >> (8 - bits);
      return std::uint8_t((top << (8 - bits)) | (top >> (2 * bits - 8)));
    };
    if (widening_error.empty() &&
        (widened(r, red_bits) != r || widened(g, green_bits) != g || widened(b, 5) != b))
      widening_error = "pixel " + std::to_string(i / 3) + " is not widened by repeating its bits";
    std::uint32_t word = std::uint32_t(r >> 3) << (5 + green_bits) |
                         std::uint32_t(g >> (8 - green_bits)) << 5 | std::uint32_t(b >> 3);
    bytes.insert(bytes.end(), {std::uint8_t(word), std::uint8_t(word >> 8)});
  }
  return bytes;
}

struct wav_header {
  bool ok = false;
  std::uint32_t rate = 0, channels = 0, bits = 0;
  std::int64_t frames = 0;
};

wav_header read_wav(const std::string &path) {
  std::vector<std::uint8_t> bytes = test_support::read_file_bytes(path);
  wav_header wav;
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 36, "data", 4) != 0)
    return wav;
  auto u32 = [&](std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
  };
  wav.ok = u32(40) == bytes.size() - 44;
  wav.channels = bytes[22];
  wav.rate = u32(24);
  wav.bits = bytes[34];
  wav.frames = std::int64_t(u32(40) / 4);
  return wav;
}

TEST(CaptureProgram, BadArgumentsGetTheUsageAndStatus2) {
  std::string folder = make_temporary_directory();
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--depth", "8", "out"}, {"--frames"}, {"--bogus", "out"}, {"a", "b"}};
  for (const std::vector<std::string> &arguments : cases) {
    program_run run = run_capture(folder, arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.rfind("brevantic-capture: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("usage: brevantic-capture [--frames N]"), std::string::npos);
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_FALSE(fs::exists(folder + "/out"));

  program_run help = run_capture(folder, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: brevantic-capture", 0), 0u) << help.out;
  remove_tree(folder);
}

TEST(CaptureProgram, VideoWithoutFfmpegSaysSoBeforeCapturing) {
  std::string folder = folder_with_music();
  fs::create_directories(folder + "/empty-path");
  program_run run = run_capture(folder, {"--video", "show.mp4", "out"}, folder + "/empty-path");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("--video needs the ffmpeg program, which is not installed"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(folder + "/out"));
  remove_tree(folder);
}

TEST(CaptureProgram, AnOutputFolderThatCannotBeMadeFails) {
  std::string folder = folder_with_music();
  std::ofstream(folder + "/file") << "not a folder";
  program_run run = run_capture(folder, {"file/out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot make"), std::string::npos) << run.err;
  remove_tree(folder);
}

// What the test host observes of the same run: the capture's settings, with the Escape that
// ends it after the last flip it keeps.
whole_run_result observed_run(int frames, int depth, int refresh_hz) {
  platform::test_host_settings settings;
  settings.offered_depths = {depth == 24 ? 24 : 16};
  settings.layout16 =
      depth == 555 ? platform::pixel_layout::rgb555 : platform::pixel_layout::rgb565;
  settings.microseconds_per_vblank = std::uint32_t((1000000 + refresh_hz / 2) / refresh_hz);
  settings.sound_device = true;
  settings.mix_frames_per_vblank = 0;
  settings.input.push_back(
      {platform::scripted_input::at_flip, frames, WM_KEYDOWN, VK_ESCAPE, LPARAM(0x00010001)});
  whole_run_options options;
  options.end_show_at_step = 0; // the Escape above ends it
  options.files.push_back(
      {"kavrin.dat", read_file(std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat")});
  return run_whole_intro(settings, options);
}

TEST(CaptureProgram, EveryFlipAsTheDisplayShowedItAtEachDepth) {
  struct depth_case {
    const char *depth;
    int red_bits, green_bits;
  };
  for (depth_case c : {depth_case{"24", 8, 8}, depth_case{"16", 5, 6}, depth_case{"555", 5, 5}}) {
    SCOPED_TRACE(c.depth);
    std::string folder = folder_with_music();
    program_run run = run_capture(folder, {"--frames", "300", "--depth", c.depth, "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    whole_run_result seen = observed_run(300, std::atoi(c.depth), 60);
    ASSERT_EQ(seen.exit_code, 0) << seen.stderr_text;

    std::size_t expected = std::min<std::size_t>(300, seen.observed.frames.size());
    std::vector<std::string> names = frame_names(folder + "/out/frames");
    ASSERT_EQ(names.size(), expected);
    for (std::size_t i = 0; i < expected; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%06zu.png", i + 1);
      ASSERT_EQ(names[i], name);
      rgb_picture picture = read_png(folder + "/out/frames/" + name);
      ASSERT_TRUE(picture.ok) << name;
      ASSERT_EQ(picture.width, 320);
      ASSERT_EQ(picture.height, 240);
      std::string widening_error;
      std::vector<std::uint8_t> bytes =
          display_bytes(picture, c.red_bits, c.green_bits, widening_error);
      ASSERT_EQ(widening_error, "") << name;
      ASSERT_EQ(platform::frame_hash(bytes.data(), bytes.size()), seen.observed.frames[i].hash)
          << name;
    }
    std::string log = read_file(folder + "/out/kavrin.log");
    EXPECT_NE(log.find(c.red_bits == 8 ? "320x240x24bpp" : "320x240x16bpp"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Sound is on."), std::string::npos) << log;
    // The intro's own folder for the run is gone; only what the capture promises is left.
    std::vector<std::string> left;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder + "/out"))
      left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"frames", "kavrin.log", "music.wav"}));
    remove_tree(folder);
  }
}

// Frame k begins in the WAV at its vertical blank's time from the first flip's, and the WAV
// ends when the last frame does: one blank after the last flip.
TEST(CaptureProgram, TheSoundLastsAsLongAsTheFramesAtAnyRefresh) {
  for (int refresh : {50, 60, 144, 1000}) {
    SCOPED_TRACE(refresh);
    std::string folder = folder_with_music();
    program_run run =
        run_capture(folder, {"--frames", "300", "--refresh", std::to_string(refresh), "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    wav_header wav = read_wav(folder + "/out/music.wav");
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_EQ(wav.channels, 2u);
    EXPECT_EQ(wav.bits, 16u);

    whole_run_result seen = observed_run(300, 24, refresh);
    std::size_t frames = std::min<std::size_t>(300, seen.observed.frames.size());
    ASSERT_EQ(frame_names(folder + "/out/frames").size(), frames);
    if (frames == 0) {
      EXPECT_EQ(wav.frames, 0);
    } else {
      // The test host's clock reads whole milliseconds; the blank it shows is the first at or
      // after that reading.
      std::int64_t period = (1000000 + refresh / 2) / refresh;
      auto blank_of = [&](std::uint32_t milliseconds) {
        return (std::int64_t(milliseconds) * 1000 + period - 1) / period * period;
      };
      std::int64_t first = blank_of(seen.observed.frames.front().clock);
      std::int64_t end = blank_of(seen.observed.frames[frames - 1].clock) + period;
      EXPECT_EQ(wav.frames, end * 44100 / 1000000 - first * 44100 / 1000000);
      if (refresh == 50) {
        EXPECT_EQ(wav.frames, std::int64_t(frames) * 882); // no blank without a flip here
      }
    }
    remove_tree(folder);
  }
}

TEST(CaptureProgram, TwoCapturesOfThe300FirstFlipsGiveTheSameBytesInTheirPhases) {
  std::string folder = folder_with_music();
  ASSERT_EQ(run_capture(folder, {"--frames", "300", "one"}).status, 0);
  ASSERT_EQ(run_capture(folder, {"--frames", "300", "two"}).status, 0);
  std::vector<std::string> names = frame_names(folder + "/one/frames");
  ASSERT_EQ(names, frame_names(folder + "/two/frames"));
  std::vector<std::string> files = {"music.wav", "kavrin.log"};
  for (const std::string &name : names)
    files.push_back("frames/" + name);
  for (const std::string &file : files)
    ASSERT_TRUE(read_file(folder + "/one/" + file) == read_file(folder + "/two/" + file)) << file;

  // The 300 flips in their phases: the opening's four effects, the calibration, then show steps
  // of six flips, each frame as the artwork and the arithmetic make it.
  using platform::pixel_layout;
  test_support::opening_phases opening = test_support::phases_of(pixel_layout::rgb888);
  EXPECT_EQ(opening.fade_flips, 20);
  EXPECT_EQ(opening.logo_split_first - opening.slide_in_first, 80);
  EXPECT_EQ(opening.name_reveal_first - opening.logo_split_first, 80);
  EXPECT_EQ(opening.last - opening.name_reveal_first + 1, 14);
  const int calibration = test_support::figures_60_hz.frames;
  test_support::show_artwork art = test_support::load_show_artwork(pixel_layout::rgb888);
  test_support::show_model model(art, true, g_segment_1_1, g_segment_1_2, g_segment_2_1,
                                 g_segment_2_2);
  ASSERT_EQ(names.size(), 300u);
  for (int flip = 1; flip <= 300; ++flip) {
    std::vector<std::uint32_t> want;
    const char *phase = "opening";
    if (flip <= opening.last) {
      want = test_support::expected_opening_frame(pixel_layout::rgb888, flip).pixels;
    } else if (flip <= opening.last + calibration) {
      phase = "calibration";
      want = model.calibration_frame().pixels;
    } else {
      phase = "show";
      int frame_in_step = (flip - opening.last - calibration - 1) % 6;
      if (frame_in_step == 0)
        model.begin_step();
      want = model.show_frame(false, 0).pixels;
      if (frame_in_step == 5)
        model.end_step();
    }
    rgb_picture got = read_png(folder + "/one/frames/" + names[std::size_t(flip) - 1]);
    ASSERT_TRUE(got.ok);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < want.size(); ++i)
      differing += (std::uint32_t(got.rgb[i * 3]) << 16 | std::uint32_t(got.rgb[i * 3 + 1]) << 8 |
                    got.rgb[i * 3 + 2]) != want[i];
    ASSERT_EQ(differing, 0u) << "flip " << flip << " of the " << phase;
  }
  remove_tree(folder);
}

TEST(CaptureProgram, AnEarlierCaptureInTheSameFolderLeavesNoFrameBehind) {
  std::string folder = folder_with_music();
  fs::create_directories(folder + "/out/frames");
  std::ofstream(folder + "/out/frames/999999.png") << "an earlier frame";
  std::ofstream(folder + "/out/frames/notes.txt") << "the user's own";
  std::ofstream(folder + "/out/kavrin.log") << "an earlier log";
  ASSERT_EQ(run_capture(folder, {"--frames", "5", "out"}).status, 0);
  EXPECT_FALSE(fs::exists(folder + "/out/frames/999999.png"));
  EXPECT_TRUE(fs::exists(folder + "/out/frames/notes.txt"));
  EXPECT_EQ(read_file(folder + "/out/kavrin.log").rfind("### Brevantic Intro Logfile ###", 0), 0u);
  remove_tree(folder);
}

} // namespace

namespace {

// What ffprobe says of a video: "stream|codec_type=video|width=320|..." lines.
std::string probe(const std::string &video) {
  std::string command = "ffprobe -v error -count_frames -show_entries "
                        "stream=codec_type,width,height,nb_read_frames,duration -of compact '" +
                        video + "' 2>&1";
  std::string output;
  if (std::FILE *pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
      output += buffer;
    ::pclose(pipe);
  }
  return output;
}

TEST(CaptureProgram, AVideoWithSoundOfEveryBlankThroughFfmpeg) {
  std::string folder = folder_with_music();
  program_run run = run_capture(folder, {"--frames", "120", "--video", "show.mp4", "out"});
  std::size_t frames = frame_names(folder + "/out/frames").size();
  if (frames == 0) {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the run showed no frame, so there is no video"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(folder + "/show.mp4"));
  } else {
    // The opening flips at every blank, so the video holds each flip once, then the sound's
    // length.
    ASSERT_EQ(run.status, 0) << run.err;
    std::string seconds = std::to_string(double(frames) / 60).substr(0, 5);
    std::string video = probe(folder + "/show.mp4");
    EXPECT_NE(video.find("stream|codec_type=video|width=320|height=240|duration=" + seconds),
              std::string::npos)
        << video;
    EXPECT_NE(video.find("|nb_read_frames=" + std::to_string(frames) + "\n"), std::string::npos)
        << video;
    EXPECT_NE(video.find("stream|codec_type=audio|duration=" + seconds), std::string::npos)
        << video;
  }
  EXPECT_FALSE(fs::exists(folder + "/out/.frames.ffconcat"));
  remove_tree(folder);
}

} // namespace

namespace {

// Space as flip F shows: the show takes it at the end of that flip's step, and the meter is on
// every frame of the next step. Nothing else changes, and nothing earlier.
TEST(CaptureProgram, SpaceShowsTheMeterFromTheNextStepOn) {
  int show_first = test_support::opening_flip_count(true) + test_support::figures_60_hz.frames + 1;
  int space_at = show_first + 6 * 3 + 2; // the third flip of the fourth step
  int meter_from = show_first + 6 * 4;   // the first flip of the fifth step
  std::string folder = folder_with_music();
  std::string frames = std::to_string(meter_from + 11);
  ASSERT_EQ(run_capture(folder, {"--frames", frames, "plain"}).status, 0);
  ASSERT_EQ(run_capture(folder,
                        {"--frames", frames, "--key", std::to_string(space_at) + ":space", "meter"})
                .status,
            0);
  std::vector<std::string> names = frame_names(folder + "/plain/frames");
  ASSERT_EQ(names.size(), std::size_t(meter_from + 11));
  for (int flip = 1; flip <= meter_from + 11; ++flip) {
    const std::string &name = names[std::size_t(flip) - 1];
    rgb_picture plain = read_png(folder + "/plain/frames/" + name);
    rgb_picture meter = read_png(folder + "/meter/frames/" + name);
    ASSERT_TRUE(plain.ok && meter.ok) << name;
    int first_row = -1, last_row = -1;
    for (int y = 0; y < 240; ++y)
      if (!std::equal(plain.rgb.begin() + y * 960, plain.rgb.begin() + (y + 1) * 960,
                      meter.rgb.begin() + y * 960)) {
        first_row = first_row < 0 ? y : first_row;
        last_row = y;
      }
    if (flip < meter_from) {
      ASSERT_EQ(first_row, -1) << "flip " << flip << " shows something before the meter's step";
    } else {
      // The meter's caption and label stand on rows 231..238.
      ASSERT_GE(first_row, 231) << "flip " << flip;
      ASSERT_LE(last_row, 238) << "flip " << flip;
    }
  }
  remove_tree(folder);
}

} // namespace
