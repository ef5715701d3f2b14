// brevantic-capture: the unchanged intro on the virtual host, every flip written as a picture and
// the music mixed in step with the virtual clock, so that a run can be shared and looked at
// frame by frame. One run per process, as the intro's globals have their values at load.
#include "capture/capture_options.h"
#include "capture/frame_writer.h"
#include "capture/output_file.h"
#include "capture/video.h"
#include "capture/wav_file.h"
#include "host/complaints.h"
#include "host/key_messages.h"
#include "host/screen.h"
#include "host/vertical_blanks.h"
#include "host/virtual/virtual_host.h"
#include "user32/resources.h"

#include <windows.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

#ifndef BREVANTIC_VERSION
#define BREVANTIC_VERSION "unknown"
#endif

namespace {

const int exit_failure = 1;
const int exit_usage = 2;
// music.wav's rate, and the video's: the intro's music, which opens its sound at this rate.
const int sound_rate = 44100;

// Where the capture's files go: all absolute, fixed by the set-up.
struct capture_paths {
  std::string home;             // the current folder at the start, with the music
  std::string output;           // the output folder
  std::string frames_directory; // empty: no frames are written
  std::string wav_path;
  std::string video_path; // empty: no video
  std::string run_folder; // where the intro runs and leaves its log
  std::string ffmpeg;
};

// What the capture writes through: opened by the set-up, ended by finish() or, when the set-up
// fails, by the set-up's undoing.
struct capture_outputs {
  capture::wav_file wav;
  capture::frame_writer frames;
  capture::video_stream video;
  bool video_started = false;
  bool video_refused = false; // ffmpeg took no more pictures: it has ended
};

// The flips recorded: how many, and the vertical blanks of the first and the last; and what went
// wrong on the way.
struct capture_recording {
  int flips = 0;
  std::uint64_t first_blank = 0, last_blank = 0;
  bool stopped = false;      // the last flip to record has been recorded, or a write failed
  std::string failure;       // the first file that could not be written, and why
  std::int64_t wav_end = -1; // the WAV's length in frames once the last flip is known
  std::vector<std::uint32_t> xrgb;
  std::vector<std::uint8_t> rgb;          // the last flip's picture
  std::vector<std::string> message_boxes; // what the intro's boxes said, as the capture says it
};

struct capture_progress {
  std::chrono::steady_clock::time_point started, last_shown;
  bool on_terminal = false;
};

// One capture, from its start to its end.
struct capture_run {
  capture::capture_options options;
  std::uint64_t vblank_microseconds = 0;
  capture_paths paths;
  capture_outputs outputs;
  capture_recording recorded;
  capture_progress progress;
};

// The sound's frame at a moment of the clock, counted as the virtual host mixes in step with it.
std::int64_t sound_frame_at(std::uint64_t microseconds) {
  return platform::sound_frames_in(microseconds, sound_rate);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int fail(const std::string &message) {
  platform::complain(message);
  return exit_failure;
}

void show_progress(capture_run &run, bool last) {
  if (!last && seconds_since(run.progress.last_shown) < (run.progress.on_terminal ? 0.2 : 5.0))
    return;
  run.progress.last_shown = std::chrono::steady_clock::now();
  double show_seconds =
      run.recorded.flips == 0
          ? 0.0
          : double(run.recorded.last_blank + run.vblank_microseconds - run.recorded.first_blank) /
                1e6;
  double wall = seconds_since(run.progress.started);
  std::fprintf(stderr, "%s%s: %d frames, %.2f s of show, %.1fx real time%s",
               run.progress.on_terminal ? "\r" : "", platform::program_name(), run.recorded.flips,
               show_seconds, wall > 0 ? show_seconds / wall : 0.0,
               run.progress.on_terminal && !last ? "   " : "\n");
  std::fflush(stderr);
}

// The sound that belongs to the flips recorded: from the first one's blank to the end of the
// last one's.
std::int64_t recorded_sound_frames(const capture_run &run) {
  return run.recorded.flips == 0
             ? 0
             : sound_frame_at(run.recorded.last_blank + run.vblank_microseconds) -
                   sound_frame_at(run.recorded.first_blank);
}

void stop_recording(capture_run &run, const std::string &failure) {
  run.recorded.stopped = true;
  if (run.recorded.failure.empty())
    run.recorded.failure = failure;
  run.recorded.wav_end = recorded_sound_frames(run);
}

void send_picture(capture_run &run) {
  // ffmpeg has ended when it takes no more; finish() says why.
  if (run.outputs.video_started &&
      !capture::send_video_picture(run.outputs.video, run.recorded.rgb.data(),
                                   run.recorded.rgb.size())) {
    run.outputs.video_refused = true;
    stop_recording(run, "");
  }
}

void record_frame(capture_run &run, const platform::pixel_buffer &front,
                  std::uint64_t microseconds) {
  if (run.recorded.stopped)
    return;
  // The flip shows at the vertical blank it waited for.
  const platform::blank_timeline blanks = platform::period_timeline(run.vblank_microseconds);
  std::uint64_t blank = std::uint64_t(blanks.time_of(blanks.blank_at(std::int64_t(microseconds))));
  // The video has a picture for every blank: the last flip's again where the intro did not flip.
  if (run.recorded.flips > 0)
    for (std::uint64_t b = run.recorded.last_blank + run.vblank_microseconds;
         b < blank && !run.recorded.stopped; b += run.vblank_microseconds)
      send_picture(run);
  if (run.recorded.stopped)
    return;
  if (run.recorded.flips == 0)
    run.recorded.first_blank = blank;
  run.recorded.last_blank = blank;
  ++run.recorded.flips;

  run.recorded.xrgb.resize(std::size_t(front.width) * std::size_t(front.height));
  platform::convert_to_xrgb8888(front, run.recorded.xrgb.data());
  run.recorded.rgb.resize(run.recorded.xrgb.size() * 3);
  for (std::size_t i = 0; i < run.recorded.xrgb.size(); ++i) {
    run.recorded.rgb[i * 3] = std::uint8_t(run.recorded.xrgb[i] >> 16);
    run.recorded.rgb[i * 3 + 1] = std::uint8_t(run.recorded.xrgb[i] >> 8);
    run.recorded.rgb[i * 3 + 2] = std::uint8_t(run.recorded.xrgb[i]);
  }
  if (!run.paths.frames_directory.empty() &&
      !capture::queue_frame(run.outputs.frames, run.recorded.flips, run.recorded.rgb))
    stop_recording(run, "");
  send_picture(run);
  if (run.recorded.flips == run.options.frames && !run.recorded.stopped)
    stop_recording(run, "");
  show_progress(run, false);
}

// The sound from the first flip on; what the host mixed before it was heard before anything
// showed.
void record_sound(capture_run &run, const std::int16_t *stereo, int frames) {
  if (run.recorded.flips == 0)
    return;
  std::int64_t take = frames;
  if (run.recorded.wav_end >= 0)
    take = std::min<std::int64_t>(take, run.recorded.wav_end - run.outputs.wav.frames);
  capture::append_wav(run.outputs.wav, stereo, take);
  if (run.outputs.video_started)
    capture::send_video_sound(run.outputs.video, stereo, take);
}

// A key pressed once, as the window system posts it.
platform::input_message key_press(const char *name) {
  return platform::keyboard_message(*platform::windows_key(name), false, false, false, false);
}

platform::virtual_host_settings host_settings(capture_run &run) {
  const capture::capture_options &options = run.options;
  platform::virtual_host_settings settings;
  settings.offered_depths = {options.depth == 24 ? 24 : 16};
  settings.layout16 =
      options.depth == 555 ? platform::pixel_layout::rgb555 : platform::pixel_layout::rgb565;
  settings.microseconds_per_vblank = run.vblank_microseconds;
  settings.sound_device = true;
  settings.mixing = platform::sound_mixing::in_step;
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
  settings.on_present = [&run](const platform::pixel_buffer &front, std::uint64_t microseconds) {
    record_frame(run, front, microseconds);
  };
  settings.on_mix = [&run](const std::int16_t *stereo, int frames) {
    record_sound(run, stereo, frames);
  };
  settings.on_message_box = [&run](const char *caption, const char *text) {
    run.recorded.message_boxes.push_back("the intro showed \"" + std::string(caption) +
                                         "\": " + text);
  };
  return settings;
}

// Whether `name` is one of the capture's files being written, or a run folder of one.
bool is_partial_or_run_folder(const std::string &name) {
  return name.rfind(".partial-", 0) == 0 || (name.size() == 11 && name.rfind(".run-", 0) == 0);
}

// Removes the capture's partial files and run folders in `folder`.
void remove_partial_files(const std::string &folder) {
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder, ignored))
    if (is_partial_or_run_folder(entry.path().filename().string()))
      fs::remove_all(entry.path(), ignored);
}

// Removes the pictures and files an earlier capture into the same folder left, whole or
// partial (one killed leaves its partial files and run folder), so that none of them passes
// for part of this one.
void remove_earlier_capture(const std::string &output, const std::string &frames) {
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::directory_iterator(frames, ignored)) {
    std::string name = entry.path().filename().string();
    if (name.size() == 10 && name.find_first_not_of("0123456789") == 6 &&
        name.compare(6, 4, ".png") == 0)
      fs::remove(entry.path(), ignored);
  }
  remove_partial_files(frames);
  remove_partial_files(output);
  fs::remove(output + "/kavrin.log", ignored);
  fs::remove(output + "/music.wav", ignored);
}

// What a capture ended by a signal removes, filled in as the run is set up.
struct interruption {
  std::mutex lock;
  pid_t ffmpeg = -1;
  std::vector<std::string> folders; // the output and frames folders: their partial files
  std::string video_partial, run_folder;
};
interruption g_interruption;

sigset_t ending_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&signals, signal);
  return signals;
}

// The capture's threads all block SIGINT, SIGTERM and SIGHUP, and this one takes them: it stops
// ffmpeg, removes every partial file and the run folder, says so in one line and ends the
// process with 128 + the signal's number, as a shell reports a process the signal ended.
void end_on_signal() {
  sigset_t signals = ending_signals();
  int signal = 0;
  while (::sigwait(&signals, &signal) != 0) {
  }
  g_interruption.lock.lock(); // held to the end: the run records nothing more
  capture::stop_making_files();
  if (g_interruption.ffmpeg > 0) {
    ::kill(g_interruption.ffmpeg, SIGKILL);
    ::waitpid(g_interruption.ffmpeg, nullptr, 0);
  }
  std::error_code ignored;
  if (!g_interruption.video_partial.empty())
    fs::remove(g_interruption.video_partial, ignored);
  for (const std::string &folder : g_interruption.folders)
    remove_partial_files(folder);
  if (!g_interruption.run_folder.empty())
    fs::remove_all(g_interruption.run_folder, ignored);
  const char *name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
  platform::complain(std::string("stopped by ") + name + "; its partial files were removed");
  std::fflush(stderr);
  ::_exit(128 + signal);
}

// From here on the ending signals reach only the thread that ends the capture on them.
void take_ending_signals() {
  sigset_t signals = ending_signals();
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(end_on_signal).detach();
}

// Reads the command line: the exit status where the program ends here, none to capture.
std::optional<int> parse_command_line(int argc, char **argv, capture::capture_options &options) {
  std::string error;
  switch (capture::parse_capture_arguments(argc, argv, options, error)) {
  case capture::parse_outcome::help:
    std::fputs(capture::capture_usage().c_str(), stdout);
    return 0;
  case capture::parse_outcome::version:
    std::printf("%s %s\n", platform::program_name(), BREVANTIC_VERSION);
    return 0;
  case capture::parse_outcome::usage_error:
    std::fprintf(stderr, "%s\n%s", platform::complaint(error).c_str(),
                 capture::capture_usage().c_str());
    return exit_usage;
  case capture::parse_outcome::capture:
    break;
  }
  return std::nullopt;
}

// Makes the folders and opens the files and ffmpeg: none when the run can start, else the exit
// status, with what went wrong said.
std::optional<int> set_up_run(capture_run &run) {
  const capture::capture_options &options = run.options;
  run.vblank_microseconds = platform::microseconds_per_blank(options.refresh_hz);
  if (!options.video_path.empty()) {
    run.paths.ffmpeg = capture::find_program("ffmpeg");
    if (run.paths.ffmpeg.empty())
      return fail("--video needs the ffmpeg program, which is not installed (on Debian: "
                  "apt-get install ffmpeg); nothing was captured");
  }

  std::error_code error;
  run.paths.home = fs::current_path(error).string();
  fs::path output = fs::absolute(options.output_directory, error);
  run.paths.output = output.string();
  fs::create_directories(output, error);
  if (error)
    return fail("cannot make " + run.paths.output + ": " + error.message());
  std::string frames = (output / "frames").string();
  if (options.write_frames) {
    fs::create_directories(frames, error);
    if (error)
      return fail("cannot make " + frames + ": " + error.message());
    run.paths.frames_directory = frames;
  }
  if (!options.video_path.empty()) {
    // The video's folder (which may be the output folder, just made) is tried before the run: a
    // video that cannot be written is known before anything of an earlier capture is removed
    // or a frame is made.
    run.paths.video_path = fs::absolute(options.video_path).string();
    std::FILE *probe = std::fopen(capture::partial_path(run.paths.video_path).c_str(), "wbe");
    if (!probe)
      return fail("cannot write " + run.paths.video_path + ": " + std::strerror(errno));
    std::fclose(probe);
  }
  {
    std::lock_guard<std::mutex> held(g_interruption.lock);
    g_interruption.folders = {run.paths.output, frames};
    if (!run.paths.video_path.empty())
      g_interruption.video_partial = capture::partial_path(run.paths.video_path);
  }
  remove_earlier_capture(run.paths.output, frames);
  run.paths.wav_path = (output / "music.wav").string();
  if (!capture::open_wav(run.outputs.wav, capture::partial_path(run.paths.wav_path), sound_rate))
    return fail("cannot write " + run.paths.wav_path + ": " + std::strerror(errno));

  if (!options.video_path.empty()) {
    std::string partial = capture::partial_path(run.paths.video_path);
    std::signal(SIGPIPE, SIG_IGN); // an ended ffmpeg shows as a failed write
    std::lock_guard<std::mutex> held(g_interruption.lock);
    if (!capture::start_video(run.outputs.video,
                              capture::video_arguments(run.paths.ffmpeg, run.paths.video_path,
                                                       partial, options.video_scale,
                                                       run.vblank_microseconds, sound_rate,
                                                       int(std::thread::hardware_concurrency())),
                              run.vblank_microseconds))
      return fail("cannot start " + run.paths.ffmpeg + ": " + std::strerror(errno));
    run.outputs.video_started = true;
    g_interruption.ffmpeg = run.outputs.video.ffmpeg;
  }

  // The intro runs in a folder of its own, where it finds the music of the current folder and
  // leaves its log.
  {
    std::lock_guard<std::mutex> held(g_interruption.lock);
    std::string folder = (output / ".run-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
      return fail("cannot make a working folder in " + run.paths.output + ": " +
                  std::strerror(errno));
    run.paths.run_folder = g_interruption.run_folder = folder;
  }
  fs::path music = fs::path(run.paths.home) / "kavrin.dat";
  if (fs::exists(fs::symlink_status(music, error))) {
    fs::create_symlink(music, fs::path(run.paths.run_folder) / "kavrin.dat", error);
    if (error)
      return fail("cannot give the run its music in " + run.paths.run_folder + ": " +
                  error.message());
  }
  if (::chdir(run.paths.run_folder.c_str()) != 0)
    return fail("cannot enter " + run.paths.run_folder + ": " + std::strerror(errno));

  if (!run.paths.frames_directory.empty()) {
    int threads = options.threads;
    if (threads == 0)
      threads = int(std::max(1u, std::thread::hardware_concurrency()));
    capture::start_frame_writer(run.outputs.frames, run.paths.frames_directory,
                                platform::display_width, platform::display_height, threads);
  }
  return std::nullopt;
}

// Runs the intro on the virtual host until it ends; returns WinMain's result.
int record(capture_run &run) {
  platform::virtual_host_settings settings = host_settings(run);
  run.progress.started = run.progress.last_shown = std::chrono::steady_clock::now();
  run.progress.on_terminal = ::isatty(2);
  platform::set_resources(platform::embedded_resources, platform::embedded_resource_count);
  // The intro's objects may outlive WinMain until the process ends, so its host does too.
  static platform::virtual_host host(settings);
  platform::set_current_host(&host);
  char command_line[] = "";
  int result = WinMain(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOWDEFAULT);
  platform::set_current_host(nullptr);
  return result;
}

// Removes what the capture leaves unfinished: the partial video and WAV and the run folder. What
// was completed has its own name by now and stays.
void remove_unfinished(const capture_run &run) {
  std::error_code ignored;
  if (!run.paths.video_path.empty())
    fs::remove(capture::partial_path(run.paths.video_path), ignored);
  if (!run.paths.wav_path.empty())
    fs::remove(capture::partial_path(run.paths.wav_path), ignored);
  if (!run.paths.run_folder.empty())
    fs::remove_all(run.paths.run_folder, ignored);
}

// Completes the files, or removes what is partial; returns the exit status.
int finish(capture_run &run, int result) {
  // Whatever the run did not mix up to the end of the last frame was silence: it stopped its
  // music right after that frame.
  if (run.recorded.wav_end < 0)
    run.recorded.wav_end = recorded_sound_frames(run);
  std::int64_t silence = run.recorded.wav_end - run.outputs.wav.frames;
  capture::append_wav_silence(run.outputs.wav, silence);
  if (run.outputs.video_started && silence > 0) {
    std::vector<std::int16_t> zeros(std::size_t(silence) * 2, 0);
    capture::send_video_sound(run.outputs.video, zeros.data(), silence);
  }
  std::string wav_partial = capture::partial_path(run.paths.wav_path);
  bool sound_written = capture::finish_wav(run.outputs.wav) &&
                       std::rename(wav_partial.c_str(), run.paths.wav_path.c_str()) == 0;
  if (!sound_written && run.recorded.failure.empty())
    run.recorded.failure = "cannot write " + run.paths.wav_path + ": " + std::strerror(errno);
  if (!run.paths.frames_directory.empty()) {
    std::string frames_failure = capture::finish_frame_writer(run.outputs.frames);
    if (!frames_failure.empty())
      run.recorded.failure = frames_failure; // the first file that failed, not its consequence
  }
  show_progress(run, true);

  // Every path from here on is absolute: a failed return to the starting folder is said, and the
  // ending goes on.
  std::error_code error;
  if (::chdir(run.paths.home.c_str()) != 0 && run.recorded.failure.empty())
    run.recorded.failure = "cannot go back to " + run.paths.home + ": " + std::strerror(errno);
  fs::rename(fs::path(run.paths.run_folder) / "kavrin.log",
             fs::path(run.paths.output) / "kavrin.log", error);

  for (const std::string &box : run.recorded.message_boxes)
    platform::complain(box);
  bool failed = !run.recorded.failure.empty() || result != 0 || run.recorded.flips == 0;
  if (run.outputs.video_started) {
    std::string partial = capture::partial_path(run.paths.video_path);
    int status = capture::finish_video(run.outputs.video, failed && !run.outputs.video_refused);
    if (run.recorded.failure.empty() && capture::video_stalled(run.outputs.video))
      run.recorded.failure = "ffmpeg stopped taking the video's pictures and was stopped; " +
                             run.paths.video_path + " was not made";
    else if (run.recorded.failure.empty() &&
             (run.outputs.video_refused || (!failed && status != 0)))
      run.recorded.failure = "ffmpeg could not make " + run.paths.video_path + " (exit status " +
                             std::to_string(status) +
                             "): " + capture::last_video_message(run.outputs.video);
    else if (!failed && std::rename(partial.c_str(), run.paths.video_path.c_str()) != 0)
      run.recorded.failure = "cannot write " + run.paths.video_path + ": " + std::strerror(errno);
  }
  remove_unfinished(run);
  if (!run.recorded.failure.empty())
    return fail(run.recorded.failure);
  if (result != 0)
    return fail("the intro did not end in order (status " + std::to_string(result) + ")");
  if (run.outputs.video_started && run.recorded.flips == 0)
    return fail("the run showed no frame, so there is no video");
  if (run.outputs.video_started)
    std::fprintf(stderr, "%s: video written to %s\n", platform::program_name(),
                 run.paths.video_path.c_str());
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  platform::set_program_name("brevantic-capture");
  capture_run run;
  if (std::optional<int> status = parse_command_line(argc, argv, run.options))
    return *status;
  take_ending_signals();
  if (std::optional<int> status = set_up_run(run)) {
    // Whatever the set-up started ends, and what it made goes.
    if (run.outputs.video_started)
      capture::finish_video(run.outputs.video, true);
    if (run.outputs.wav.file)
      capture::finish_wav(run.outputs.wav);
    remove_unfinished(run);
    return *status;
  }
  int result = record(run);
  return finish(run, result);
}
