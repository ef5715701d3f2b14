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

// The options: each sets the variable of the same meaning, to the value the user gives or, for a
// flag, to its fixed value; --state-folder, --help and --version stand alone.
struct option_row {
  option_entry option;
  const char *variable;    // null: an option of its own
  const char *fixed_value; // a flag's value for its variable
};

const option_row option_rows[] = {
    {{"window", 0, nullptr, "start in a window (BREVANTIC_WINDOWED=1)"}, "BREVANTIC_WINDOWED", "1"},
    {{"fullscreen", 0, nullptr, "start full screen (BREVANTIC_WINDOWED=0), the default"},
     "BREVANTIC_WINDOWED",
     "0"},
    {{"refresh", 0, "HZ",
      "the emulated display's refresh, 1 to 1000; the show's\n"
      "speed follows it (BREVANTIC_REFRESH, default 60)"},
     "BREVANTIC_REFRESH",
     nullptr},
    {{"depths", 0, "LIST",
      "the depths the display offers at 320x240: 24, 16 or\n"
      "both (BREVANTIC_DEPTHS, default 24,16)"},
     "BREVANTIC_DEPTHS",
     nullptr},
    {{"16bit-layout", 0, "565|555",
      "the 16-bit pixel layout (BREVANTIC_16BIT_LAYOUT,\n"
      "default 565)"},
     "BREVANTIC_16BIT_LAYOUT",
     nullptr},
    {{"frame-stats", 0, "FILE",
      "append the flips' statistics to FILE at the end\n"
      "(BREVANTIC_FRAME_STATS)"},
     "BREVANTIC_FRAME_STATS",
     nullptr},
    {{"state-folder", 0, nullptr,
      "run in the state folder, as the desktop entry does, so\n"
      "that the run log goes there"},
     nullptr,
     nullptr},
    {{"help", 'h', nullptr, "show this help and exit"}, nullptr, nullptr},
    {{"version", 0, nullptr, "show the version and exit"}, nullptr, nullptr},
};
constexpr int option_count = int(sizeof option_rows / sizeof option_rows[0]);

// getopt_long's code of the first option; the others follow in the table's order.
constexpr int first_option_code = 1000;

bool is_option(int index, const char *name) {
  return std::string(option_rows[index].option.name) == name;
}

const sdl_setting_row &row_of(const char *variable) {
  for (const sdl_setting_row &row : setting_rows)
    if (std::string(row.variable) == variable)
      return row;
  return setting_rows[0];
}

} // namespace

sdl_host_settings read_sdl_host_settings(const environment_lookup &lookup,
                                         std::string &complaints) {
  sdl_host_settings settings;
  read_setting_rows(setting_rows, lookup, complaints, settings);
  return settings;
}

const option_list &sdl_host_options() {
  static const option_list options = options_of(option_rows);
  return options;
}

command_line_request read_sdl_host_command_line(const std::vector<std::string> &arguments,
                                                const environment_lookup &lookup,
                                                std::string &complaints) {
  const std::vector<option> options = getopt_table(sdl_host_options(), first_option_code);
  const std::string short_options = getopt_short_options(sdl_host_options());
  std::vector<std::string> words = arguments.empty() ? std::vector<std::string>{""} : arguments;
  std::vector<char *> argv;
  for (std::string &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  command_line_request request;
  auto refuse = [&](const std::string &what) {
    request.action = command_line_action::refuse;
    request.refusal = complaint(what);
    return request;
  };
  // The options' values by variable, the last one given winning.
  std::optional<std::string> given[option_count];
  // getopt_long keeps its place in globals: 0 starts it afresh, and it reports nothing itself.
  optind = 0;
  opterr = 0;
  int code;
  while ((code = getopt_long(int(words.size()), argv.data(), short_options.c_str(), options.data(),
                             nullptr)) != -1) {
    if (code == ':' || code == '?')
      return refuse(getopt_refusal(code, optopt, argv[optind - 1]));
    const int index = option_index(sdl_host_options(), code, first_option_code);
    const option_row &row = option_rows[index];
    if (is_option(index, "help") || is_option(index, "version")) {
      request.action = is_option(index, "help") ? command_line_action::show_help
                                                : command_line_action::show_version;
      return request;
    }
    if (is_option(index, "state-folder")) {
      request.state_folder = true;
      continue;
    }
    for (int i = 0; i < option_count; ++i)
      if (option_rows[i].variable && std::string(option_rows[i].variable) == row.variable)
        given[i].reset();
    given[index] = row.fixed_value ? row.fixed_value : optarg;
  }
  if (optind < int(words.size()))
    return refuse("unexpected argument " + text_for_message(words[std::size_t(optind)], "\""));

  // Each option's value is checked before any variable is read: a bad one refuses the run.
  sdl_host_settings scratch;
  for (int i = 0; i < option_count; ++i)
    if (given[i] && !row_of(option_rows[i].variable).parse(*given[i], scratch))
      return refuse(option_value_refused(option_rows[i].option.name, *given[i],
                                         row_of(option_rows[i].variable).expected));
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
         "\n" +
         options_help(sdl_host_options(), 24) +
         "\n"
         "An option wins over its variable. The music is kavrin.dat from the current\n"
         "folder, else the installed one. The run log, kavrin.log, is written into the\n"
         "current folder, or into $XDG_STATE_HOME/brevantic-intro (by default\n"
         "~/.local/state/brevantic-intro) when the current folder cannot be written.\n";
}

} // namespace platform
