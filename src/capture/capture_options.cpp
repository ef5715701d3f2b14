#include "capture/capture_options.h"
#include "host/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <getopt.h>

namespace capture {

namespace {

using platform::option_entry;

const int most_frames = 1000000;
// The WAV file's sizes are 32-bit: six hours of sound fit.
const long long most_show_seconds = 6 * 3600;

bool take_frames(const char *value, capture_options &options) {
  return platform::parse_whole_number(value, 1, most_frames, options.frames);
}

bool take_depth(const char *value, capture_options &options) {
  for (int depth : {24, 16, 555})
    if (std::to_string(depth) == value) {
      options.depth = depth;
      return true;
    }
  return false;
}

bool take_refresh(const char *value, capture_options &options) {
  return platform::parse_whole_number(value, 1, 1000, options.refresh_hz);
}

bool take_key(const char *value, capture_options &options) {
  const char *colon = std::strchr(value, ':');
  if (!colon)
    return false;
  scripted_event event;
  if (!platform::parse_whole_number(std::string(value, colon).c_str(), 1, most_frames, event.flip))
    return false;
  if (std::strcmp(colon + 1, "space") == 0)
    event.what = scripted_event::space;
  else if (std::strcmp(colon + 1, "escape") == 0)
    event.what = scripted_event::escape;
  else
    return false;
  options.events.push_back(event);
  return true;
}

bool take_click(const char *value, capture_options &options) {
  scripted_event event;
  event.what = scripted_event::click;
  if (!platform::parse_whole_number(value, 1, most_frames, event.flip))
    return false;
  options.events.push_back(event);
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

bool take_video(const char *value, capture_options &options) {
  if (!usable_path(value))
    return false;
  options.video_path = value;
  return true;
}

bool take_scale(const char *value, capture_options &options) {
  return platform::parse_whole_number(value, 1, 8, options.video_scale);
}

bool take_no_frames(const char *, capture_options &options) {
  options.write_frames = false;
  return true;
}

bool take_threads(const char *value, capture_options &options) {
  return platform::parse_whole_number(value, 1, 64, options.threads);
}

// The options: what a valid value is, and how one is taken into the options (null: --help and
// --version, which end the reading).
struct option_row {
  option_entry option;
  const char *expected;
  bool (*take)(const char *value, capture_options &options);
};

const option_row option_rows[] = {
    {{"frames", 0, "N", "stop after N flips (default 3600), or earlier where the run ends"},
     "a number of flips from 1 to 1000000",
     take_frames},
    {{"depth", 0, "D", "the display's depth: 24 (default), 16 (5-6-5) or 555 (5-5-5)"},
     "24, 16 or 555",
     take_depth},
    {{"refresh", 0, "HZ", "the display's refresh, 1 to 1000 (default 60)"},
     "a refresh rate in Hz from 1 to 1000",
     take_refresh},
    {{"key", 0, "FLIP:KEY", "press Space or Escape as flip FLIP is shown"},
     "FLIP:space or FLIP:escape with a flip from 1 to 1000000",
     take_key},
    {{"click", 0, "FLIP", "click the left mouse button as flip FLIP is shown"},
     "a flip from 1 to 1000000",
     take_click},
    {{"video", 0, "FILE",
      "also make a video with sound through ffmpeg: H.264 and AAC in\n"
      ".mp4, VP9 and Opus in .webm (others as ffmpeg chooses)"},
     "a file name the system can take",
     take_video},
    {{"scale", 0, "N",
      "each display pixel an NxN block of the video, 1 to 8 (default 2;\n"
      "4 gives 1280x960 for video sites)"},
     "a scale from 1 to 8",
     take_scale},
    {{"no-frames", 0, nullptr, "make only the video, sound and log, no PNG frames"},
     nullptr,
     take_no_frames},
    {{"threads", 0, "N",
      "encode the PNG frames on N threads, 1 to 64 (default: one for\n"
      "each processor)"},
     "a number of threads from 1 to 64",
     take_threads},
    {{"help", 'h', nullptr, "show this and exit"}, nullptr, nullptr},
    {{"version", 0, nullptr, "show the program's version and exit"}, nullptr, nullptr},
};

// getopt_long's code of the first option; the others follow in the table's order.
constexpr int first_option_code = 256;
// getopt_long's code for an argument that is no option, with "-" leading the short options.
constexpr int operand_code = 1;

} // namespace

const platform::option_list &capture_option_list() {
  static const platform::option_list options = platform::options_of(option_rows);
  return options;
}

std::string capture_usage() {
  return "usage: brevantic-capture [--frames N] [--depth 24|16|555] [--refresh HZ]\n"
         "                         [--key FLIP:space|escape]... [--click FLIP]...\n"
         "                         [--video FILE [--scale N] [--no-frames]] [--threads N] OUTDIR\n"
         "       brevantic-capture --help | --version\n"
         "\n"
         "Runs the intro on a virtual display and records it, the same bytes on every run:\n"
         "OUTDIR/frames/NNNNNN.png (each flip, 320x240 RGB), OUTDIR/music.wav (44100 Hz, 16-bit\n"
         "stereo, in step with the frames) and OUTDIR/kavrin.log. kavrin.dat is read from the\n"
         "current folder, as the intro reads it.\n"
         "\n" +
         platform::options_help(capture_option_list(), 20);
}

parse_outcome parse_capture_arguments(int argc, const char *const *argv, capture_options &options,
                                      std::string &error) {
  options = capture_options{};
  const std::vector<option> long_options =
      platform::getopt_table(capture_option_list(), first_option_code);
  // "-": operands come back in their place, as operand_code.
  const std::string short_options = "-" + platform::getopt_short_options(capture_option_list());
  // getopt_long reorders the pointers it is given, never the texts.
  std::vector<char *> arguments;
  for (int i = 0; i < argc; ++i)
    arguments.push_back(const_cast<char *>(argv[i]));
  arguments.push_back(nullptr);
  std::vector<std::string> operands;
  bool scale_given = false, no_frames_given = false;
  optind = 0; // a fresh scan, whatever an earlier one left
  opterr = 0; // the capture says what is wrong itself
  int code;
  while ((code = getopt_long(argc, arguments.data(), short_options.c_str(), long_options.data(),
                             nullptr)) != -1) {
    if (code == operand_code) {
      operands.push_back(optarg);
      continue;
    }
    if (code == ':' || code == '?') {
      error = platform::getopt_refusal(code, optopt, arguments[std::size_t(optind - 1)]);
      return parse_outcome::usage_error;
    }
    const option_row &row =
        option_rows[platform::option_index(capture_option_list(), code, first_option_code)];
    if (!row.take)
      return std::string(row.option.name) == "help" ? parse_outcome::help : parse_outcome::version;
    scale_given = scale_given || row.take == take_scale;
    no_frames_given = no_frames_given || row.take == take_no_frames;
    if (!row.take(optarg, options)) {
      error = platform::option_value_refused(row.option.name, optarg, row.expected);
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
    error = "more than one output folder: " + platform::text_for_message(operands[1], "\"");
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
  if (options.video_path.empty() && (scale_given || no_frames_given)) {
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
