#include "host/web/web_settings.h"
#include "host/complaints.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {

bool parse_flag(const std::string &text, bool &value) {
  if (text != "0" && text != "1")
    return false;
  value = text == "1";
  return true;
}

bool parse_flip_list(const std::string &text, std::vector<int> &flips) {
  std::vector<int> result;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.empty() || item.size() > 9 ||
        item.find_first_not_of("0123456789") != std::string::npos)
      return false;
    result.push_back(std::atoi(item.c_str()));
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  flips = std::move(result);
  return true;
}

} // namespace

web_host_settings read_web_host_settings(const environment_lookup &lookup,
                                         std::string &complaints) {
  web_host_settings settings;
  settings.display = read_display_settings(lookup, complaints);
  read_setting(lookup, complaints, "BREVANTIC_VIRTUAL_CLOCK", parse_flag, settings.virtual_clock,
               "0 or 1", "0");
  if (const char *value = lookup("BREVANTIC_HOLD_AT"))
    if (!parse_flip_list(value, settings.hold_at_flips))
      complaints += complaint(std::string("BREVANTIC_HOLD_AT=\"") + value +
                              "\" is not a list of flips, such as 120,480; holding nowhere");
  return settings;
}

int audio_frames_to_mix(int queued, int target, int block) {
  if (queued >= target || block <= 0)
    return 0;
  int missing = target - std::max(queued, 0);
  return (missing + block - 1) / block * block;
}

std::int64_t nanoseconds_since(double origin_ms, double at_ms) {
  if (at_ms <= origin_ms)
    return 0;
  return std::int64_t(std::ceil((at_ms - origin_ms) * 1e6));
}

} // namespace platform
