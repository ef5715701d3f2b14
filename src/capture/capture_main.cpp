// brevantic-capture: the unchanged intro on the test host, every flip written as a picture and
// the music mixed in step with the virtual clock, so that a run can be shared and looked at
// frame by frame. One run per process, as the intro's globals have their values at load.
#include "capture/capture_options.h"
#include "capture/png_file.h"
#include "capture/video.h"
#include "capture/wav_file.h"
#include "host/key_messages.h"
#include "host/sdl/sdl_host.h"
#include "host/test/test_host.h"
#include "host/vertical_blanks.h"
#include "user32/resources.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const int exit_failure = 1;
const int exit_usage = 2;
const int sound_rate = 44100;

// Everything the capture keeps while the intro runs.
struct recording {
  capture::capture_options options;
  std::string frames_directory;
  std::uint64_t vblank_microseconds = 0;
  std::vector<std::uint64_t> flip_times; // each recorded flip's vertical blank, from the start
  bool stopped = false;                  // the last flip to record has been recorded
  bool write_failed = false;
  capture::wav_file wav;
  std::int64_t wav_end = -1; // the WAV's length in frames once the last flip is known
  std::vector<std::uint32_t> xrgb;
  std::vector<std::uint8_t> rgb;
  std::chrono::steady_clock::time_point started, last_progress;
  bool progress_on_terminal = false;
};

recording capture_state;

// The sound's frame at a moment of the clock, counted as the test host mixes in step with it.
std::int64_t sound_frame_at(std::uint64_t microseconds) {
  return std::int64_t(microseconds * sound_rate / 1000000);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void show_progress(bool last) {
  recording &r = capture_state;
  if (!last && seconds_since(r.last_progress) < (r.progress_on_terminal ? 0.2 : 5.0))
    return;
  r.last_progress = std::chrono::steady_clock::now();
  double show_seconds =
      r.flip_times.empty()
          ? 0.0
          : double(r.flip_times.back() + r.vblank_microseconds - r.flip_times.front()) / 1e6;
  double wall = seconds_since(r.started);
  std::fprintf(stderr, "%sbrevantic-capture: %zu frames, %.2f s of show, %.1fx real time%s",
               r.progress_on_terminal ? "\r" : "", r.flip_times.size(), show_seconds,
               wall > 0 ? show_seconds / wall : 0.0,
               r.progress_on_terminal && !last ? "   " : "\n");
  std::fflush(stderr);
}

void record_frame(const platform::pixel_buffer &front, std::uint64_t microseconds) {
  recording &r = capture_state;
  if (r.stopped)
    return;
  // The flip shows at the vertical blank it waited for.
  const platform::blank_timeline blanks = platform::period_timeline(r.vblank_microseconds);
  std::uint64_t vblank = std::uint64_t(blanks.time_of(blanks.blank_at(std::int64_t(microseconds))));
  r.flip_times.push_back(vblank);

  r.xrgb.resize(std::size_t(front.width) * std::size_t(front.height));
  platform::convert_to_xrgb8888(front, r.xrgb.data());
  r.rgb.resize(r.xrgb.size() * 3);
  for (std::size_t i = 0; i < r.xrgb.size(); ++i) {
    r.rgb[i * 3] = std::uint8_t(r.xrgb[i] >> 16);
    r.rgb[i * 3 + 1] = std::uint8_t(r.xrgb[i] >> 8);
    r.rgb[i * 3 + 2] = std::uint8_t(r.xrgb[i]);
  }
  char name[32];
  std::snprintf(name, sizeof name, "/%06zu.png", r.flip_times.size());
  if (!capture::write_png(r.frames_directory + name, r.rgb.data(), front.width, front.height, 3))
    r.write_failed = true;

  if (int(r.flip_times.size()) == r.options.frames || r.write_failed) {
    r.stopped = true;
    r.wav_end =
        sound_frame_at(vblank + r.vblank_microseconds) - sound_frame_at(r.flip_times.front());
  }
  show_progress(false);
}

// The sound from the first flip on; what the host mixed before it was heard before anything
// showed.
void record_sound(const std::int16_t *stereo, int frames) {
  recording &r = capture_state;
  if (r.flip_times.empty())
    return;
  std::int64_t take = frames;
  if (r.wav_end >= 0)
    take = std::min<std::int64_t>(take, r.wav_end - r.wav.frames);
  capture::append_wav(r.wav, stereo, take);
}

// A key pressed once, as the window system posts it.
platform::input_message key_press(const char *name) {
  return platform::keyboard_message(*platform::windows_key(name), false, false, false, false);
}

platform::test_host_settings host_settings(const capture::capture_options &options) {
  platform::test_host_settings settings;
  settings.offered_depths = {options.depth == 24 ? 24 : 16};
  settings.layout16 =
      options.depth == 555 ? platform::pixel_layout::rgb555 : platform::pixel_layout::rgb565;
  settings.microseconds_per_vblank = platform::microseconds_per_blank(options.refresh_hz);
  settings.sound_device = true;
  settings.mix_frames_per_vblank = 0; // in step with the clock
  for (const capture::scripted_event &event : options.events) {
    platform::scripted_input input;
    input.moment = platform::scripted_input::at_flip;
    input.index = event.flip;
    if (event.what == capture::scripted_event::click) {
      // In the middle of the window that covers the desktop.
      input.message = WM_LBUTTONDOWN;
      input.wParam = MK_LBUTTON;
      input.lParam = LPARAM((settings.desktop_height / 2) << 16 | (settings.desktop_width / 2));
    } else {
      const platform::input_message key =
          key_press(event.what == capture::scripted_event::space ? "Space" : "Escape");
      input.message = key.message;
      input.wParam = key.wParam;
      input.lParam = key.lParam;
    }
    settings.input.push_back(input);
  }
  // The capture ends the run as a user would once it has its frames: with Escape, which the
  // show takes at the end of its step.
  const platform::input_message escape = key_press("Escape");
  settings.input.push_back({platform::scripted_input::at_flip, options.frames, escape.message,
                            escape.wParam, escape.lParam});
  // Should the run go on regardless, a lost display ends it.
  settings.display_lost_at_flip = options.frames + 10000;
  settings.on_present = record_frame;
  settings.on_mix = record_sound;
  return settings;
}

// Removes the pictures and files an earlier capture into the same folder left, so that none of
// them passes for part of this one.
void remove_earlier_capture(const std::string &output, const std::string &frames) {
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::directory_iterator(frames, ignored)) {
    std::string name = entry.path().filename().string();
    if (name.size() == 10 && name.find_first_not_of("0123456789") == 6 &&
        name.compare(6, 4, ".png") == 0)
      fs::remove(entry.path(), ignored);
  }
  fs::remove(output + "/kavrin.log", ignored);
  fs::remove(output + "/music.wav", ignored);
}

int fail(const std::string &message) {
  std::fprintf(stderr, "brevantic-capture: %s\n", message.c_str());
  return exit_failure;
}

} // namespace

int main(int argc, char **argv) {
  recording &r = capture_state;
  std::string error;
  switch (capture::parse_capture_arguments(argc, argv, r.options, error)) {
  case capture::parse_outcome::help:
    std::fputs(capture::capture_usage, stdout);
    return 0;
  case capture::parse_outcome::usage_error:
    std::fprintf(stderr, "brevantic-capture: %s\n\n%s", error.c_str(), capture::capture_usage);
    return exit_usage;
  case capture::parse_outcome::capture:
    break;
  }

  std::string ffmpeg;
  if (!r.options.video_path.empty()) {
    ffmpeg = capture::find_program("ffmpeg");
    if (ffmpeg.empty())
      return fail("--video needs the ffmpeg program, which is not installed (on Debian: "
                  "apt-get install ffmpeg); nothing was captured");
  }

  std::error_code error_code;
  fs::path home = fs::current_path(error_code);
  fs::path output = fs::absolute(r.options.output_directory, error_code);
  r.frames_directory = (output / "frames").string();
  fs::create_directories(r.frames_directory, error_code);
  if (error_code)
    return fail("cannot make " + r.frames_directory + ": " + error_code.message());
  remove_earlier_capture(output.string(), r.frames_directory);
  if (!capture::open_wav(r.wav, (output / "music.wav").string(), sound_rate))
    return fail("cannot write " + (output / "music.wav").string());
  std::string video_path =
      r.options.video_path.empty() ? "" : fs::absolute(r.options.video_path).string();

  // The intro runs in a folder of its own, where it finds the music of the current folder and
  // leaves its log.
  std::string run_folder = (output / ".run-XXXXXX").string();
  if (!::mkdtemp(run_folder.data()))
    return fail("cannot make a working folder in " + output.string());
  if (fs::exists(home / "kavrin.dat", error_code))
    fs::create_symlink(home / "kavrin.dat", fs::path(run_folder) / "kavrin.dat", error_code);
  if (::chdir(run_folder.c_str()) != 0)
    return fail("cannot enter " + run_folder);

  platform::test_host_settings settings = host_settings(r.options);
  r.vblank_microseconds = settings.microseconds_per_vblank;
  r.started = r.last_progress = std::chrono::steady_clock::now();
  r.progress_on_terminal = ::isatty(2);
  platform::set_resources(platform::embedded_resources, platform::embedded_resource_count);
  static platform::test_host host(settings);
  platform::set_current_host(&host);
  char command_line[] = "";
  int result = WinMain(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOWDEFAULT);
  platform::set_current_host(nullptr);

  // Whatever the run did not mix up to the end of the last frame was silence: it stopped its
  // music right after that frame.
  if (r.wav_end < 0)
    r.wav_end = r.flip_times.empty() ? 0
                                     : sound_frame_at(r.flip_times.back() + r.vblank_microseconds) -
                                           sound_frame_at(r.flip_times.front());
  capture::append_wav_silence(r.wav, r.wav_end - r.wav.frames);
  bool sound_written = capture::finish_wav(r.wav);
  show_progress(true);

  if (::chdir(home.c_str()) != 0)
    return fail("cannot go back to " + home.string());
  fs::rename(fs::path(run_folder) / "kavrin.log", output / "kavrin.log", error_code);
  fs::remove_all(run_folder, error_code);

  for (const platform::observed_message_box &box : host.observations().message_boxes)
    std::fprintf(stderr, "brevantic-capture: the intro showed \"%s\": %s\n", box.caption.c_str(),
                 box.text.c_str());
  if (r.write_failed || !sound_written)
    return fail("could not write every file into " + output.string());
  if (result != 0)
    return fail("the intro did not end in order (status " + std::to_string(result) + ")");

  if (!video_path.empty()) {
    std::vector<std::string> pictures;
    std::vector<std::uint64_t> durations;
    for (std::size_t i = 0; i < r.flip_times.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/%06zu.png", i + 1);
      pictures.push_back(r.frames_directory + name);
      durations.push_back(i + 1 < r.flip_times.size() ? r.flip_times[i + 1] - r.flip_times[i]
                                                      : r.vblank_microseconds);
    }
    if (pictures.empty())
      return fail("the run showed no frame, so there is no video");
    std::string list_path = (output / ".frames.ffconcat").string();
    std::FILE *list = std::fopen(list_path.c_str(), "w");
    std::string text = capture::frame_list(pictures, durations);
    bool listed = list && std::fwrite(text.data(), 1, text.size(), list) == text.size();
    if (list)
      listed = std::fclose(list) == 0 && listed;
    if (!listed)
      return fail("cannot write " + list_path);
    int status = capture::make_video(
        ffmpeg, list_path, (output / "music.wav").string(), r.options.refresh_hz,
        (r.flip_times.back() - r.flip_times.front()) / r.vblank_microseconds + 1, video_path);
    fs::remove(list_path, error_code);
    if (status != 0)
      return fail("ffmpeg could not make " + video_path + " (exit status " +
                  std::to_string(status) + ")");
    std::fprintf(stderr, "brevantic-capture: video written to %s\n", video_path.c_str());
  }
  return 0;
}
