#include "capture/session.h"
#include "capture/interruption.h"
#include "capture/output_layout.h"
#include "capture/outputs.h"
#include "capture/recorder.h"
#include "host/complaints.h"
#include "host/virtual/virtual_host.h"
#include "shared/find_program.h"
#include "shared/program.h"
#include "user32/resources.h"
#include "xm/xm_module.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace capture {
namespace {

namespace fs = std::filesystem;

constexpr int failure_status = 1;

// The intro's objects may outlive WinMain until the process ends, so its host does too, and
// with it what the host's callbacks record into.
outputs g_outputs;
recording g_recording;
std::unique_ptr<platform::virtual_host> g_host;

int fail(const std::string &message) {
  platform::complain(message);
  return failure_status;
}

// Where the intro finds its music, as the installed intro does: the folder it runs in, the
// folder the capture started in, the installed data folder. One line says when none has it.
void give_the_intro_its_music(const std::string &started_in) {
  std::vector<std::string> folders = {started_in};
  if (std::string installed = program::installed_data_folder(); !installed.empty())
    folders.push_back(installed);
  std::error_code ignored;
  bool found = false;
  for (const std::string &folder : folders)
    found = found || fs::exists(fs::path(folder) / music_file_name, ignored);
  if (!found)
    platform::complain(std::string("no ") + music_file_name + " in " + started_in +
                       (folders.size() > 1 ? " or " + folders[1] : std::string()) +
                       ": the recording is silent");
  xm::set_search_folders(folders);
}

// Makes the capture's working folder, the one the intro runs in, and enters it. When it cannot be
// made: empty, with `error` said. When it is made and cannot be entered: the folder, for the
// caller to remove, with `error` said.
std::string enter_working_folder(const output_layout &layout, std::string &error) {
  std::string folder = run_folder_pattern(layout);
  if (!::mkdtemp(folder.data())) {
    error = "cannot make a working folder in " + layout.output + ": " + std::strerror(errno);
    return "";
  }
  register_run_folder(folder);
  if (::chdir(folder.c_str()) != 0) {
    error = "cannot enter " + folder + ": " + std::strerror(errno);
    return folder;
  }
  return folder;
}

void remove_run_folder(const std::string &folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  run_folder_removed();
}

// Runs the intro on the virtual host until it ends; returns WinMain's result.
int run_intro(const capture_options &options) {
  g_host = std::make_unique<platform::virtual_host>(
      recording_host_settings(options, g_recording, g_outputs));
  platform::set_resources(platform::embedded_resources, platform::embedded_resource_count);
  platform::set_current_host(g_host.get());
  start_progress(g_recording.line);
  char command_line[] = "";
  int result = WinMain(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOWDEFAULT);
  platform::set_current_host(nullptr);
  return result;
}

// Ends the outputs after the run, moves the log beside them, and says how it went: the exit
// status.
int finish(const std::string &started_in, const std::string &run_folder, int result) {
  const bool run_failed = result != 0 || g_recording.flips == 0;
  // Whatever the run did not mix up to the end of the last frame was silence: it stopped its
  // music right after that frame.
  finish_outputs(g_outputs,
                 recording_stopped(g_recording) ? g_recording.sound_end
                                                : recorded_sound_frames(g_recording),
                 run_failed ? output_ending::video_stopped : output_ending::complete);
  show_progress(g_recording.line, g_recording.flips, recorded_show_seconds(g_recording), true);
  // Every path from here on is absolute: a failed return to the starting folder is said, and the
  // ending goes on.
  if (::chdir(started_in.c_str()) != 0)
    output_failed(g_outputs, "cannot go back to " + started_in + ": " + std::strerror(errno));
  std::error_code ignored;
  fs::rename(fs::path(run_folder) / fs::path(g_outputs.layout.log).filename(), g_outputs.layout.log,
             ignored);
  remove_run_folder(run_folder);

  for (const std::string &box : g_recording.message_boxes)
    platform::complain(box);
  if (!g_outputs.failure.empty())
    return fail(g_outputs.failure);
  if (result != 0)
    return fail("the intro did not end in order (status " + std::to_string(result) + ")");
  if (g_outputs.video_on && g_recording.flips == 0)
    return fail("the run showed no frame, so there is no video");
  if (g_outputs.video_on)
    std::fprintf(stderr, "%s: video written to %s\n", platform::program_name(),
                 g_outputs.layout.video.c_str());
  return 0;
}

} // namespace

int run_capture(const capture_options &options) {
  const output_layout layout = layout_of(options.output_directory, options.video_path);
  std::string ffmpeg;
  if (!layout.video.empty()) {
    ffmpeg = program::find_program("ffmpeg");
    if (ffmpeg.empty())
      return fail("--video needs the ffmpeg program, which is not installed (on Debian: "
                  "apt-get install ffmpeg); nothing was captured");
  }
  std::error_code ignored;
  const std::string started_in = fs::current_path(ignored).string();
  if (!open_outputs(g_outputs, layout, options,
                    platform::microseconds_per_blank(options.refresh_hz), ffmpeg))
    return fail(g_outputs.failure);
  std::string error;
  const std::string run_folder = enter_working_folder(layout, error);
  if (!error.empty()) {
    finish_outputs(g_outputs, 0, output_ending::abandoned);
    remove_run_folder(run_folder);
    return fail(error);
  }
  give_the_intro_its_music(started_in);
  return finish(started_in, run_folder, run_intro(options));
}

} // namespace capture
