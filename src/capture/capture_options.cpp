/*
 * Turns the command line into capture_options through one table of rows, each pairing an option's
 * help text with the function that parses its value. The table is built once and serves both the
 * reading and the usage text, so the two agree on options and ranges. Reading goes in two stages:
 * platform::read_settings applies the rows value by value, then whole_command_line_refusal checks
 * what no single row can see, such as two options that clash or the length of the show. The output
 * folder is stored only after both stages pass.
 */
#include "capture/capture_options.h"
#include "host/display_settings.h"

#include <climits>
#include <cstring>

namespace capture {

namespace {

using platform::number_range;
using row = platform::setting_row<capture_options>;

// Bounds --frames and the flips of --key and --click alike; it starts at 1 because flips are
// counted from 1.
constexpr number_range flip_range{1, 1000000};
constexpr number_range scale_range{1, 8};
// Starts at 1, so the default of 0 (one thread for each processor) can be had only by leaving
// --threads out.
constexpr number_range thread_range{1, 64};
// From the display's own size to 8K; even, as 4:2:0 colour needs.
constexpr number_range video_width_range{320, 7680};
constexpr number_range video_height_range{240, 4320};
// The WAV file's sizes are 32-bit: six hours of sound fit.
constexpr long long most_show_seconds = 6 * 3600;

// Splits at the first colon: "120:space" gives flip 120 and the key "space", which must match
// exactly. The event is queued only once both halves are good, so a refused value leaves the
// options as they were.
bool parse_key(const std::string &value, capture_options &options) {
  std::size_t colon = value.find(':');
  if (colon == std::string::npos)
    return false;
  scripted_event event;
  if (!flip_range.parse(value.substr(0, colon), event.flip))
    return false;
  std::string key = value.substr(colon + 1);
  if (key == "space")
    event.what = scripted_event::space;
  else if (key == "escape")
    event.what = scripted_event::escape;
  else
    return false;
  options.events.push_back(event);
  return true;
}

// WxH: two even numbers within their ranges.
bool parse_video_size(const std::string &value, capture_options &options) {
  // Both numbers go into locals first, so a refusal never leaves one half of a size in the
  // options. 1920x1080 passes; 321x240 is within the ranges but is refused for its odd width.
  std::size_t x = value.find('x');
  int width = 0, height = 0;
  if (x == std::string::npos || !video_width_range.parse(value.substr(0, x), width) ||
      !video_height_range.parse(value.substr(x + 1), height) || width % 2 != 0 || height % 2 != 0)
    return false;
  options.video_width = width;
  options.video_height = height;
  return true;
}

// A path the system can take: not empty, shorter than PATH_MAX, no name in it longer than
// NAME_MAX.
bool usable_path(const std::string &text) {
  // PATH_MAX counts the terminating null, so a text of exactly that length is already too long.
  if (text.empty() || text.size() >= PATH_MAX)
    return false;
  std::size_t name_start = 0;
  // Runs one step past the last character, so that the final name, which no slash ends, is
  // measured too. For "ab/c" the lengths are 2 at i = 2 and 1 at i = 4; the test of i comes first,
  // so text[i] is not read at the end.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/') {
      // NAME_MAX leaves the terminating null out, hence > here where the whole path is tested with
      // >=.
      if (i - name_start > NAME_MAX)
        return false;
      name_start = i + 1;
    }
  }
  return true;
}

// The old spelling of the display's depth, one option for what --depths and --16bit-layout say:
// 24 offers 24 bits alone, 16 offers 16 bits (5-6-5) alone, 555 offers 16 bits in 5-5-5.
bool parse_old_depth(const std::string &text, capture_options &options) {
  if (text == "24")
    options.offered_depths = {24};
  else if (text == "16" || text == "555")
    options.offered_depths = {16};
  else
    return false;
  // 24 leaves layout16 as it stands, while 16 and 555 both replace whatever layout was set before.
  if (text != "24")
    options.layout16 =
        text == "555" ? platform::pixel_layout::rgb555 : platform::pixel_layout::rgb565;
  return true;
}

// A number setting's value as --help says it.
template <int capture_options::*member> std::string number_said(const capture_options &options) {
  // The field is a template argument, so each instance is a plain function that a row can hold
  // with nothing captured.
  return std::to_string(options.*member);
}

// Joins three groups in the order --help lists them: --frames, the display's rows, then the
// capture's own. A new option goes in at the place where its help should appear.
std::vector<row> make_rows() {
  std::vector<row> rows = {
      {.option = "frames",
       .value_name = "N",
       .help = "stop after N flips, or earlier where the run ends",
       .expected = "a number of flips from " + flip_range.said(),
       .said = number_said<&capture_options::frames>,
       .parse = [](const std::string &text,
                   capture_options &options) { return flip_range.parse(text, options.frames); }},
  };
  // The display's rows, as the intro has them; the capture reads no variables.
  for (row &display : platform::display_setting_rows<capture_options>()) {
    display.variable = nullptr;
    rows.push_back(std::move(display));
  }
  std::vector<row> capture_rows = {
      {.option = "depth",
       .value_name = "D",
       .help = "the old spelling of the display's depth: 24 is --depths 24, 16 is --depths 16, "
               "555 is --depths 16 --16bit-layout 555",
       .expected = "24, 16 or 555",
       .parse = parse_old_depth},
      {.option = "key",
       .value_name = "FLIP:KEY",
       .help = "press Space or Escape as flip FLIP is shown",
       .expected = "FLIP:space or FLIP:escape with a flip from " + flip_range.said(),
       .parse = parse_key,
       .repeats = true},
      {.option = "click",
       .value_name = "FLIP",
       .help = "click the left mouse button as flip FLIP is shown",
       .expected = "a flip from " + flip_range.said(),
       .parse =
           [](const std::string &text, capture_options &options) {
             // The event is built aside and added only when its flip parses, as in parse_key.
             scripted_event event;
             event.what = scripted_event::click;
             if (!flip_range.parse(text, event.flip))
               return false;
             options.events.push_back(event);
             return true;
           },
       .repeats = true},
      {.option = "video",
       .value_name = "FILE",
       .help = "also make a video with sound through ffmpeg: H.264 and AAC in .mp4, VP9 and "
               "Opus in .webm (others as ffmpeg chooses)",
       .expected = "a file name the system can take",
       .parse =
           [](const std::string &text, capture_options &options) {
             // Checked while the command line is read, so a name that cannot be used is refused
             // before the intro runs.
             if (!usable_path(text))
               return false;
             options.video_path = text;
             return true;
           }},
      {.option = "scale",
       .value_name = "N",
       .help = "each display pixel an NxN block of the video, " + scale_range.said() +
               "; 4 gives 1280x960 for video sites",
       .expected = "a scale from " + scale_range.said(),
       .said = number_said<&capture_options::video_scale>,
       .parse =
           [](const std::string &text, capture_options &options) {
             return scale_range.parse(text, options.video_scale);
           },
       .needs = "video"},
      {.option = "size",
       .value_name = "WxH",
       .help = "a WxH video instead, such as 1920x1080 or 3840x2160: the largest 4:3 picture "
               "within it, centred on black, each display pixel a whole block where the size "
               "allows (2880x2160 is 9x) and sharp-filtered otherwise",
       .expected = "a size WxH of even numbers from " + std::to_string(video_width_range.low) +
                   "x" + std::to_string(video_height_range.low) + " to " +
                   std::to_string(video_width_range.high) + "x" +
                   std::to_string(video_height_range.high),
       .parse = parse_video_size,
       .needs = "video"},
      {.parse =
           [](const std::string &text, capture_options &options) {
             // This row has no option name of its own: --no-frames stands for the value "0", which
             // is parsed into write_frames.
             return platform::parse_flag(text, options.write_frames);
           },
       .fixed = {{"no-frames", "0", "make only the video, sound and log, no PNG frames"}},
       .needs = "video"},
      {.option = "threads",
       .value_name = "N",
       .help = "encode the PNG frames on N threads, " + thread_range.said(),
       .expected = "a number of threads from " + thread_range.said(),
       .said =
           [](const capture_options &options) {
             // 0 would read as no threads at all, so the default is said in words.
             return options.threads == 0 ? std::string("one for each processor")
                                         : std::to_string(options.threads);
           },
       .parse = [](const std::string &text,
                   capture_options &options) { return thread_range.parse(text, options.threads); }},
  };
  for (row &capture_row : capture_rows)
    rows.push_back(std::move(capture_row));
  return rows;
}

// Looks at what was typed, since the values cannot tell: --scale 2 leaves video_scale equal to its
// default.
bool option_given(const platform::command_line_reading &reading, const char *option) {
  for (const platform::given_option &given : reading.given)
    if (given.option == option)
      return true;
  return false;
}

// The checks of the command line as a whole: one output folder, one video size, and no more
// show than the WAV can hold. Empty when it is good.
std::string whole_command_line_refusal(const platform::command_line_reading &reading,
                                       const capture_options &options) {
  // The first fault found is the one reported. The order matters: operands[0] may be read only
  // after the empty list has been refused.
  const std::vector<std::string> &operands = reading.operands;
  if (option_given(reading, "scale") && option_given(reading, "size"))
    return "--scale and --size both set the video's size: give one";
  if (operands.empty())
    return "no output folder";
  if (operands.size() > 1)
    return "more than one output folder: " + platform::text_for_message(operands[1], "\"");
  // usable_path refuses an empty name as well; testing for it first keeps the message below true
  // to its cause.
  if (operands[0].empty())
    return "the output folder's name is empty";
  if (!usable_path(operands[0]))
    return "the output folder's name is too long";
  // The product is taken in long long. At 60 Hz the limit is 21600 * 60 = 1296000 flips, more than
  // flip_range lets through, so with whole rates this refuses only at 46 Hz or below, where 21600
  // * 46 = 993600.
  if (static_cast<long long>(options.frames) > most_show_seconds * options.refresh_hz)
    return "--frames " + std::to_string(options.frames) + " at " +
           std::to_string(options.refresh_hz) + " Hz is more than six hours of show";
  return "";
}

} // namespace

// Built on the first call and kept, so the reference handed out stays good for later callers.
const std::vector<row> &capture_option_rows() {
  static const std::vector<row> rows = make_rows();
  return rows;
}

platform::command_line_reading read_capture_options(const std::vector<std::string> &arguments,
                                                    capture_options &options) {
  // Starts from the defaults, so no events or other values of an earlier reading remain in the
  // caller's object.
  options = capture_options{};
  std::string no_complaints; // the capture reads no variables
  // The lookup answers null for every name, which keeps the environment from changing a recording.
  platform::command_line_reading reading = platform::read_settings(
      capture_option_rows(), arguments, true, [](const char *) { return nullptr; }, options,
      no_complaints);
  // Help, version and refusals from the rows go back untouched; otherwise --help without a folder
  // would turn into a "no output folder" refusal.
  if (reading.action != platform::command_line_action::run)
    return reading;
  reading.refusal = whole_command_line_refusal(reading, options);
  // An empty refusal means exactly one operand that is a usable path, so operands[0] can be read
  // below.
  if (!reading.refusal.empty())
    reading.action = platform::command_line_action::refuse;
  else
    options.output_directory = reading.operands[0];
  return reading;
}

// The option list at the end comes from the rows and follows them by itself. The synopsis at the
// top is written by hand and has to be changed along with them.
std::string capture_usage() {
  return "Usage: brevantic-capture [--frames N] [--refresh HZ] [--depths LIST]\n"
         "                         [--16bit-layout 565|555] [--depth 24|16|555]\n"
         "                         [--key FLIP:space|escape]... [--click FLIP]...\n"
         "                         [--video FILE [--scale N | --size WxH] [--no-frames]]\n"
         "                         [--threads N] OUTDIR\n"
         "       brevantic-capture --help | --version\n"
         "\n"
         "Runs the intro on a virtual display and records it, the same bytes on every run:\n"
         "OUTDIR/frames/NNNNNN.png (each flip, 320x240 RGB), OUTDIR/music.wav (" +
         std::to_string(platform::intro_sound_rate) +
         " Hz, 16-bit\n"
         "stereo, in step with the frames) and OUTDIR/kavrin.log. The music is kavrin.dat\n"
         "from the current folder, else the installed one, as the intro finds it.\n"
         "\n" +
         platform::options_help(platform::options_of(capture_option_rows()), 20);
}

} // namespace capture
