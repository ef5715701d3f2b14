#include "capture/capture_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace capture {

const char capture_usage[] =
    "usage: brevantic-capture [--frames N] [--depth 24|16|555] [--refresh HZ]\n"
    "                         [--key FLIP:space|escape]... [--click FLIP]... [--video FILE]\n"
    "                         OUTDIR\n"
    "\n"
    "Runs the intro on a virtual display and records it, the same bytes on every run:\n"
    "OUTDIR/frames/NNNNNN.png (each flip, 320x240 RGB), OUTDIR/music.wav (44100 Hz, 16-bit\n"
    "stereo, in step with the frames) and OUTDIR/kavrin.log. kavrin.dat is read from the\n"
    "current folder, as the intro reads it.\n"
    "\n"
    "  --frames N        stop after N flips (default 3600), or earlier where the run ends\n"
    "  --depth D         the display's depth: 24 (default), 16 (5-6-5) or 555 (5-5-5)\n"
    "  --refresh HZ      the display's refresh, 1 to 1000 (default 60)\n"
    "  --key FLIP:KEY    press Space or Escape as flip FLIP is shown\n"
    "  --click FLIP      click the left mouse button as flip FLIP is shown\n"
    "  --video FILE      also make a video with sound through ffmpeg (its type from FILE's\n"
    "                    extension, such as .mp4, .webm or .gif)\n";

namespace {

const int most_frames = 1000000;
// The WAV file's sizes are 32-bit: six hours of sound fit.
const long long most_show_seconds = 6 * 3600;

// A whole decimal number in [low, high], nothing else.
bool parse_number(const char *text, int low, int high, int &value) {
  if (!text || !*text || std::strchr("+- \t", *text))
    return false;
  char *end = nullptr;
  errno = 0;
  long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
    return false;
  value = int(parsed);
  return true;
}

bool parse_key(const char *text, scripted_event &event) {
  const char *colon = std::strchr(text, ':');
  if (!colon)
    return false;
  std::string flip(text, colon);
  if (!parse_number(flip.c_str(), 1, most_frames, event.flip))
    return false;
  if (std::strcmp(colon + 1, "space") == 0)
    event.what = scripted_event::space;
  else if (std::strcmp(colon + 1, "escape") == 0)
    event.what = scripted_event::escape;
  else
    return false;
  return true;
}

} // namespace

parse_outcome parse_capture_arguments(int argc, const char *const *argv, capture_options &options,
                                      std::string &error) {
  options = capture_options{};
  bool have_directory = false, options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (!options_ended && argument == "--") {
      options_ended = true; // what follows is the folder, whatever its name
      continue;
    }
    if (!options_ended && (argument == "--help" || argument == "-h"))
      return parse_outcome::help;
    if (!options_ended && argument.size() > 1 && argument[0] == '-') {
      const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
      bool known = true, valid = false;
      if (argument == "--frames") {
        valid = parse_number(value, 1, most_frames, options.frames);
      } else if (argument == "--depth") {
        valid = value && (std::strcmp(value, "24") == 0 || std::strcmp(value, "16") == 0 ||
                          std::strcmp(value, "555") == 0);
        if (valid)
          options.depth = std::atoi(value);
      } else if (argument == "--refresh") {
        valid = parse_number(value, 1, 1000, options.refresh_hz);
      } else if (argument == "--key") {
        scripted_event event;
        valid = value && parse_key(value, event);
        if (valid)
          options.events.push_back(event);
      } else if (argument == "--click") {
        scripted_event event;
        event.what = scripted_event::click;
        valid = parse_number(value, 1, most_frames, event.flip);
        if (valid)
          options.events.push_back(event);
      } else if (argument == "--video") {
        valid = value && *value;
        if (valid)
          options.video_path = value;
      } else {
        known = false;
      }
      if (!known) {
        error = "unknown option " + argument;
        return parse_outcome::usage_error;
      }
      if (!value) {
        error = argument + " needs a value";
        return parse_outcome::usage_error;
      }
      if (!valid) {
        error = "not a valid value for " + argument + ": \"" + value + "\"";
        return parse_outcome::usage_error;
      }
      ++i;
      continue;
    }
    if (have_directory || argument.empty()) {
      error = argument.empty() ? "the output folder's name is empty"
                               : "more than one output folder: " + argument;
      return parse_outcome::usage_error;
    }
    options.output_directory = argument;
    have_directory = true;
  }
  if (!have_directory) {
    error = "no output folder";
    return parse_outcome::usage_error;
  }
  if (static_cast<long long>(options.frames) > most_show_seconds * options.refresh_hz) {
    error = "--frames " + std::to_string(options.frames) + " at " +
            std::to_string(options.refresh_hz) + " Hz is more than six hours of show";
    return parse_outcome::usage_error;
  }
  return parse_outcome::capture;
}

} // namespace capture
