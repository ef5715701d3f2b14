// brevantic-capture as a user runs it: the built program in a folder of its own, its files read
// back and held against what the intro shows on the test host.
#include "scrollers/scroll_text.h"
#include "support/bmp_file.h"
#include "support/opening_frames.h"
#include "support/run_timeline.h"
#include "support/show_model.h"
#include "support/waiting.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string capture_program = std::string(BREVANTIC_BINARY_DIR) + "/brevantic-capture";

struct program_run {
  int status = -1;
  std::string out, err;
};

// Starts the capture in `folder` with `arguments`, its output and errors going to files there;
// `path` replaces PATH when not empty.
pid_t start_capture(const std::string &folder, const std::vector<std::string> &arguments,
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
  return child;
}

// Waits for a capture that start_capture started in `folder`.
program_run wait_for_capture(pid_t child, const std::string &folder) {
  int status = 0;
  ::waitpid(child, &status, 0);
  program_run run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = read_file(folder + "/.stdout");
  run.err = read_file(folder + "/.stderr");
  return run;
}

program_run run_capture(const std::string &folder, const std::vector<std::string> &arguments,
                        const std::string &path = "") {
  return wait_for_capture(start_capture(folder, arguments, path), folder);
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

TEST(CaptureProgram, BadArgumentsGetOneLineTheUsageAndStatus2) {
  std::string folder = make_temporary_directory();
  std::vector<std::vector<std::string>> cases = {
      {},
      {"--depth", "8", "out"},
      {"--frames"},
      {"--bogus", "out"},
      {"a", "b"},
      {"--scale", "4", "out"},
      {"--no-frames", "out"},
      {"--no-frames=1", "--video", "v.mp4", "out"},
      {"--scale", "9", "--video", "v.mp4", "out"},
  };
  // Every option with a value: empty, negative, huge, not a number, too long.
  const std::string overlong(5000, '7');
  for (const char *option :
       {"--frames", "--depth", "--refresh", "--click", "--scale", "--threads", "--key"}) {
    std::string suffix = std::string(option) == "--key" ? ":space" : "";
    for (const std::string &value : {std::string(""), std::string("-3"), std::string("99999999999"),
                                     std::string("three"), overlong})
      cases.push_back({option, value + suffix, "--video", "v.mp4", "out"});
  }
  cases.push_back({"--video", "", "out"});
  cases.push_back({"--video", std::string(5000, 'v') + ".mp4", "out"});
  cases.push_back({std::string(5000, 'o')});
  for (const std::vector<std::string> &arguments : cases) {
    std::string shown;
    for (const std::string &argument : arguments)
      shown += argument.substr(0, 20) + " ";
    SCOPED_TRACE(shown);
    program_run run = run_capture(folder, arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.rfind("brevantic-capture: ", 0), 0u) << run.err;
    // One line that says what is wrong, then the usage.
    std::size_t usage = run.err.find("Usage: brevantic-capture [--frames N]");
    EXPECT_EQ(run.err.find('\n'), usage - 1) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_FALSE(fs::exists(folder + "/out"));
  remove_tree(folder);
}

TEST(CaptureProgram, HelpAndVersionOnStandardOutputWithStatus0) {
  std::string folder = make_temporary_directory();
  program_run help = run_capture(folder, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: brevantic-capture", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--scale N"), std::string::npos) << help.out;
  EXPECT_TRUE(help.err.empty());
  program_run version = run_capture(folder, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "brevantic-capture " BREVANTIC_VERSION "\n");
  EXPECT_TRUE(version.err.empty());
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
  test_support::test_host_settings settings;
  settings.offered_depths = {depth == 24 ? 24 : 16};
  settings.layout16 =
      depth == 555 ? platform::pixel_layout::rgb555 : platform::pixel_layout::rgb565;
  settings.microseconds_per_vblank = platform::microseconds_per_blank(refresh_hz);
  settings.sound_device = true;
  settings.mixing = platform::sound_mixing::in_step;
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

    // The run the capture made goes on past its 300 flips to the end of the step.
    ASSERT_GE(seen.observed.frames.size(), 300u);
    const std::size_t expected = 300;
    std::vector<std::string> names = frame_names(folder + "/out/frames");
    ASSERT_EQ(names.size(), expected);
    for (std::size_t i = 0; i < expected; ++i) {
      char name[32];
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
      ASSERT_EQ(test_support::frame_hash(bytes.data(), bytes.size()), seen.observed.frames[i].hash)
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

// Every file of a folder and the folders below it, by name relative to it, with its bytes.
std::map<std::string, std::string> files_in(const std::string &folder) {
  std::map<std::string, std::string> files;
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder, ignored))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = read_file(entry.path().string());
  return files;
}

// The old spelling of the display's depth gives the files the display's own options give, byte
// for byte: the frames, the sound and the log.
TEST(CaptureProgram, TheOldDepthSpellingRecordsTheSameFiles) {
  struct spelling_case {
    std::vector<std::string> old_spelling, new_spelling;
  };
  const spelling_case cases[] = {
      {{"--depth", "24"}, {}},
      {{"--depth", "16"}, {"--depths", "16"}},
      {{"--depth", "555"}, {"--depths", "16", "--16bit-layout", "555"}},
  };
  for (const spelling_case &c : cases) {
    SCOPED_TRACE(c.old_spelling[1]);
    std::string folder = folder_with_music();
    std::vector<std::string> old_arguments = {"--frames", "150", "--refresh", "75"};
    std::vector<std::string> new_arguments = old_arguments;
    old_arguments.insert(old_arguments.end(), c.old_spelling.begin(), c.old_spelling.end());
    new_arguments.insert(new_arguments.end(), c.new_spelling.begin(), c.new_spelling.end());
    old_arguments.push_back("old");
    new_arguments.push_back("new");
    program_run old_run = run_capture(folder, old_arguments);
    program_run new_run = run_capture(folder, new_arguments);
    ASSERT_EQ(old_run.status, 0) << old_run.err;
    ASSERT_EQ(new_run.status, 0) << new_run.err;
    std::map<std::string, std::string> old_files = files_in(folder + "/old"),
                                       new_files = files_in(folder + "/new");
    EXPECT_EQ(old_files.size(), 152u) << "150 frames, the sound and the log";
    EXPECT_TRUE(old_files == new_files);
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
    ASSERT_GE(seen.observed.frames.size(), 300u);
    const std::size_t frames = 300;
    ASSERT_EQ(frame_names(folder + "/out/frames").size(), frames);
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
    remove_tree(folder);
  }
}

TEST(CaptureProgram, CapturesOnOneOrTwoThreadsGiveTheSameBytesInTheirPhases) {
  std::string folder = folder_with_music();
  ASSERT_EQ(run_capture(folder, {"--frames", "300", "--threads", "2", "one"}).status, 0);
  ASSERT_EQ(run_capture(folder, {"--frames", "300", "--threads", "2", "two"}).status, 0);
  ASSERT_EQ(run_capture(folder, {"--frames", "300", "--threads", "1", "single"}).status, 0);
  std::vector<std::string> names = frame_names(folder + "/one/frames");
  ASSERT_EQ(names, frame_names(folder + "/two/frames"));
  ASSERT_EQ(names, frame_names(folder + "/single/frames"));
  std::vector<std::string> files = {"music.wav", "kavrin.log"};
  for (const std::string &name : names)
    files.push_back("frames/" + name);
  for (const std::string &file : files) {
    std::string bytes = read_file(folder + "/one/" + file);
    ASSERT_FALSE(bytes.empty()) << file;
    ASSERT_TRUE(bytes == read_file(folder + "/two/" + file)) << file;
    ASSERT_TRUE(bytes == read_file(folder + "/single/" + file)) << file;
  }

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

// Every file of the folder and the folders below it whose name is one a capture gives to what it
// has not finished: partial files and run folders.
std::vector<std::string> unfinished_files(const std::string &folder) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder, ignored)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".partial-", 0) == 0 || name.rfind(".run-", 0) == 0)
      found.push_back(entry.path().string());
  }
  return found;
}

TEST(CaptureProgram, AnEarlierCaptureInTheSameFolderLeavesNoFrameBehind) {
  std::string folder = folder_with_music();
  fs::create_directories(folder + "/out/frames");
  // What a killed capture leaves: its run folder and partial files.
  fs::create_directories(folder + "/out/.run-Ab12Cd");
  std::ofstream(folder + "/out/.run-Ab12Cd/kavrin.log") << "a killed run's log";
  std::ofstream(folder + "/out/.partial-music.wav") << "a killed run's sound";
  std::ofstream(folder + "/out/frames/.partial-000007.png") << "a killed run's frame";
  std::ofstream(folder + "/out/frames/999999.png") << "an earlier frame";
  std::ofstream(folder + "/out/frames/notes.txt") << "the user's own";
  std::ofstream(folder + "/out/kavrin.log") << "an earlier log";
  ASSERT_EQ(run_capture(folder, {"--frames", "5", "out"}).status, 0);
  EXPECT_FALSE(fs::exists(folder + "/out/frames/999999.png"));
  EXPECT_TRUE(fs::exists(folder + "/out/frames/notes.txt"));
  EXPECT_EQ(read_file(folder + "/out/kavrin.log").rfind("### Brevantic Intro Logfile ###", 0), 0u);
  EXPECT_EQ(unfinished_files(folder + "/out"), std::vector<std::string>{});
  remove_tree(folder);
}

// The processes whose parent is `parent`, named as /proc names them (their command's first 15
// characters).
std::vector<pid_t> children_named(pid_t parent, const std::string &name) {
  std::vector<pid_t> found;
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::directory_iterator("/proc", ignored)) {
    pid_t process = std::atoi(entry.path().filename().c_str());
    if (process <= 0)
      continue;
    // "pid (comm) state ppid ...": the name may hold spaces, so read from its closing bracket.
    std::string stat = read_file(entry.path().string() + "/stat");
    std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
      continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent &&
        stat.substr(open + 1, close - open - 1) == name)
      found.push_back(process);
  }
  return found;
}

// A process, held by a descriptor of its own rather than by its id: once it has ended and been
// reaped the system may give its id to a new process, and soon when another test sets
// /proc/sys/kernel/ns_last_pid to recycle ids. -1 when the process cannot be held.
// Through the system call itself: the arm64 cross compiler's <sys/pidfd.h> (glibc 2.36) declares
// pidfd_open without C linkage.
int hold_process(pid_t process) { return int(::syscall(SYS_pidfd_open, process, 0)); }

// Whether the held process has ended (a zombie has).
bool held_process_ended(int held) {
  pollfd ended{held, POLLIN, 0};
  return ::poll(&ended, 1, 0) == 1 && (ended.revents & POLLIN) != 0;
}

// Stopped by a signal, with ffmpeg, the frame writers and the sound all under way, the capture
// stops ffmpeg and waits for it, removes every partial file and its run folder, says so in one
// line naming the signal, and ends with 128 + the signal's number.
TEST(CaptureProgram, ASignalEndsTheCaptureAndItsFfmpegLeavingNothingPartial) {
  const std::pair<int, const char *> signals[] = {
      {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const auto &[signal, name] : signals) {
    SCOPED_TRACE(name);
    std::string folder = folder_with_music();
    pid_t capture =
        start_capture(folder, {"--frames", "3600", "--scale", "4", "--video", "show.mp4", "out"});
    // Under way: frames written, the sound and the video begun.
    std::vector<pid_t> ffmpeg;
    bool under_way = test_support::wait_until(
        [&] {
          ffmpeg = children_named(capture, "ffmpeg");
          return fs::exists(folder + "/out/frames/000030.png") &&
                 fs::exists(folder + "/.partial-show.mp4") &&
                 fs::exists(folder + "/out/.partial-music.wav") && ffmpeg.size() == 1;
        },
        std::chrono::seconds(60));
    // Held while it is the capture's child, which the capture has not reaped: still that ffmpeg.
    int held_ffmpeg = under_way ? hold_process(ffmpeg[0]) : -1;
    ::kill(capture, signal);
    program_run run = wait_for_capture(capture, folder);
    ASSERT_TRUE(under_way) << run.err;
    ASSERT_GE(held_ffmpeg, 0) << std::strerror(errno);
    // ffmpeg ended with the capture, not after it: it was stopped, not left to its pipes' end.
    EXPECT_TRUE(held_process_ended(held_ffmpeg)) << "ffmpeg outlived the capture";
    ::close(held_ffmpeg);
    EXPECT_EQ(run.status, 128 + signal) << run.err;
    std::string last_line = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    EXPECT_EQ(last_line, std::string("brevantic-capture: stopped by ") + name +
                             "; its partial files were removed\n")
        << run.err;
    EXPECT_EQ(unfinished_files(folder), std::vector<std::string>{});
    // Nor does a partial file come back, as one from an ffmpeg left running would.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(unfinished_files(folder), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(folder + "/show.mp4"));
    remove_tree(folder);
  }
}

// A folder on PATH whose "ffmpeg" is the script given, and the file it may write its process
// number to.
std::string folder_with_fake_ffmpeg(const std::string &folder, const std::string &script) {
  std::string bin = folder + "/bin";
  fs::create_directories(bin);
  std::ofstream(bin + "/ffmpeg") << "#!/bin/sh\n" << script << "\n";
  fs::permissions(bin + "/ffmpeg", fs::perms::owner_all);
  return bin;
}

// The descriptors a process has open, and what each is.
std::map<int, std::string> open_descriptors(pid_t process) {
  std::map<int, std::string> found;
  std::error_code ignored;
  for (const fs::directory_entry &entry :
       fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", ignored))
    found[std::atoi(entry.path().filename().c_str())] =
        fs::read_symlink(entry.path(), ignored).string();
  return found;
}

// A child process that waits, given the process id `wanted` where the system lets a root process
// choose the next one; -1 when it cannot be had.
pid_t process_with_id(pid_t wanted) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::ofstream("/proc/sys/kernel/ns_last_pid") << wanted - 1;
    pid_t child = ::fork();
    if (child == 0) {
      for (;;)
        ::pause();
    }
    if (child == wanted)
      return child;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  return -1;
}

// A signal that comes after the video's ffmpeg has ended and been reaped stops no process: the
// id ffmpeg had may by then be another process's. The capture is held there by its standard
// error, a pipe with room for its progress line and not for the line that names the video.
TEST(CaptureProgram, ASignalAfterTheVideoEndedStopsNoOtherProcess) {
  if (::geteuid() != 0 || !fs::exists("/proc/sys/kernel/ns_last_pid"))
    GTEST_SKIP() << "giving a process the ended ffmpeg's id needs root";
  std::string folder = folder_with_music();
  std::string bin = folder_with_fake_ffmpeg(folder, "echo $$ > \"$0.pid\"\n"
                                                    "cat > /dev/null &\n"
                                                    "cat <&3 > /dev/null\n"
                                                    "wait\n"
                                                    "for last; do :; done\n"
                                                    ": > \"$last\"");
  const std::string video = folder + "/" + std::string(150, 'v') + ".mp4";
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  ::fcntl(err[1], F_SETPIPE_SZ, 4096);
  const int room = 100;
  std::string filler(std::size_t(::fcntl(err[1], F_GETPIPE_SZ) - room - 1), 'x');
  filler += '\n';
  ASSERT_EQ(::write(err[1], filler.data(), filler.size()), ssize_t(filler.size()));
  pid_t capture = ::fork();
  if (capture == 0) {
    ::dup2(err[1], 2);
    ::close(err[0]);
    ::close(err[1]);
    if (::chdir(folder.c_str()) != 0)
      ::_exit(126);
    ::setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    ::alarm(300);
    ::execl(capture_program.c_str(), capture_program.c_str(), "--frames", "60", "--no-frames",
            "--video", video.c_str(), "out", nullptr);
    ::_exit(127);
  }
  ::close(err[1]);
  pid_t ffmpeg = 0;
  bool reaped = test_support::wait_until(
      [&] {
        ffmpeg = std::atoi(read_file(bin + "/ffmpeg.pid").c_str());
        return ffmpeg > 0 && fs::exists(video) && !fs::exists("/proc/" + std::to_string(ffmpeg));
      },
      std::chrono::seconds(60), std::chrono::milliseconds(10));
  pid_t other = reaped ? process_with_id(ffmpeg) : -1;
  ::kill(capture, SIGTERM);
  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = ::read(err[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, std::size_t(got));
  ::close(err[0]);
  int status = 0;
  ::waitpid(capture, &status, 0);
  said = said.substr(filler.size());
  ASSERT_TRUE(reaped) << "the video never ended: " << said;
  if (other < 0)
    GTEST_SKIP() << "the system gave no process the id " << ffmpeg;
  EXPECT_EQ(::waitpid(other, nullptr, WNOHANG), 0)
      << "the signal stopped process " << other << ", which had the ended ffmpeg's id";
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  // The signal ends the capture, or comes too late to: its video is whole either way.
  ASSERT_TRUE(WIFEXITED(status)) << said;
  if (WEXITSTATUS(status) == 0)
    EXPECT_NE(said.find("brevantic-capture: video written to " + video), std::string::npos) << said;
  else
    EXPECT_EQ(said.substr(said.rfind('\n', said.size() - 2) + 1),
              "brevantic-capture: stopped by SIGTERM; its partial files were removed\n")
        << said;
  EXPECT_TRUE(fs::exists(video));
  EXPECT_EQ(unfinished_files(folder), std::vector<std::string>{});
  remove_tree(folder);
}

// An ffmpeg that takes nothing and never ends (here: one that waits) ends the capture with one
// line and status 1 soon after, not a hang; it is stopped, and it got no descriptor of the
// capture's but its pictures, sound and messages (and standard output, on /dev/null).
TEST(CaptureProgram, AnFfmpegThatStopsReadingEndsTheCaptureWithStatus1) {
  std::string folder = folder_with_music();
  std::string bin = folder_with_fake_ffmpeg(folder, "echo $$ > \"$0.pid\"\nexec sleep 600");
  pid_t capture = start_capture(folder, {"--frames", "3600", "--video", "show.mp4", "out"},
                                bin + ":/usr/bin:/bin");
  pid_t ffmpeg = 0;
  test_support::wait_until(
      [&] {
        ffmpeg = std::atoi(read_file(bin + "/ffmpeg.pid").c_str());
        return ffmpeg > 0 && read_file("/proc/" + std::to_string(ffmpeg) + "/comm") == "sleep\n";
      },
      std::chrono::seconds(30), std::chrono::milliseconds(10));
  // The process takes its new name before it closes its close-on-exec descriptors: what it
  // has is read once it has kept the same for a while.
  std::map<int, std::string> descriptors = open_descriptors(ffmpeg);
  for (int settled = 0; settled < 5;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::map<int, std::string> again = open_descriptors(ffmpeg);
    settled = again == descriptors ? settled + 1 : 0;
    descriptors = again;
  }
  program_run run = wait_for_capture(capture, folder);
  std::set<int> numbers;
  std::string described;
  for (const auto &[number, what] : descriptors) {
    numbers.insert(number);
    described += std::to_string(number) + " -> " + what + "\n";
  }
  EXPECT_EQ(numbers, (std::set<int>{0, 1, 2, 3})) << described;
  EXPECT_EQ(descriptors[1], "/dev/null");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("brevantic-capture: ffmpeg stopped taking the video's pictures"),
            std::string::npos)
      << run.err;
  EXPECT_NE(::kill(ffmpeg, 0), 0) << "ffmpeg is still running";
  EXPECT_EQ(unfinished_files(folder), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(folder + "/show.mp4"));
  remove_tree(folder);
}

// An ffmpeg that dies at once ends the capture with its status and its last words.
TEST(CaptureProgram, AnFfmpegThatDiesEndsTheCaptureWithStatus1) {
  std::string folder = folder_with_music();
  std::string bin = folder_with_fake_ffmpeg(folder, "echo 'out of luck' >&2\nexit 3");
  program_run run = run_capture(folder, {"--frames", "600", "--video", "show.mp4", "out"},
                                bin + ":/usr/bin:/bin");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("(exit status 3): out of luck"), std::string::npos) << run.err;
  EXPECT_EQ(unfinished_files(folder), std::vector<std::string>{});
  remove_tree(folder);
}

} // namespace

namespace {

// What a command writes to its standard output.
std::string output_of(const std::string &command) {
  std::string output;
  if (std::FILE *pipe = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      output.append(buffer, got);
    ::pclose(pipe);
  }
  return output;
}

// What ffprobe says of a video's streams: "stream|codec_name=h264|width=320|..." lines.
std::string probe(const std::string &video) {
  return output_of("ffprobe -v error -count_frames -show_entries "
                   "stream=codec_type,codec_name,width,height,nb_read_frames,duration "
                   "-of compact '" +
                   video + "' 2>&1");
}

// A number that ffprobe wrote as "name=value".
double probed(const std::string &text, const std::string &stream, const std::string &name) {
  std::size_t line = text.find("codec_type=" + stream);
  std::size_t at = text.find(name + "=", line);
  return line == std::string::npos || at == std::string::npos
             ? -1
             : std::atof(text.c_str() + at + name.size() + 1);
}

std::vector<std::int16_t> samples_of(const std::string &bytes, std::size_t skip) {
  std::vector<std::int16_t> samples((bytes.size() - std::min(bytes.size(), skip)) / 2);
  if (!samples.empty())
    std::memcpy(samples.data(), bytes.data() + skip, samples.size() * 2);
  return samples;
}

// The shift, in sound frames, that best lines up `heard` with `made` over a stretch of music.
int best_alignment(const std::vector<std::int16_t> &made, const std::vector<std::int16_t> &heard) {
  const int from = 4410, length = 22050, most_shift = 2000;
  double best = -1e300;
  int best_shift = 0;
  for (int shift = -most_shift; shift <= most_shift; ++shift) {
    double sum = 0;
    for (int i = from; i < from + length; ++i) {
      std::size_t j = std::size_t(i + shift) * 2;
      if (j + 1 < heard.size())
        sum += double(made[std::size_t(i) * 2] + made[std::size_t(i) * 2 + 1]) *
               double(heard[j] + heard[j + 1]);
    }
    if (sum > best) {
      best = sum;
      best_shift = shift;
    }
  }
  return best_shift;
}

// What a video is, as ffprobe reads it back: its encoding, picture size, pixel format and
// colours follow its name and scale (chroma at full resolution where a scale is odd, since a
// display pixel would otherwise share its colour with a neighbour's), and an MP4 has its index
// before its pictures, so that a browser plays it while it loads.
TEST(CaptureProgram, TheVideosEncodingFollowsItsNameAndScale) {
  struct encoding_case {
    const char *name;
    int scale;
    const char *video_codec, *audio_codec, *pixel_format;
  };
  const encoding_case cases[] = {
      {"show.mp4", 2, "h264", "aac", "yuv420p"},  {"show.mp4", 1, "h264", "aac", "yuv444p"},
      {"SHOW.MOV", 3, "h264", "aac", "yuv444p"},  {"show.webm", 4, "vp9", "opus", "yuv420p"},
      {"show.webm", 5, "vp9", "opus", "yuv444p"},
  };
  for (const encoding_case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.scale));
    std::string folder = folder_with_music();
    program_run run = run_capture(folder, {"--frames", "30", "--scale", std::to_string(c.scale),
                                           "--video", c.name, "--no-frames", "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string video = folder + "/" + c.name;
    std::string streams = output_of(
        "ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,pix_fmt,"
        "color_space -of compact '" +
        video + "' 2>&1");
    // One line for each stream: "stream|codec_name=h264|codec_type=video|width=640|...".
    auto stream_line = [&](const std::string &type) {
      std::size_t at = streams.find("codec_type=" + type);
      if (at == std::string::npos)
        return std::string();
      std::size_t begin = streams.rfind('\n', at), end = streams.find('\n', at);
      begin = begin == std::string::npos ? 0 : begin + 1;
      return streams.substr(begin, end - begin) + "|";
    };
    std::string picture = stream_line("video");
    for (const std::string &field :
         {"codec_name=" + std::string(c.video_codec), "width=" + std::to_string(320 * c.scale),
          "height=" + std::to_string(240 * c.scale), "pix_fmt=" + std::string(c.pixel_format)})
      EXPECT_NE(picture.find("|" + field + "|"), std::string::npos) << field << "\n" << streams;
    EXPECT_NE(picture.find("|color_space=bt709|"), std::string::npos) << streams;
    EXPECT_NE(stream_line("audio").find("codec_name=" + std::string(c.audio_codec) + "|"),
              std::string::npos)
        << streams;
    if (std::string(c.name) == "show.mp4") {
      std::string bytes = read_file(video);
      EXPECT_LT(bytes.find("moov"), bytes.find("mdat")) << "the index is not at the front";
    }
    remove_tree(folder);
  }
}

// One picture of a video, decoded by ffmpeg as RGB: the 0-based `index`.
std::string decoded_picture(const std::string &video, int index) {
  return output_of("ffmpeg -v error -i '" + video + "' -vf 'select=eq(n\\," +
                   std::to_string(index) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

// The display's picture sharp-filtered to width×height: each display pixel first a block×block
// square, then each picture pixel the linear blend of the two of that enlargement nearest its
// centre in each direction. With `block` 1, a plain bilinear enlargement.
std::vector<double> filtered_picture(const rgb_picture &shown, int width, int height, int block) {
  struct taps {
    int first, second; // display pixels
    double weight;     // of the second
  };
  auto taps_for = [block](int at, int size, int display_size) {
    const int enlarged = display_size * block;
    double centre = (at + 0.5) * enlarged / size - 0.5;
    centre = std::clamp(centre, 0.0, double(enlarged - 1));
    int left = int(centre), right = std::min(left + 1, enlarged - 1);
    return taps{left / block, right / block, centre - left};
  };
  std::vector<double> picture(std::size_t(width) * std::size_t(height) * 3);
  for (int y = 0; y < height; ++y) {
    taps row = taps_for(y, height, 240);
    for (int x = 0; x < width; ++x) {
      taps column = taps_for(x, width, 320);
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int sx, int sy) {
          return double(shown.rgb[std::size_t(sy * 320 + sx) * 3 + c]);
        };
        double top = at(column.first, row.first) * (1 - column.weight) +
                     at(column.second, row.first) * column.weight;
        double bottom = at(column.first, row.second) * (1 - column.weight) +
                        at(column.second, row.second) * column.weight;
        picture[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3 + std::size_t(c)] =
            top * (1 - row.weight) + bottom * row.weight;
      }
    }
  }
  return picture;
}

// The peak signal-to-noise ratio in dB of the width×height area of `decoded` (frame_width wide)
// at (x0, y0) against `expected`.
double psnr(const std::string &decoded, int frame_width, int x0, int y0, int width, int height,
            const std::vector<double> &expected) {
  double squares = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        double got = std::uint8_t(
            decoded[((std::size_t(y0 + y) * std::size_t(frame_width)) + std::size_t(x0 + x)) * 3 +
                    std::size_t(c)]);
        double error =
            got -
            expected[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3 + std::size_t(c)];
        squares += error * error;
      }
  double mean = squares / (double(width) * height * 3);
  return 10 * std::log10(255.0 * 255.0 / std::max(mean, 1e-9));
}

// 1080p holds the display 4.5 times: the picture 1440x1080 at x = 240, each display pixel made a
// 5x5 block and filtered down, black beside it. Held to the same flip's PNG filtered so, and
// closer to it than to a plain bilinear enlargement, which blurs every edge.
TEST(CaptureProgram, A1080pVideoIsTheSharpFilteredPictureCentredOnBlack) {
  const int flips = 200; // the logo and the name are in, with their sharp edges
  std::string folder = folder_with_music();
  program_run run = run_capture(folder, {"--frames", std::to_string(flips), "--video", "show.mp4",
                                         "--size", "1920x1080", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  rgb_picture shown =
      read_png(folder + "/out/frames/" + frame_names(folder + "/out/frames").back());
  ASSERT_TRUE(shown.ok);
  std::string video = probe(folder + "/show.mp4");
  ASSERT_EQ(probed(video, "video", "width"), 1920) << video;
  ASSERT_EQ(probed(video, "video", "height"), 1080) << video;
  int pictures = int(probed(video, "video", "nb_read_frames"));
  ASSERT_EQ(pictures, flips);
  std::string decoded = decoded_picture(folder + "/show.mp4", pictures - 1);
  ASSERT_EQ(decoded.size(), std::size_t(1920) * 1080 * 3);

  int lit_beside = 0;
  for (int y = 0; y < 1080; ++y)
    for (int x : {0, 239, 1680, 1919})
      for (int c = 0; c < 3; ++c)
        lit_beside += std::uint8_t(decoded[(std::size_t(y) * 1920 + std::size_t(x)) * 3 + c]) > 8;
  EXPECT_EQ(lit_beside, 0) << "the picture is not 1440 wide at x = 240";
  double sharp = psnr(decoded, 1920, 240, 0, 1440, 1080, filtered_picture(shown, 1440, 1080, 5));
  double bilinear = psnr(decoded, 1920, 240, 0, 1440, 1080, filtered_picture(shown, 1440, 1080, 1));
  std::printf("1080p: %.2f dB against the sharp-filtered PNG, %.2f dB against its bilinear "
              "enlargement\n",
              sharp, bilinear);
  EXPECT_GE(sharp, 35);
  EXPECT_GT(sharp, bilinear);
  remove_tree(folder);
}

// Every picture of the video is its own flip's, not a later one's: at scale 1 the pipe to ffmpeg
// holds several pictures at once, each of them still the capture's own memory until ffmpeg has
// read it. Each decoded picture is nearer its own flip's frame than any other flip's near it.
TEST(CaptureProgram, EveryPictureOfTheVideoIsItsOwnFlips) {
  const int flips = 150; // the opening flips at every blank: a picture for each flip
  std::string folder = folder_with_music();
  program_run run = run_capture(
      folder, {"--frames", std::to_string(flips), "--video", "show.mp4", "--scale", "1", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> names = frame_names(folder + "/out/frames");
  ASSERT_EQ(names.size(), std::size_t(flips));
  std::vector<rgb_picture> shown;
  for (const std::string &name : names)
    shown.push_back(read_png(folder + "/out/frames/" + name));
  const std::size_t bytes = std::size_t(320) * 240 * 3;
  std::string decoded =
      output_of("ffmpeg -v error -i '" + folder + "/show.mp4' -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(decoded.size(), bytes * std::size_t(flips));
  auto error = [&](int picture, int flip) {
    double squares = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      double difference = double(std::uint8_t(decoded[std::size_t(picture) * bytes + i])) -
                          shown[std::size_t(flip)].rgb[i];
      squares += difference * difference;
    }
    return squares;
  };
  int strayed = 0, compared = 0;
  for (int picture = 0; picture < flips; ++picture) {
    const double own = error(picture, picture);
    for (int other = std::max(0, picture - 8); other < std::min(flips, picture + 9); ++other) {
      if (other == picture || shown[std::size_t(other)].rgb == shown[std::size_t(picture)].rgb)
        continue;
      ++compared;
      if (error(picture, other) <= own) {
        ++strayed;
        ADD_FAILURE() << "picture " << picture << " is nearer flip " << other + 1
                      << "'s frame than its own";
      }
    }
  }
  EXPECT_GT(compared, flips);
  EXPECT_EQ(strayed, 0);
  remove_tree(folder);
}

// A video in each container a browser plays: its pictures, one for every vertical blank, last as
// long as the frames and the WAV, and its sound starts with the first flip.
TEST(CaptureProgram, AVideoLastsAsLongAsTheFramesWithItsSoundInStep) {
  struct container_case {
    const char *name, *video_codec, *audio_codec;
    double tolerance; // seconds
  };
  // MP4 keeps times in microseconds; WebM in whole milliseconds, and Opus's 6.5 ms pre-skip
  // leaves its sound starting up to 7 ms before the picture, under half a frame.
  for (container_case c : {container_case{"show.mp4", "h264", "aac", 0.001},
                           container_case{"show.webm", "vp9", "opus", 0.008}}) {
    SCOPED_TRACE(c.name);
    std::string folder = folder_with_music();
    program_run run = run_capture(folder, {"--frames", "150", "--video", c.name, "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t frames = frame_names(folder + "/out/frames").size();
    ASSERT_EQ(frames, 150u);
    wav_header wav = read_wav(folder + "/out/music.wav");
    ASSERT_TRUE(wav.ok);
    double seconds = double(wav.frames) / 44100;
    // The opening flips at every blank: one picture for each flip.
    EXPECT_NEAR(seconds, 150 * 0.016667, 1e-4);

    std::string video = probe(folder + "/" + c.name);
    EXPECT_NE(video.find("codec_name=" + std::string(c.video_codec) + "|codec_type=video"),
              std::string::npos)
        << video;
    EXPECT_NE(video.find("codec_name=" + std::string(c.audio_codec) + "|codec_type=audio"),
              std::string::npos)
        << video;
    EXPECT_EQ(probed(video, "video", "width"), 640) << video; // scale 2 unless told
    EXPECT_EQ(probed(video, "video", "height"), 480) << video;
    EXPECT_EQ(probed(video, "video", "nb_read_frames"), 150) << video;
    if (std::string(c.name) == "show.mp4") {
      // WebM keeps no stream durations; both containers' total is checked below.
      EXPECT_NEAR(probed(video, "video", "duration"), seconds, 0.002) << video;
      EXPECT_NEAR(probed(video, "audio", "duration"), seconds, 0.002) << video;
      // The index stands before the pictures, so that a page can play while it loads.
      std::string bytes = read_file(folder + "/" + c.name);
      EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
    }
    double total =
        std::atof(output_of("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                            folder + "/" + c.name + "'")
                      .c_str());
    EXPECT_NEAR(total, seconds, c.tolerance + 0.001);
    // The first sound to be heard comes with the first picture.
    std::string first = output_of("ffprobe -v error -read_intervals %+0.2 -show_frames "
                                  "-show_entries frame=media_type,pts_time -of csv '" +
                                  folder + "/" + c.name + "'");
    std::size_t audio_at = first.find("frame,audio,"), video_at = first.find("frame,video,");
    ASSERT_TRUE(audio_at != std::string::npos && video_at != std::string::npos) << first;
    EXPECT_NEAR(std::atof(first.c_str() + audio_at + 12), std::atof(first.c_str() + video_at + 12),
                c.tolerance)
        << first;

    std::vector<std::int16_t> made =
        samples_of(test_support::read_file(folder + "/out/music.wav"), 44);
    std::vector<std::int16_t> heard =
        samples_of(output_of("ffmpeg -v error -i '" + folder + "/" + c.name +
                             "' -map 0:a -f s16le -ar 44100 -ac 2 -"),
                   0);
    ASSERT_GT(heard.size(), 44100u);
    EXPECT_EQ(best_alignment(made, heard), 0);
    EXPECT_FALSE(fs::exists(folder + "/.partial-" + c.name));
    remove_tree(folder);
  }
}

// Also with the video in the output folder, which the capture makes.
// At 1000 Hz ffmpeg wants the most sound ahead of the pictures: the capture runs ahead of it.
TEST(CaptureProgram, AVideoAtTheHighestRefreshEndsWithEveryBlank) {
  std::string folder = folder_with_music();
  program_run run = run_capture(folder, {"--frames", "400", "--refresh", "1000", "--video",
                                         "show.mp4", "--no-frames", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  wav_header wav = read_wav(folder + "/out/music.wav");
  ASSERT_TRUE(wav.ok);
  // Every blank of the show, at 1 ms each, flipped or not.
  EXPECT_EQ(probed(probe(folder + "/show.mp4"), "video", "nb_read_frames"),
            double(wav.frames * 1000 / 44100));
  remove_tree(folder);
}

// In each container, as the capture's frames and sound are: Matroska (so WebM) gives each file a
// random id unless told not to.
TEST(CaptureProgram, TheSameCaptureGivesTheSameVideoBytes) {
  std::string folder = folder_with_music();
  for (const char *name : {"show.mp4", "show.webm", "show.mkv"}) {
    SCOPED_TRACE(name);
    std::string videos[2];
    for (std::string &video : videos) {
      program_run run = run_capture(
          folder, {"--frames", "30", "--video", std::string("out/") + name, "--no-frames", "out"});
      ASSERT_EQ(run.status, 0) << run.err;
      video = read_file(folder + "/out/" + name);
      remove_tree(folder + "/out");
    }
    EXPECT_FALSE(videos[0].empty());
    EXPECT_TRUE(videos[0] == videos[1]) << "two captures gave two videos";
  }
  remove_tree(folder);
}

TEST(CaptureProgram, NoFramesMakesTheVideoSoundAndLogAlone) {
  std::string folder = folder_with_music();
  program_run run =
      run_capture(folder, {"--frames", "30", "--video", "out/show.mp4", "--no-frames", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> left;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder + "/out"))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"kavrin.log", "music.wav", "show.mp4"}));
  EXPECT_EQ(probed(probe(folder + "/out/show.mp4"), "video", "nb_read_frames"), 30);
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

namespace {

// Holds a decoded picture, `frame_width` wide, to `shown` enlarged `scale` times from (x0, y0):
// every display pixel an N×N block, and where a glyph's one-pixel black outline meets a colour,
// both keep their colours: the chroma of neither spreads into the other.
void expect_sharp_blocks(const std::string &decoded, int frame_width, int x0, int y0, int scale,
                         const rgb_picture &shown) {
  auto source = [&](int x, int y, int c) {
    return int(shown.rgb[std::size_t(y * 320 + x) * 3 + c]);
  };
  // The block's mean colour, and how far apart its pixels are.
  auto block = [&](int x, int y, double mean[3]) {
    int spread = 0;
    for (int c = 0; c < 3; ++c) {
      int low = 255, high = 0, sum = 0;
      for (int by = 0; by < scale; ++by)
        for (int bx = 0; bx < scale; ++bx) {
          int value =
              std::uint8_t(decoded[(std::size_t(y0 + y * scale + by) * std::size_t(frame_width) +
                                    std::size_t(x0 + x * scale + bx)) *
                                       3 +
                                   std::size_t(c)]);
          low = std::min(low, value);
          high = std::max(high, value);
          sum += value;
        }
      mean[c] = double(sum) / (scale * scale);
      spread = std::max(spread, high - low);
    }
    return spread;
  };
  auto error_at = [&](int x, int y) {
    double mean[3];
    block(x, y, mean);
    double error = 0;
    for (int c = 0; c < 3; ++c)
      error = std::max(error, std::abs(mean[c] - source(x, y, c)));
    return error;
  };
  int blurred_blocks = 0, edge_pixels = 0;
  double worst = 0, sum = 0;
  for (int y = 1; y < 239; ++y)
    for (int x = 1; x < 319; ++x) {
      double mean[3];
      blurred_blocks += block(x, y, mean) > 40;
      bool outline =
          y >= 120 && y < 237 && source(x, y, 0) + source(x, y, 1) + source(x, y, 2) == 0;
      if (!outline)
        continue;
      const int around[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      for (const auto &step : around) {
        int nx = x + step[0], ny = y + step[1];
        if (std::max({source(nx, ny, 0), source(nx, ny, 1), source(nx, ny, 2)}) < 96)
          continue; // not a colour the outline stands against
        for (double error : {error_at(x, y), error_at(nx, ny)}) {
          worst = std::max(worst, error);
          sum += error;
          ++edge_pixels;
        }
      }
    }
  ASSERT_GT(edge_pixels, 200) << "no glyph on the last flip";
  double mean_error = sum / edge_pixels;
  EXPECT_LE(mean_error, 10) << "scale " << scale;
  EXPECT_LE(worst, 64) << "scale " << scale;
  // Nearest sampling: no block runs from one colour into another.
  EXPECT_LE(blurred_blocks, 320 * 240 / 200) << "scale " << scale;
  std::printf("scale %d: outline edge pixels %d, mean error %.1f, worst %.1f, blurred blocks %d\n",
              scale, edge_pixels, mean_error, worst, blurred_blocks);
}

class ScaledVideo : public testing::TestWithParam<int> {};

TEST_P(ScaledVideo, EveryDisplayPixelASharpBlockThatKeepsTheOutlinesColour) {
  const int scale = GetParam(), flips = 400; // the scrollers' first glyphs are in by then
  std::string folder = folder_with_music();
  program_run run = run_capture(folder, {"--frames", std::to_string(flips), "--video", "show.mp4",
                                         "--scale", std::to_string(scale), "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  rgb_picture shown =
      read_png(folder + "/out/frames/" + frame_names(folder + "/out/frames").back());
  ASSERT_TRUE(shown.ok);
  std::string video = probe(folder + "/show.mp4");
  const int width = 320 * scale, height = 240 * scale;
  ASSERT_EQ(probed(video, "video", "width"), width) << video;
  ASSERT_EQ(probed(video, "video", "height"), height) << video;
  // The last picture is the last flip's.
  int pictures = int(probed(video, "video", "nb_read_frames"));
  std::string decoded = decoded_picture(folder + "/show.mp4", pictures - 1);
  ASSERT_EQ(decoded.size(), std::size_t(width) * std::size_t(height) * 3);
  expect_sharp_blocks(decoded, width, 0, 0, scale, shown);
  remove_tree(folder);
}

INSTANTIATE_TEST_SUITE_P(EveryScale, ScaledVideo, testing::Range(1, 9));

// 3840x2160 holds the display 9 times over: the picture 2880x2160 in the middle, every display
// pixel a whole block, black beside it.
TEST(SizedVideo, FourKIsTheDisplayNineTimesOverCentredOnBlack) {
  const int flips = 300; // the first glyphs are in by then
  std::string folder = folder_with_music();
  program_run run = run_capture(folder, {"--frames", std::to_string(flips), "--video", "show.mp4",
                                         "--size", "3840x2160", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  rgb_picture shown =
      read_png(folder + "/out/frames/" + frame_names(folder + "/out/frames").back());
  ASSERT_TRUE(shown.ok);
  std::string video = probe(folder + "/show.mp4");
  ASSERT_EQ(probed(video, "video", "width"), 3840) << video;
  ASSERT_EQ(probed(video, "video", "height"), 2160) << video;
  int pictures = int(probed(video, "video", "nb_read_frames"));
  std::string decoded = decoded_picture(folder + "/show.mp4", pictures - 1);
  ASSERT_EQ(decoded.size(), std::size_t(3840) * 2160 * 3);
  int lit_beside = 0;
  for (int y = 0; y < 2160; ++y)
    for (int x : {0, 479, 3360, 3839})
      for (int c = 0; c < 3; ++c)
        lit_beside += std::uint8_t(decoded[(std::size_t(y) * 3840 + std::size_t(x)) * 3 + c]) > 8;
  EXPECT_EQ(lit_beside, 0) << "the picture is not 2880 wide at x = 480";
  expect_sharp_blocks(decoded, 3840, 480, 0, 9, shown);
  remove_tree(folder);
}

} // namespace

namespace {

// A tmpfs mounted on a fresh folder for one test, unmounted and removed with it. Mounting needs
// root, as in CI; elsewhere `why_not` says why there is none.
struct mounted_tmpfs {
  std::string path, why_not;
  mounted_tmpfs(const char *options) : path(make_temporary_directory()) {
    if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options) != 0)
      why_not = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
  }
  ~mounted_tmpfs() {
    if (why_not.empty())
      ::umount2(path.c_str(), MNT_DETACH);
    remove_tree(path);
  }
  void make_read_only() {
    if (why_not.empty() &&
        ::mount("tmpfs", path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      why_not = std::string("cannot make the tmpfs read-only: ") + std::strerror(errno);
  }
};

// The lines of the capture's own that say something failed (progress lines aside).
std::vector<std::string> failure_lines(const std::string &err) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    std::string line = err.substr(start, end - start);
    if (line.find(" frames, ") == std::string::npos)
      lines.push_back(line);
    start = end == std::string::npos ? err.size() : end + 1;
  }
  return lines;
}

std::vector<std::string> partial_files(const std::string &folder) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder, ignored))
    if (entry.path().filename().string().rfind(".partial-", 0) == 0)
      found.push_back(entry.path().string());
  return found;
}

TEST(CaptureProgram, AFullDiskEndsTheCaptureNamingTheFileWithNoFrameHalfWritten) {
  mounted_tmpfs disk("size=1m");
  if (!disk.why_not.empty())
    GTEST_SKIP() << disk.why_not;
  std::string folder = folder_with_music();
  program_run run = run_capture(folder, {"--frames", "300", disk.path + "/out"});
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> lines = failure_lines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_EQ(lines[0].rfind("brevantic-capture: cannot write " + disk.path + "/out/", 0), 0u)
      << lines[0];
  EXPECT_NE(lines[0].find(": No space left on device"), std::string::npos) << lines[0];
  // What stands under a frame's name is a whole picture; nothing partial is left.
  std::vector<std::string> names = frame_names(disk.path + "/out/frames");
  EXPECT_FALSE(names.empty());
  EXPECT_LT(names.size(), 300u);
  for (const std::string &name : names)
    EXPECT_TRUE(read_png(disk.path + "/out/frames/" + name).ok) << name;
  EXPECT_EQ(partial_files(disk.path), std::vector<std::string>{});
  if (fs::exists(disk.path + "/out/music.wav")) { // the sound up to where the capture stopped
    EXPECT_TRUE(read_wav(disk.path + "/out/music.wav").ok);
  }
  remove_tree(folder);
}

TEST(CaptureProgram, AVideoOnAFullDiskFailsNamingItAndLeavesNoPartOfIt) {
  mounted_tmpfs disk("size=256k");
  if (!disk.why_not.empty())
    GTEST_SKIP() << disk.why_not;
  std::string folder = folder_with_music();
  std::string video = disk.path + "/show.mp4";
  program_run run =
      run_capture(folder, {"--frames", "300", "--video", video, "--no-frames", "out"});
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> lines = failure_lines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_EQ(lines[0].rfind("brevantic-capture: ffmpeg could not make " + video + " ", 0), 0u)
      << lines[0];
  EXPECT_TRUE(fs::is_empty(disk.path));
  remove_tree(folder);
}

TEST(CaptureProgram, AnUnwritableFolderFailsNamingWhatCannotBeWritten) {
  mounted_tmpfs disk("size=1m");
  disk.make_read_only();
  if (!disk.why_not.empty())
    GTEST_SKIP() << disk.why_not;
  std::string folder = folder_with_music();
  struct unwritable_case {
    std::vector<std::string> arguments;
    std::string says;
  };
  const unwritable_case cases[] = {
      {{"--frames", "30", disk.path + "/out"},
       "brevantic-capture: cannot make " + disk.path + "/out: Read-only file system"},
      // Known before any frame is made.
      {{"--frames", "30", "--video", disk.path + "/show.mp4", "out"},
       "brevantic-capture: cannot write " + disk.path + "/show.mp4: Read-only file system"},
  };
  fs::create_directories(folder + "/out/frames");
  std::ofstream(folder + "/out/frames/000001.png") << "an earlier capture's frame";
  for (const unwritable_case &c : cases) {
    program_run run = run_capture(folder, c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(failure_lines(run.err), std::vector<std::string>{c.says}) << run.err;
  }
  EXPECT_EQ(read_file(folder + "/out/frames/000001.png"), "an earlier capture's frame");
  remove_tree(folder);
}

} // namespace
