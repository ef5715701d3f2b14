// The emulated display's settings, read by every host with a screen: BREVANTIC_REFRESH,
// BREVANTIC_DEPTHS and BREVANTIC_16BIT_LAYOUT. The intro itself has no settings.
#pragma once

#include "host/command_line.h"
#include "host/host.h"

#include <functional>
#include <string>

namespace platform {

// The display's offer comes from BREVANTIC_DEPTHS=24,16 and BREVANTIC_16BIT_LAYOUT=565|555.
struct display_settings : display_offer {
  int refresh_hz = default_refresh_hz; // BREVANTIC_REFRESH=<Hz>
};

// Looks a variable up by name; null when it is not set.
using environment_lookup = std::function<const char *(const char *name)>;

// One setting: its variable, what a valid value is, the default in words, and how a value is
// taken into the settings record.
template <typename Settings> struct setting_row {
  const char *variable;
  const char *expected;
  const char *fallback;
  bool (*parse)(const std::string &text, Settings &settings);
};

// The display's own settings, in the order a host's table lists them.
extern const setting_row<display_settings> display_setting_rows[3];

// The line said of a variable whose value is not valid, naming the default used instead.
std::string setting_complaint(const char *variable, const std::string &value, const char *expected,
                              const char *fallback);

// Reads the variable `name` into `field` through `parse` (text, field) -> bool. A value that is
// set but invalid keeps the default and adds one line, ending in a line feed, to `complaints`.
template <typename Parse, typename Field>
void read_setting(const environment_lookup &lookup, std::string &complaints, const char *name,
                  Parse parse, Field &field, const char *expected, const char *fallback) {
  const char *value = lookup(name);
  if (value && !parse(std::string(value), field))
    complaints += setting_complaint(name, value, expected, fallback);
}

// Reads every row of `rows` into `settings` the same way.
template <typename Settings, std::size_t count>
void read_setting_rows(const setting_row<Settings> (&rows)[count], const environment_lookup &lookup,
                       std::string &complaints, Settings &settings) {
  for (const setting_row<Settings> &row : rows) {
    const char *value = lookup(row.variable);
    if (value && !row.parse(value, settings))
      complaints += setting_complaint(row.variable, value, row.expected, row.fallback);
  }
}

display_settings read_display_settings(const environment_lookup &lookup, std::string &complaints);

} // namespace platform
