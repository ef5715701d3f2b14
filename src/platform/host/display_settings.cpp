#include "host/display_settings.h"

namespace platform {
namespace {

constexpr int lowest_refresh_hz = 1;
constexpr int highest_refresh_hz = 1000;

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

bool parse_refresh(const std::string &text, int &hz) {
  int value = 0;
  if (!parse_whole_number(text, highest_refresh_hz, value) || value < lowest_refresh_hz)
    return false;
  hz = value;
  return true;
}

// A comma-separated list of 24 and 16, each at most once.
bool parse_depths(const std::string &text, std::vector<int> &depths) {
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
  depths = result;
  return true;
}

bool parse_layout16(const std::string &text, pixel_layout &layout) {
  if (text == "565")
    layout = pixel_layout::rgb565;
  else if (text == "555")
    layout = pixel_layout::rgb555;
  else
    return false;
  return true;
}

} // namespace

display_settings read_display_settings(const environment_lookup &lookup, std::string &complaints) {
  display_settings settings;
  read_setting(lookup, complaints, "BREVANTIC_REFRESH", parse_refresh, settings.refresh_hz,
               "a refresh rate in Hz from 1 to 1000", "60");
  read_setting(lookup, complaints, "BREVANTIC_DEPTHS", parse_depths, settings.offered_depths,
               "a list of the depths 24 and 16, such as 24,16", "24,16");
  read_setting(lookup, complaints, "BREVANTIC_16BIT_LAYOUT", parse_layout16, settings.layout16,
               "565 or 555", "565");
  return settings;
}

} // namespace platform
