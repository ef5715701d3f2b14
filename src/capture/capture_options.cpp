#include "capture/capture_options.h"
#include "host/display_settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <getopt.h>

namespace capture {

const char capture_usage[] =
    "usage: brevantic-capture [--frames N] [--depth 24|16|555] [--refresh HZ]\n"
    "                         [--key FLIP:space|escape]... [--click FLIP]...\n"
    "                         [--video FILE [--scale N] [--no-frames]] [--threads N] OUTDIR\n"
    "       brevantic-capture --help | --version\n"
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
    "  --video FILE      also make a video with sound through ffmpeg: H.264 and AAC in\n"
    "                    .mp4, VP9 and Opus in .webm (others as ffmpeg chooses)\n"
    "  --scale N         each display pixel an NxN block of the video, 1 to 8 (default 2;\n"
    "                    4 gives 1280x960 for video sites)\n"
    "  --no-frames       make only the video, sound and log, no PNG frames\n"
    "  --threads N       encode the PNG frames on N threads, 1 to 64 (default: one for\n"
    "                    each processor)\n"
    "  --help            show this and exit\n"
    "  --version         show the program's version and exit\n";

namespace {

const int most_frames = 1000000;
// The WAV file's sizes are 32-bit: six hours of sound fit.
const long long most_show_seconds = 6 * 3600;

enum option_code {
  option_operand = 1, // getopt_long's code for an argument that is no option
  option_frames = 256,
  option_depth,
  option_refresh,
  option_key,
  option_click,
  option_video,
  option_scale,
  option_no_frames,
  option_threads,
  option_version,
};

const struct option long_options[] = {
    {"frames", required_argument, nullptr, option_frames},
    {"depth", required_argument, nullptr, option_depth},
    {"refresh", required_argument, nullptr, option_refresh},
    {"key", required_argument, nullptr, option_key},
    {"click", required_argument, nullptr, option_click},
    {"video", required_argument, nullptr, option_video},
    {"scale", required_argument, nullptr, option_scale},
    {"no-frames", no_argument, nullptr, option_no_frames},
    {"threads", required_argument, nullptr, option_threads},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, option_version},
    {nullptr, 0, nullptr, 0},
};

std::string option_name(int code) {
  for (const struct option &entry : long_options)
    if (entry.name && entry.val == code)
      return std::string("--") + entry.name;
  return std::string("-") + char(code);
}

bool parse_number(const char *text, int low, int high, int &value) {
  return platform::parse_whole_number(text, low, high, value);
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

// A path the system can take: not empty, shorter than PATH_MAX, no name in it longer than
// NAME_MAX.
bool usable_path(const char *text) {
  std::size_t length = std::strlen(text);
  if (length == 0 || length >= PATH_MAX)
    return false;
  std::size_t name_start = 0;
  for (std::size_t i = 0; i <= length; ++i) {
    if (i == length || text[i] == '/') {
      if (i - name_start > NAME_MAX)
        return false;
      name_start = i + 1;
    }
  }
  return true;
}

// Reads one option's value into `options`; false when the value is not valid.
bool take_value(int code, const char *value, capture_options &options) {
  scripted_event event;
  switch (code) {
  case option_frames:
    return parse_number(value, 1, most_frames, options.frames);
  case option_depth:
    if (std::strcmp(value, "24") != 0 && std::strcmp(value, "16") != 0 &&
        std::strcmp(value, "555") != 0)
      return false;
    options.depth = std::atoi(value);
    return true;
  case option_refresh:
    return parse_number(value, 1, 1000, options.refresh_hz);
  case option_key:
    if (!parse_key(value, event))
      return false;
    options.events.push_back(event);
    return true;
  case option_click:
    event.what = scripted_event::click;
    if (!parse_number(value, 1, most_frames, event.flip))
      return false;
    options.events.push_back(event);
    return true;
  case option_video:
    if (!usable_path(value))
      return false;
    options.video_path = value;
    return true;
  case option_scale:
    return parse_number(value, 1, 8, options.video_scale);
  case option_threads:
    return parse_number(value, 1, 64, options.threads);
  }
  return false;
}

} // namespace

parse_outcome parse_capture_arguments(int argc, const char *const *argv, capture_options &options,
                                      std::string &error) {
  options = capture_options{};
  // getopt_long reorders the pointers it is given, never the texts.
  std::vector<char *> arguments;
  for (int i = 0; i < argc; ++i)
    arguments.push_back(const_cast<char *>(argv[i]));
  arguments.push_back(nullptr);
  std::vector<std::string> operands;
  bool scale_given = false;
  optind = 0; // a fresh scan, whatever an earlier one left
  opterr = 0; // the capture says what is wrong itself
  // "-": operands come back in their place, as code 1; ":": a missing value is told apart.
  int code;
  while ((code = getopt_long(argc, arguments.data(), "-:h", long_options, nullptr)) != -1) {
    if (code == 'h')
      return parse_outcome::help;
    if (code == option_version)
      return parse_outcome::version;
    if (code == option_operand) {
      operands.push_back(optarg);
      continue;
    }
    if (code == ':') {
      error = option_name(optopt) + " needs a value";
      return parse_outcome::usage_error;
    }
    if (code == '?') {
      if (optopt >= option_frames)
        error = option_name(optopt) + " takes no value";
      else if (optopt != 0)
        error = std::string("unknown option -") + char(optopt);
      else
        error =
            "unknown option " +
            std::string(arguments[optind - 1]).substr(0, std::strcspn(arguments[optind - 1], "="));
      return parse_outcome::usage_error;
    }
    if (code == option_no_frames) {
      options.write_frames = false;
      continue;
    }
    scale_given = scale_given || code == option_scale;
    if (!take_value(code, optarg, options)) {
      std::string shown = optarg;
      if (shown.size() > 40) // a long value is told by its beginning
        shown = shown.substr(0, 40) + "...";
      error = "not a valid value for " + option_name(code) + ": \"" + shown + "\"";
      return parse_outcome::usage_error;
    }
  }
  for (int i = optind; i < argc; ++i) // what follows "--", whatever its names
    operands.push_back(arguments[std::size_t(i)]);

  if (operands.empty()) {
    error = "no output folder";
    return parse_outcome::usage_error;
  }
  if (operands.size() > 1) {
    error = "more than one output folder: " + operands[1];
    return parse_outcome::usage_error;
  }
  if (operands[0].empty()) {
    error = "the output folder's name is empty";
    return parse_outcome::usage_error;
  }
  if (!usable_path(operands[0].c_str())) {
    error = "the output folder's name is too long";
    return parse_outcome::usage_error;
  }
  options.output_directory = operands[0];
  if (options.video_path.empty() && (scale_given || !options.write_frames)) {
    error = std::string(scale_given ? "--scale" : "--no-frames") +
            " is for the video: it needs --video FILE";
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
