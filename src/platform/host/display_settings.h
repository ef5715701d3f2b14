// The emulated display's settings, read by every host with a screen: BREVANTIC_REFRESH,
// BREVANTIC_DEPTHS and BREVANTIC_16BIT_LAYOUT. The intro itself has no settings.
#pragma once

#include "host/host.h"

#include <functional>
#include <string>

namespace platform {

// The display's offer comes from BREVANTIC_DEPTHS=24,16 and BREVANTIC_16BIT_LAYOUT=565|555.
struct display_settings : display_offer {
  int refresh_hz = 60; // BREVANTIC_REFRESH=<Hz>
};

// Looks a variable up by name; null when it is not set.
using environment_lookup = std::function<const char *(const char *name)>;

// Reads the variable `name` into `field` through `parse` (text, field) -> bool. A value that is
// set but invalid keeps the default and adds one line, ending in a line feed, to `complaints`.
template <typename Parse, typename Field>
void read_setting(const environment_lookup &lookup, std::string &complaints, const char *name,
                  Parse parse, Field &field, const char *expected, const char *fallback) {
  const char *value = lookup(name);
  if (value && !parse(std::string(value), field))
    complaints += std::string("brevantic-intro: ") + name + "=\"" + value + "\" is not " +
                  expected + "; using " + fallback + "\n";
}

display_settings read_display_settings(const environment_lookup &lookup, std::string &complaints);

} // namespace platform
