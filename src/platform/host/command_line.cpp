#include "host/command_line.h"
#include "host/complaints.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// A value longer than this is shown cut short in a message, so that it stays one line.
constexpr std::size_t longest_text_shown = 48;
// --help's lines end before this column.
constexpr std::size_t help_width = 80;

// getopt_long's code of the first option; the others follow in the table's order.
constexpr int first_option_code = 1000;
// getopt_long's code for an argument that is no option, with "-" leading the short options.
constexpr int operand_code = 1;

std::vector<option> getopt_table(const option_list &options) {
  std::vector<option> table;
  for (std::size_t i = 0; i < options.size(); ++i)
    table.push_back({options[i].name.c_str(),
                     options[i].value_name ? required_argument : no_argument, nullptr,
                     first_option_code + int(i)});
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

// "-" (operands come back in their place) and ":" (a missing value is told apart), then each
// short name.
std::string getopt_short_options(const option_list &options) {
  std::string text = "-:";
  for (const option_entry &entry : options)
    if (entry.short_name) {
      text += entry.short_name;
      if (entry.value_name)
        text += ':';
    }
  return text;
}

int option_index(const option_list &options, int code) {
  for (std::size_t i = 0; i < options.size(); ++i)
    if (code == first_option_code + int(i) ||
        (options[i].short_name && code == options[i].short_name))
      return int(i);
  return -1;
}

// getopt_long's refusal (`code` ':' or '?', with its optopt) of `argument`, the word it read.
std::string getopt_refusal(int code, int optopt, const char *argument) {
  // The option as the user wrote it, without any value given with "=".
  std::string written = argument;
  written = text_for_message(written.substr(0, written.find('=')));
  if (code == ':')
    return "option " + written + " needs a value";
  if (optopt != 0 && std::string(argument).rfind("--", 0) == 0)
    return "option " + written + " takes no value";
  if (optopt != 0)
    return "unknown option " + text_for_message(std::string("-") + char(optopt));
  return "unknown option " + written;
}

// `text` from `column` on, its words wrapped before help_width.
std::string wrapped(const std::string &text, std::size_t column, std::size_t first_line_at) {
  std::string result;
  std::size_t at = first_line_at, start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos)
      end = text.size();
    std::string word = text.substr(start, end - start);
    if (at > column && at + 1 + word.size() >= help_width) {
      result += "\n" + std::string(column, ' ');
      at = column;
    } else if (at > column) {
      result += ' ';
      ++at;
    }
    result += word;
    at += word.size();
    start = end + 1;
  }
  return result;
}

} // namespace

std::string number_range::said() const {
  return std::to_string(low) + " to " + std::to_string(high);
}

std::string option_spelled(const option_entry &entry) {
  std::string text;
  if (entry.short_name)
    text = std::string("-") + entry.short_name + ", ";
  text += "--" + entry.name;
  if (entry.value_name)
    text += std::string(" ") + entry.value_name;
  return text;
}

std::string options_help(const option_list &options, std::size_t column) {
  std::string text;
  for (const option_entry &entry : options) {
    std::string line = "  " + option_spelled(entry);
    line += line.size() + 2 <= column ? std::string(column - line.size(), ' ') : "  ";
    text += line + wrapped(entry.help, column, line.size()) + "\n";
  }
  return text;
}

std::string number_list_said(const std::vector<int> &numbers) {
  std::string said;
  for (int number : numbers)
    said += (said.empty() ? "" : ",") + std::to_string(number);
  return said;
}

std::string help_with_variable(const std::string &help, const char *variable,
                               const std::string &fallback) {
  if (variable && !fallback.empty())
    return help + " (" + variable + ", default " + fallback + ")";
  if (variable)
    return help + " (" + variable + ")";
  if (!fallback.empty())
    return help + " (default " + fallback + ")";
  return help;
}

std::string fixed_help(const fixed_option &fixed, const char *variable,
                       const std::string &fallback) {
  std::string help = fixed.help;
  if (variable)
    help += std::string(" (") + variable + "=" + fixed.value + ")";
  if (fallback == fixed.value)
    help += ", the default";
  return help;
}

[[noreturn]] void bad_settings_table(const std::string &what) {
  complain("the table of settings is wrong: " + what);
  std::abort();
}

command_line_reading read_options(const option_list &options,
                                  const std::vector<std::string> &arguments,
                                  bool operands_allowed) {
  const std::vector<option> table = getopt_table(options);
  const std::string short_options = getopt_short_options(options);
  std::vector<std::string> words = arguments.empty() ? std::vector<std::string>{""} : arguments;
  // getopt_long reorders the pointers it is given, never the texts.
  std::vector<char *> argv;
  for (std::string &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  command_line_reading reading;
  auto refuse = [&](const std::string &what) {
    reading.action = command_line_action::refuse;
    reading.refusal = what;
    return reading;
  };
  // getopt_long keeps its place in globals: 0 starts it afresh, and it reports nothing itself.
  optind = 0;
  opterr = 0;
  int code;
  while ((code = getopt_long(int(words.size()), argv.data(), short_options.c_str(), table.data(),
                             nullptr)) != -1) {
    if (code == operand_code) {
      if (!operands_allowed)
        return refuse("unexpected argument " + text_for_message(optarg, "\""));
      reading.operands.push_back(optarg);
      continue;
    }
    if (code == ':' || code == '?')
      return refuse(getopt_refusal(code, optopt, argv[std::size_t(optind - 1)]));
    const option_entry &entry = options[std::size_t(option_index(options, code))];
    if (entry.row < 0) {
      reading.action =
          entry.name == "help" ? command_line_action::show_help : command_line_action::show_version;
      return reading;
    }
    reading.given.push_back(
        {entry.row, entry.name, entry.fixed_value ? entry.fixed_value : std::string(optarg)});
  }
  for (int i = optind; i < int(words.size()); ++i) { // what follows "--", whatever its names
    if (!operands_allowed)
      return refuse("unexpected argument " + text_for_message(words[std::size_t(i)], "\""));
    reading.operands.push_back(words[std::size_t(i)]);
  }
  return reading;
}

bool parse_whole_number(const std::string &text, int low, int high, int &value) {
  if (text.empty())
    return false;
  long long result = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    result = result * 10 + (c - '0');
    if (result > high)
      return false;
  }
  if (result < low)
    return false;
  value = int(result);
  return true;
}

bool parse_flag(const std::string &text, bool &value) {
  if (text != "0" && text != "1")
    return false;
  value = text == "1";
  return true;
}

std::string text_for_message(const std::string &text, const char *quote) {
  std::size_t end = text.size();
  if (end > longest_text_shown) {
    end = longest_text_shown;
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

std::string option_value_refused(const std::string &name, const std::string &value,
                                 const std::string &expected) {
  return "--" + name + " " + text_for_message(value, "\"") + " is not " + expected;
}

std::string option_needs(const std::string &option, const char *needed, const char *value_name) {
  return "--" + option + " is for the " + needed + ": it needs --" + needed +
         (value_name ? std::string(" ") + value_name : std::string());
}

std::string setting_complaint(const char *variable, const std::string &value,
                              const std::string &expected, const std::string &fallback) {
  return complaint(std::string(variable) + "=" + text_for_message(value, "\"") + " is not " +
                   expected + "; using " + (fallback.empty() ? "none" : fallback));
}

} // namespace platform
