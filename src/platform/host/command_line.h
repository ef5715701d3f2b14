// What the programs' settings and command lines share. A setting is one row with everything
// about it: its option and variable, its value's name, its help, how its value is said, what a
// valid value is and how one is taken. Its default is the settings record's own, written once
// in the record's initializer: the row says it as it says any value. From a program's rows come
// getopt_long's table, --help, the reading of the variables and the refusals, through the one
// reading here.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Looks a variable up by name; null when it is not set.
using environment_lookup = std::function<const char *(const char *name)>;

// An option that sets its setting to a fixed value, as --window sets BREVANTIC_WINDOWED to 1.
struct fixed_option {
  const char *name;
  const char *value;
  const char *help;
};

// One setting of a program whose settings are a `Settings` record.
template <typename Settings> struct setting_row {
  const char *option = nullptr;     // --OPTION VALUE; null: only its fixed options set it
  char short_name = 0;              // also -c
  const char *variable = nullptr;   // BREVANTIC_...; null: the command line alone sets it
  const char *value_name = nullptr; // the value's name in --help, such as "HZ"
  std::string help;                 // what --help says; the variable and default are added
  std::string expected;             // what a valid value is: "... is not <expected>"
  // The setting's value in a record as --help and complaints say it; what it says of a record
  // as it starts is the default. Null: no default is said.
  std::string (*said)(const Settings &settings) = nullptr;
  bool (*parse)(const std::string &text, Settings &settings) = nullptr;
  std::vector<fixed_option> fixed; // options that give the setting a value of their own
  const char *needs = nullptr;     // the option without which this one is refused
  bool repeats = false;            // each time it is given counts, not the last only
};

// One option as getopt_long, --help and the manual spell it.
struct option_entry {
  std::string name;                  // without the leading "--"
  char short_name = 0;               // 0: none
  const char *value_name = nullptr;  // null: the option takes no value
  std::string help;                  // complete
  int row = -1;                      // the setting it sets; -1: --help or --version
  const char *fixed_value = nullptr; // the value an option without one gives its setting
};
using option_list = std::vector<option_entry>;

// What a command line asks a program to do.
enum class command_line_action {
  run,          // start
  show_help,    // print the usage on stdout and end with status 0
  show_version, // print the name and version on stdout and end with status 0
  refuse,       // print `refusal` and the usage on stderr and end with status 2
};

struct given_option {
  int row;
  std::string option; // as its table names it
  std::string value;
};

struct command_line_reading {
  command_line_action action = command_line_action::run;
  std::vector<given_option> given; // in the order given
  std::vector<std::string> operands;
  std::string refusal; // one line without the program's name or a line feed
};

// The options of a table of settings, in its order, then --help (-h) and --version.
template <typename Settings> option_list options_of(const std::vector<setting_row<Settings>> &rows);

// Reads `arguments` (the program's name first, as main receives them) against `options`. --help
// and --version answer at once, before anything after them is read. Arguments that are no
// option are operands where `operands_allowed`, else refused.
command_line_reading read_options(const option_list &options,
                                  const std::vector<std::string> &arguments, bool operands_allowed);

// Reads a program's settings: its options, then the variables of the settings no option gave,
// then the options over them. A bad option value refuses the command line before any variable
// is read; a bad variable keeps the default and adds one line, ending in a line feed, to
// `complaints`.
template <typename Settings>
command_line_reading read_settings(const std::vector<setting_row<Settings>> &rows,
                                   const std::vector<std::string> &arguments, bool operands_allowed,
                                   const environment_lookup &lookup, Settings &settings,
                                   std::string &complaints);

// The variables of `rows` alone, as a host with no command line reads them.
template <typename Settings>
void read_variables(const std::vector<setting_row<Settings>> &rows,
                    const environment_lookup &lookup, Settings &settings, std::string &complaints);

// The option as --help and the manual write it: "-h, --help", "--refresh HZ".
std::string option_spelled(const option_entry &entry);

// The options' lines of --help: each option two spaces in, its help from `column` on (or two
// spaces after it where it reaches that far), wrapped within 80 columns.
std::string options_help(const option_list &options, std::size_t column);

// A whole decimal number from `low` to `high` (high >= 0): digits alone, nothing around them, any
// leading zeros; false for anything else, however long.
bool parse_whole_number(const std::string &text, int low, int high, int &value);
// "0" or "1".
bool parse_flag(const std::string &text, bool &value);
inline std::string flag_said(bool value) { return value ? "1" : "0"; }
// Whole numbers separated by commas, as a list setting takes them: "24,16".
std::string number_list_said(const std::vector<int> &numbers);

// A range of whole numbers, written once where it is checked and where it is said.
struct number_range {
  int low, high;
  // "1 to 1000"
  std::string said() const;
  bool parse(const std::string &text, int &value) const {
    return parse_whole_number(text, low, high, value);
  }
};

// Text from the user as it can stand in a one-line message: control characters escaped, and
// cut short (at a character's start) when it is long, with its length said; inside `quote`
// when one is given.
std::string text_for_message(const std::string &text, const char *quote = "");

// `value` for the option `name`, which takes `expected`.
std::string option_value_refused(const std::string &name, const std::string &value,
                                 const std::string &expected);
// `option` given without `needed`, which takes `value_name`.
std::string option_needs(const std::string &option, const char *needed, const char *value_name);
// The line said of a variable whose value is not valid, naming the default used instead (empty:
// none).
std::string setting_complaint(const char *variable, const std::string &value,
                              const std::string &expected, const std::string &fallback);

// What --help says after a setting's own help: its variable and its default (empty: none).
std::string help_with_variable(const std::string &help, const char *variable,
                               const std::string &fallback);
// The same for an option that gives the setting a value of its own.
std::string fixed_help(const fixed_option &fixed, const char *variable,
                       const std::string &fallback);

// A row's default as it is said: its value in a record as the record starts; empty when the row
// says none.
template <typename Settings> std::string default_said(const setting_row<Settings> &row) {
  return row.said ? row.said(Settings{}) : std::string();
}

// A program's table is wrong (a name no row has): said, and the program ends. Tests reach every
// table, so such a table cannot pass them.
[[noreturn]] void bad_settings_table(const std::string &what);

template <typename Settings>
option_list options_of(const std::vector<setting_row<Settings>> &rows) {
  option_list options;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const setting_row<Settings> &row = rows[i];
    const std::string fallback = default_said(row);
    if (row.option)
      options.push_back({row.option, row.short_name, row.value_name,
                         help_with_variable(row.help, row.variable, fallback), int(i), nullptr});
    for (const fixed_option &fixed : row.fixed)
      options.push_back(
          {fixed.name, 0, nullptr, fixed_help(fixed, row.variable, fallback), int(i), fixed.value});
    if (row.needs) {
      bool found = false;
      for (const setting_row<Settings> &other : rows)
        found = found || (other.option && std::string(other.option) == row.needs);
      if (!found)
        bad_settings_table(std::string("--") + (row.option ? row.option : "?") + " needs --" +
                           row.needs + ", which no row has");
    }
  }
  options.push_back({"help", 'h', nullptr, "show this help and exit", -1, nullptr});
  options.push_back({"version", 0, nullptr, "show the version and exit", -1, nullptr});
  return options;
}

template <typename Settings>
void read_variables(const std::vector<setting_row<Settings>> &rows,
                    const environment_lookup &lookup, Settings &settings, std::string &complaints) {
  for (const setting_row<Settings> &row : rows) {
    if (!row.variable)
      continue;
    const char *value = lookup(row.variable);
    if (value && !row.parse(value, settings))
      complaints += setting_complaint(row.variable, value, row.expected, default_said(row));
  }
}

template <typename Settings>
command_line_reading read_settings(const std::vector<setting_row<Settings>> &rows,
                                   const std::vector<std::string> &arguments, bool operands_allowed,
                                   const environment_lookup &lookup, Settings &settings,
                                   std::string &complaints) {
  command_line_reading reading = read_options(options_of(rows), arguments, operands_allowed);
  if (reading.action != command_line_action::run)
    return reading;
  auto given = [&](const char *option) {
    for (const given_option &option_given : reading.given)
      if (rows[std::size_t(option_given.row)].option &&
          std::string(rows[std::size_t(option_given.row)].option) == option)
        return true;
    return false;
  };
  // Each value is checked before any variable is read: a bad one refuses the run.
  Settings scratch = settings;
  for (const given_option &option : reading.given) {
    const setting_row<Settings> &row = rows[std::size_t(option.row)];
    if (!row.parse(option.value, scratch)) {
      reading.action = command_line_action::refuse;
      reading.refusal = option_value_refused(option.option, option.value, row.expected);
      return reading;
    }
  }
  for (const given_option &option : reading.given)
    for (const setting_row<Settings> &needed : rows)
      if (const char *needs = rows[std::size_t(option.row)].needs;
          needs && needed.option && needs == std::string(needed.option) && !given(needs)) {
        reading.action = command_line_action::refuse;
        reading.refusal = option_needs(option.option, needed.option, needed.value_name);
        return reading;
      }
  // The variables of the settings that no option gave, then the options over them; of a setting
  // given more than once the last wins, unless each counts.
  std::vector<setting_row<Settings>> unset;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    bool was_given = false;
    for (const given_option &option : reading.given)
      was_given = was_given || option.row == int(i);
    if (!was_given)
      unset.push_back(rows[i]);
  }
  read_variables(unset, lookup, settings, complaints);
  for (std::size_t i = 0; i < reading.given.size(); ++i) {
    const given_option &option = reading.given[i];
    bool later = false;
    for (std::size_t j = i + 1; j < reading.given.size(); ++j)
      later = later || reading.given[j].row == option.row;
    if (!later || rows[std::size_t(option.row)].repeats)
      rows[std::size_t(option.row)].parse(option.value, settings);
  }
  return reading;
}

} // namespace platform
