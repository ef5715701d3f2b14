#include "host/display_settings.h"
#include "host/complaints.h"

#include <cstdio>

namespace platform {
namespace {

constexpr int lowest_refresh_hz = 1;
constexpr int highest_refresh_hz = 1000;

std::string trimmed(const std::string &text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool parse_refresh(const std::string &text, display_settings &settings) {
  int value = 0;
  if (!parse_whole_number(text, lowest_refresh_hz, highest_refresh_hz, value))
    return false;
  settings.refresh_hz = value;
  return true;
}

// A comma-separated list of 24 and 16, each at most once.
bool parse_depths(const std::string &text, display_settings &settings) {
  std::vector<int> result;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::string item =
        trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    int depth = 0;
    if (!parse_whole_number(item, 0, 99, depth) || (depth != 24 && depth != 16))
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

bool parse_layout16(const std::string &text, display_settings &settings) {
  if (text == "565")
    settings.layout16 = pixel_layout::rgb565;
  else if (text == "555")
    settings.layout16 = pixel_layout::rgb555;
  else
    return false;
  return true;
}

} // namespace

const setting_row<display_settings> display_setting_rows[3] = {
    {"BREVANTIC_REFRESH", "a refresh rate in Hz from 1 to 1000", "60", parse_refresh},
    {"BREVANTIC_DEPTHS", "a list of the depths 24 and 16, such as 24,16", "24,16", parse_depths},
    {"BREVANTIC_16BIT_LAYOUT", "565 or 555", "565", parse_layout16},
};

std::string setting_complaint(const char *variable, const std::string &value, const char *expected,
                              const char *fallback) {
  return complaint(std::string(variable) + "=" + text_for_message(value, "\"") + " is not " +
                   expected + "; using " + fallback);
}

display_settings read_display_settings(const environment_lookup &lookup, std::string &complaints) {
  display_settings settings;
  read_setting_rows(display_setting_rows, lookup, complaints, settings);
  return settings;
}

} // namespace platform
