#include "host/command_line.h"

#include <cstdio>

namespace platform {
namespace {

// A value longer than this is shown cut short in a message, so that it stays one line.
constexpr std::size_t longest_text_shown = 48;

} // namespace

std::string option_spelled(const option_entry &entry) {
  std::string text;
  if (entry.short_name)
    text = std::string("-") + entry.short_name + ", ";
  text += std::string("--") + entry.name;
  if (entry.value_name)
    text += std::string(" ") + entry.value_name;
  return text;
}

std::vector<option> getopt_table(const option_list &options, int first_code) {
  std::vector<option> table;
  for (std::size_t i = 0; i < options.size(); ++i)
    table.push_back({options[i]->name, options[i]->value_name ? required_argument : no_argument,
                     nullptr, first_code + int(i)});
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

std::string getopt_short_options(const option_list &options) {
  std::string text = ":";
  for (const option_entry *entry : options)
    if (entry->short_name) {
      text += entry->short_name;
      if (entry->value_name)
        text += ':';
    }
  return text;
}

int option_index(const option_list &options, int code, int first_code) {
  for (std::size_t i = 0; i < options.size(); ++i)
    if (code == first_code + int(i) || (options[i]->short_name && code == options[i]->short_name))
      return int(i);
  return -1;
}

std::string options_help(const option_list &options, std::size_t column) {
  std::string text;
  for (const option_entry *entry : options) {
    std::string line = "  " + option_spelled(*entry);
    line += line.size() + 2 <= column ? std::string(column - line.size(), ' ') : "  ";
    for (const char *c = entry->help; *c; ++c) {
      line += *c;
      if (*c == '\n')
        line += std::string(column, ' ');
    }
    text += line + "\n";
  }
  return text;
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

std::string option_value_refused(const char *name, const std::string &value, const char *expected) {
  return std::string("--") + name + " " + text_for_message(value, "\"") + " is not " + expected;
}

} // namespace platform
