/*
 * Opens, feeds and closes a capture's WAV, numbered frame files and ffmpeg video as one set.
 * Opening stops at the first step that fails and hands whatever was already open to the same
 * finishing code that ends a normal run. In between, pictures go to the frame writer and then the
 * video, and sound to the WAV and then the video. Finishing pads the sound, ends the frames, the
 * WAV and the video in that order, and renames the completed WAV and video from their partial
 * names. The failure text is shared by all steps and also decides whether the video is kept.
 */
#include "capture/outputs.h"
#include "capture/interruption.h"
#include "host/host.h"
#include "media/whole_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

namespace capture {
namespace {

namespace fs = std::filesystem;

// Reads errno, so call it before anything else can change it.
std::string cannot_write(const std::string &path) {
  return "cannot write " + path + ": " + std::strerror(errno);
}

// Makes the output folder and, when frames are written, its frames folder.
bool make_output_folders(outputs &out) {
  std::error_code error;
  for (const std::string &folder : {out.layout.output, out.layout.frames}) {
    // The frames folder is last in the list, so leaving the loop skips nothing else.
    if (folder == out.layout.frames && !out.frames_on)
      break;
    fs::create_directories(folder, error);
    if (error) {
      output_failed(out, "cannot make " + folder + ": " + error.message());
      return false;
    }
  }
  return true;
}

// The video's folder (which may be the output folder, just made) is tried before the run: a
// video that cannot be written is known before anything of an earlier capture is removed or a
// frame is made.
bool video_can_be_written(outputs &out) {
  // Opening the partial name leaves a video already at the final path untouched. The empty file
  // this makes is overwritten by ffmpeg, which runs with -y, or removed in finish_outputs.
  std::FILE *probe = std::fopen(media::partial_path(out.layout.video).c_str(), "wbe");
  if (!probe) {
    output_failed(out, cannot_write(out.layout.video));
    return false;
  }
  std::fclose(probe);
  return true;
}

video_frame chosen_video_frame(const capture_options &options) {
  if (options.video_width > 0)
    return sized_video_frame(options.video_width, options.video_height);
  return scaled_video_frame(options.video_scale);
}

bool open_all(outputs &out, const capture_options &options, std::uint32_t microseconds_per_blank,
              const std::string &ffmpeg) {
  if (!make_output_folders(out) || (out.video_on && !video_can_be_written(out)))
    return false;
  register_partial_folder(out.layout.output);
  register_partial_folder(out.layout.frames);
  if (out.video_on)
    register_partial_file(media::partial_path(out.layout.video));
  // Must come before the WAV is opened: it removes partial files too, and the new WAV's would be
  // among them.
  remove_earlier_capture(out.layout);
  if (!media::open_wav(out.wav, media::partial_path(out.layout.wav), platform::intro_sound_rate)) {
    output_failed(out, cannot_write(out.layout.wav));
    return false;
  }
  if (out.video_on) {
    std::signal(SIGPIPE, SIG_IGN); // an ended ffmpeg shows as a failed write
    const video_plan plan =
        plan_video(out.layout.video, chosen_video_frame(options), microseconds_per_blank);
    if (!start_video(out.video,
                     video_arguments(ffmpeg, out.layout.video,
                                     media::partial_path(out.layout.video), plan,
                                     platform::intro_sound_rate),
                     plan)) {
      output_failed(out, "cannot start " + ffmpeg + ": " + std::strerror(errno));
      // finish_outputs then skips the video that never ran, but still removes its partial file,
      // which it finds by the layout.
      out.video_on = false;
      return false;
    }
  }
  if (out.frames_on) {
    int threads = options.threads;
    // hardware_concurrency may return 0 when the count is unknown; one thread is then used.
    if (threads == 0)
      threads = int(std::max(1u, std::thread::hardware_concurrency()));
    start_frame_writer(out.frames, out.layout.frames, platform::display_width,
                       platform::display_height, threads);
  }
  return true;
}

} // namespace

void output_failed(outputs &out, const std::string &failure) {
  if (out.failure.empty())
    out.failure = failure;
}

bool open_outputs(outputs &out, const output_layout &layout, const capture_options &options,
                  std::uint32_t microseconds_per_blank, const std::string &ffmpeg) {
  out.layout = layout;
  out.frames_on = options.write_frames;
  out.video_on = !layout.video.empty();
  if (open_all(out, options, microseconds_per_blank, ffmpeg))
    return true;
  finish_outputs(out, 0, output_ending::abandoned);
  return false;
}

bool write_picture(outputs &out, const std::vector<std::uint8_t> &rgb, int number) {
  if (number > 0 && out.frames_on && !queue_frame(out.frames, number, rgb)) {
    // The writer's threads share this text, so it is read under their lock.
    std::lock_guard<std::mutex> held(out.frames.failure_lock);
    output_failed(out, out.frames.failure);
    return false;
  }
  // ffmpeg has ended when it takes no more; finishing says why.
  if (out.video_on && !send_video_picture(out.video, rgb.data(), rgb.size())) {
    out.video_refused = true;
    return false;
  }
  return true;
}

void write_sound(outputs &out, const std::int16_t *stereo, std::int64_t frames) {
  media::append_wav(out.wav, stereo, frames);
  if (out.video_on)
    send_video_sound(out.video, stereo, frames);
}

void finish_outputs(outputs &out, std::int64_t sound_frames, output_ending ending) {
  // With 1000 frames wanted and 900 written, 100 frames of silence follow, which is 200 zero
  // samples in stereo. A longer recording is not cut.
  std::int64_t silence = sound_frames - out.wav.frames;
  if (silence > 0) {
    std::vector<std::int16_t> zeros(std::size_t(silence) * 2, 0);
    write_sound(out, zeros.data(), silence);
  }
  if (out.frames_on && !out.frames.threads.empty()) {
    const std::string failure = finish_frame_writer(out.frames);
    if (!failure.empty())
      output_failed(out, failure);
  }
  if (out.wav.file) {
    const std::string partial = media::partial_path(out.layout.wav);
    bool written = media::finish_wav(out.wav);
    if (ending != output_ending::abandoned &&
        (!written || std::rename(partial.c_str(), out.layout.wav.c_str()) != 0))
      output_failed(out, cannot_write(out.layout.wav));
  }
  if (out.video_on) {
    // A failure kept by the frames or the WAV above also stops the video.
    const bool stop = ending != output_ending::complete || !out.failure.empty();
    const std::string partial = media::partial_path(out.layout.video);
    // An ffmpeg that refused pictures is not killed, so the status and last message reported are
    // its own.
    int status = finish_video(out.video, stop && !out.video_refused);
    // Tested first because a stall also makes write_picture set video_refused.
    if (video_stalled(out.video))
      output_failed(out, "ffmpeg stopped taking the video's pictures and was stopped; " +
                             out.layout.video + " was not made");
    else if (out.video_refused || (!stop && status != 0))
      output_failed(out, "ffmpeg could not make " + out.layout.video + " (exit status " +
                             std::to_string(status) + "): " + last_video_message(out.video));
    else if (!stop && std::rename(partial.c_str(), out.layout.video.c_str()) != 0)
      output_failed(out, cannot_write(out.layout.video));
  }
  std::error_code ignored;
  // Files already renamed are no longer under these names, so only unfinished ones are removed.
  for (const std::string &path : {out.layout.wav, out.layout.video})
    if (!path.empty())
      fs::remove(media::partial_path(path), ignored);
}

} // namespace capture
