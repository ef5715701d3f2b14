// What the programs' command lines share: one table of options per program, from which both
// getopt_long's table and the options' part of --help come; one reading of whole numbers; one way
// of showing what the user wrote and of saying what was refused.
#pragma once

#include <getopt.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// One option, as a program's table lists it.
struct option_entry {
  const char *name;       // without the leading "--"
  char short_name;        // 0: none; else also -c, whose code getopt_long gives is c itself
  const char *value_name; // the value's name in --help, such as "HZ"; null: the option takes none
  const char *help;       // what --help says of it; '\n' starts another line
};

// A program's options in their table's order.
using option_list = std::vector<const option_entry *>;

// The `option` member of every row of a program's table.
template <typename Row, std::size_t count> option_list options_of(const Row (&rows)[count]) {
  option_list options;
  for (const Row &row : rows)
    options.push_back(&row.option);
  return options;
}

// getopt_long's table: option i's code is first_code + i; the terminating entry included.
std::vector<option> getopt_table(const option_list &options, int first_code);
// getopt_long's short options: ":" (a missing value is told apart), then each short name.
std::string getopt_short_options(const option_list &options);
// The option whose code `code` is (see getopt_table), or -1.
int option_index(const option_list &options, int code, int first_code);

// The option as --help and the manual write it: "-h, --help", "--refresh HZ".
std::string option_spelled(const option_entry &entry);

// The options' lines of --help: each option, with its short name and value's name, two spaces
// in; its help from `column` on, or two spaces after it where it reaches that far; the help's
// further lines at `column`.
std::string options_help(const option_list &options, std::size_t column);

// A whole decimal number from `low` to `high` (high >= 0): digits alone, nothing around them, any
// leading zeros; false for anything else, however long.
bool parse_whole_number(const std::string &text, int low, int high, int &value);

// Text from the user as it can stand in a one-line message: control characters escaped, and
// cut short (at a character's start) when it is long, with its length said; inside `quote`
// when one is given.
std::string text_for_message(const std::string &text, const char *quote = "");

// What a program says when it refuses its command line, in one line without its name:
// getopt_long's refusal (`code` ':' or '?', with its optopt) of `argument`, the word it read;
std::string getopt_refusal(int code, int optopt, const char *argument);
// `value` for the option `name`, which takes `expected`.
std::string option_value_refused(const char *name, const std::string &value, const char *expected);

} // namespace platform
