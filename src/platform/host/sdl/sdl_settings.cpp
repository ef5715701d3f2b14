#include "sdl_settings.h"
#include "host/complaints.h"

#include <getopt.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace platform {
namespace {

bool parse_windowed(const std::string &text, sdl_host_settings &settings) {
  if (text == "1")
    settings.windowed = true;
  else if (text == "0")
    settings.windowed = false;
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

using sdl_setting_row = setting_row<sdl_host_settings>;

// A row of the display's own settings, as this host's table holds it.
template <int index>
bool parse_display_setting(const std::string &text, sdl_host_settings &settings) {
  return display_setting_rows[index].parse(text, settings);
}
template <int index> sdl_setting_row display_row() {
  const setting_row<display_settings> &row = display_setting_rows[index];
  return {row.variable, row.expected, row.fallback, parse_display_setting<index>};
}

const sdl_setting_row setting_rows[] = {
    {"BREVANTIC_WINDOWED", "0 or 1", "0", parse_windowed},
    display_row<0>(),
    display_row<1>(),
    display_row<2>(),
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

std::string shown_text(const std::string &text) { return text_for_message(text); }

// A value in quotes, so that an empty one or one with spaces shows as it is.
std::string shown_value(const std::string &value) { return text_for_message(value, "\""); }

const sdl_setting_row &row_of(const char *variable) {
  for (const sdl_setting_row &row : setting_rows)
    if (std::string(row.variable) == variable)
      return row;
  return setting_rows[0];
}

std::string refused(const std::string &what) { return complaint(what); }

// The option's name as the user wrote it, without any value given with "=".
std::string option_as_written(const char *argument) {
  std::string text = argument;
  return shown_text(text.substr(0, text.find('=')));
}

} // namespace

sdl_host_settings read_sdl_host_settings(const environment_lookup &lookup,
                                         std::string &complaints) {
  sdl_host_settings settings;
  read_setting_rows(setting_rows, lookup, complaints, settings);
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
