#include "host/display_settings.h"

namespace platform {
namespace {

std::string trimmed(const std::string &text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

} // namespace

bool parse_refresh(const std::string &text, int &refresh_hz) {
  return refresh_range.parse(text, refresh_hz);
}

bool parse_depths(const std::string &text, std::vector<int> &depths) {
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

std::string layout16_said(pixel_layout layout) {
  return layout == pixel_layout::rgb555 ? "555" : "565";
}

std::string scaling_said(scaling_mode scaling) {
  return scaling == scaling_mode::sharp ? "sharp" : "whole";
}

bool parse_scaling(const std::string &text, scaling_mode &scaling) {
  if (text != "whole" && text != "sharp")
    return false;
  scaling = text == "sharp" ? scaling_mode::sharp : scaling_mode::whole;
  return true;
}

bool parse_desktop_display(const std::string &text, int &index) {
  return desktop_display_range.parse(text, index);
}

} // namespace platform
