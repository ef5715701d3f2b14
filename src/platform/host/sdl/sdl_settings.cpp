#include "sdl_settings.h"

#include <getopt.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace platform {
namespace {

constexpr int lowest_refresh_hz = 1;
constexpr int highest_refresh_hz = 1000;
// A value longer than this is shown cut short in a complaint, so that it stays one line.
constexpr std::size_t longest_value_shown = 48;

// A whole decimal number with nothing around it, or false.
bool parse_whole_number(const std::string &text, int limit, int &value) {
  if (text.empty() || text.size() > 6)
    return false;
  int result = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    result = result * 10 + (c - '0');
  }
  if (result > limit)
    return false;
  value = result;
  return true;
}

std::string trimmed(const std::string &text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool parse_windowed(const std::string &text, sdl_host_settings &settings) {
  if (text == "1")
    settings.windowed = true;
  else if (text == "0")
    settings.windowed = false;
  else
    return false;
  return true;
}

bool parse_refresh(const std::string &text, sdl_host_settings &settings) {
  int value = 0;
  if (!parse_whole_number(text, highest_refresh_hz, value) || value < lowest_refresh_hz)
    return false;
  settings.refresh_hz = value;
  return true;
}

// A comma-separated list of 24 and 16, each at most once.
bool parse_depths(const std::string &text, sdl_host_settings &settings) {
  std::vector<int> result;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::string item =
        trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    int depth = 0;
    if (!parse_whole_number(item, 99, depth) || (depth != 24 && depth != 16))
      return false;
    for (int seen : result)
      if (seen == depth)
        return false;
    result.push_back(depth);
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  settings.offered_depths = result;
  return true;
}

bool parse_layout16(const std::string &text, sdl_host_settings &settings) {
  if (text == "565")
    settings.layout16 = pixel_layout::rgb565;
  else if (text == "555")
    settings.layout16 = pixel_layout::rgb555;
  else
    return false;
  return true;
}

// Any name the system could open: not empty, and within the longest path it takes.
bool parse_file_name(const std::string &text, sdl_host_settings &settings) {
  if (text.empty() || text.size() >= PATH_MAX)
    return false;
  settings.frame_stats_file = text;
  return true;
}

// One setting: its variable, what a valid value is, the default in words, and how a value is
// taken into the record.
struct setting_row {
  const char *variable;
  const char *expected;
  const char *fallback;
  bool (*parse)(const std::string &text, sdl_host_settings &settings);
};

const setting_row setting_rows[] = {
    {"BREVANTIC_WINDOWED", "0 or 1", "0", parse_windowed},
    {"BREVANTIC_REFRESH", "a refresh rate in Hz from 1 to 1000", "60", parse_refresh},
    {"BREVANTIC_DEPTHS", "a list of the depths 24 and 16, such as 24,16", "24,16", parse_depths},
    {"BREVANTIC_16BIT_LAYOUT", "565 or 555", "565", parse_layout16},
    {"BREVANTIC_FRAME_STATS", "a file name", "none", parse_file_name},
};

// An option: its name, the variable it sets, and the value it gives that variable when it is a
// flag (null when the option takes a value of its own).
struct option_row {
  const char *name;
  const char *variable;
  const char *fixed_value;
};

const option_row option_rows[] = {
    {"window", "BREVANTIC_WINDOWED", "1"},
    {"fullscreen", "BREVANTIC_WINDOWED", "0"},
    {"refresh", "BREVANTIC_REFRESH", nullptr},
    {"depths", "BREVANTIC_DEPTHS", nullptr},
    {"16bit-layout", "BREVANTIC_16BIT_LAYOUT", nullptr},
    {"frame-stats", "BREVANTIC_FRAME_STATS", nullptr},
};
constexpr int option_count = int(sizeof option_rows / sizeof option_rows[0]);

// getopt_long's codes: the table's options are row_code + their row, never 0 (getopt_long's
// "no option" in optopt).
enum : int { help_code = 'h', version_code = 256, state_folder_code, row_code = 1000 };

// Text from the user as it can stand in a one-line message: control characters escaped, and
// cut short (at a character's start) when it is long, with its length said.
std::string shown_text(const std::string &text, const char *quote = "") {
  std::size_t end = text.size();
  if (end > longest_value_shown) {
    end = longest_value_shown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
      --end;
  }
  std::string shown = quote;
  for (std::size_t i = 0; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    } else {
      if (*quote && (c == '"' || c == '\\'))
        shown += '\\';
      shown += char(c);
    }
  }
  shown += quote;
  if (end < text.size())
    shown += "... (" + std::to_string(text.size()) + " bytes)";
  return shown;
}

// A value in quotes, so that an empty one or one with spaces shows as it is.
std::string shown_value(const std::string &value) { return shown_text(value, "\""); }

const setting_row &row_of(const char *variable) {
  for (const setting_row &row : setting_rows)
    if (std::string(row.variable) == variable)
      return row;
  return setting_rows[0];
}

std::string refused(const std::string &what) { return "brevantic-intro: " + what + "\n"; }

// The option's name as the user wrote it, without any value given with "=".
std::string option_as_written(const char *argument) {
  std::string text = argument;
  return shown_text(text.substr(0, text.find('=')));
}

// The line said of a variable whose value is not valid, naming the default used instead.
std::string setting_complaint(const setting_row &row, const std::string &value) {
  return std::string("brevantic-intro: ") + row.variable + "=" + shown_value(value) + " is not " +
         row.expected + "; using " + row.fallback + "\n";
}

} // namespace

sdl_host_settings read_sdl_host_settings(const environment_lookup &lookup,
                                         std::string &complaints) {
  sdl_host_settings settings;
  for (const setting_row &row : setting_rows) {
    const char *value = lookup(row.variable);
    if (value && !row.parse(value, settings))
      complaints += setting_complaint(row, value);
  }
  return settings;
}

command_line_request read_sdl_host_command_line(const std::vector<std::string> &arguments,
                                                const environment_lookup &lookup,
                                                std::string &complaints) {
  std::vector<option> options;
  for (int i = 0; i < option_count; ++i)
    options.push_back({option_rows[i].name,
                       option_rows[i].fixed_value ? no_argument : required_argument, nullptr,
                       row_code + i});
  options.push_back({"state-folder", no_argument, nullptr, state_folder_code});
  options.push_back({"help", no_argument, nullptr, help_code});
  options.push_back({"version", no_argument, nullptr, version_code});
  options.push_back({nullptr, 0, nullptr, 0});

  std::vector<std::string> words = arguments.empty() ? std::vector<std::string>{""} : arguments;
  std::vector<char *> argv;
  for (std::string &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  command_line_request request;
  auto refuse = [&](const std::string &what) {
    request.action = command_line_action::refuse;
    request.refusal = refused(what);
    return request;
  };
  // The options' values by variable, the last one given winning.
  std::optional<std::string> given[option_count];
  // getopt_long keeps its place in globals: 0 starts it afresh, and it reports nothing itself.
  optind = 0;
  opterr = 0;
  int code;
  while ((code = getopt_long(int(words.size()), argv.data(), ":h", options.data(), nullptr)) !=
         -1) {
    const char *current = argv[optind - 1];
    if (code == help_code || code == version_code) {
      request.action =
          code == help_code ? command_line_action::show_help : command_line_action::show_version;
      return request;
    }
    if (code == state_folder_code) {
      request.state_folder = true;
    } else if (code == ':') {
      return refuse("option " + option_as_written(current) + " needs a value");
    } else if (code == '?') {
      if (optopt != 0 && std::string(current).rfind("--", 0) == 0)
        return refuse("option " + option_as_written(current) + " takes no value");
      if (optopt != 0)
        return refuse("unknown option " + shown_text(std::string("-") + char(optopt)));
      return refuse("unknown option " + option_as_written(current));
    } else {
      const int index = code - row_code;
      const option_row &row = option_rows[index];
      for (int i = 0; i < option_count; ++i)
        if (std::string(option_rows[i].variable) == row.variable)
          given[i].reset();
      given[index] = row.fixed_value ? row.fixed_value : optarg;
    }
  }
  if (optind < int(words.size()))
    return refuse("unexpected argument " + shown_value(words[std::size_t(optind)]));

  // Each option's value is checked before any variable is read: a bad one refuses the run.
  sdl_host_settings scratch;
  for (int i = 0; i < option_count; ++i)
    if (given[i] && !row_of(option_rows[i].variable).parse(*given[i], scratch))
      return refuse(std::string("--") + option_rows[i].name + " " + shown_value(*given[i]) +
                    " is not " + row_of(option_rows[i].variable).expected);
  // The variables of the settings that no option gave, then the options over them.
  request.settings = read_sdl_host_settings(
      [&](const char *variable) -> const char * {
        for (int i = 0; i < option_count; ++i)
          if (given[i] && std::string(option_rows[i].variable) == variable)
            return nullptr;
        return lookup(variable);
      },
      complaints);
  for (int i = 0; i < option_count; ++i)
    if (given[i])
      row_of(option_rows[i].variable).parse(*given[i], request.settings);
  return request;
}

std::string sdl_host_usage() {
  return "Usage: brevantic-intro [OPTION]...\n"
         "Plays the Brevantic Intro full screen; Escape or a left click ends it.\n"
         "\n"
         "  --window              start in a window (BREVANTIC_WINDOWED=1)\n"
         "  --fullscreen          start full screen (BREVANTIC_WINDOWED=0), the default\n"
         "  --refresh HZ          the emulated display's refresh, 1 to 1000; the show's\n"
         "                        speed follows it (BREVANTIC_REFRESH, default 60)\n"
         "  --depths LIST         the depths the display offers at 320x240: 24, 16 or\n"
         "                        both (BREVANTIC_DEPTHS, default 24,16)\n"
         "  --16bit-layout 565|555  the 16-bit pixel layout (BREVANTIC_16BIT_LAYOUT,\n"
         "                        default 565)\n"
         "  --frame-stats FILE    append the flips' statistics to FILE at the end\n"
         "                        (BREVANTIC_FRAME_STATS)\n"
         "  --state-folder        run in the state folder, as the desktop entry does, so\n"
         "                        that the run log goes there\n"
         "  -h, --help            show this help and exit\n"
         "  --version             show the version and exit\n"
         "\n"
         "An option wins over its variable. The music is kavrin.dat from the current\n"
         "folder, else the installed one. The run log, kavrin.log, is written into the\n"
         "current folder, or into $XDG_STATE_HOME/brevantic-intro (by default\n"
         "~/.local/state/brevantic-intro) when the current folder cannot be written.\n";
}

} // namespace platform
