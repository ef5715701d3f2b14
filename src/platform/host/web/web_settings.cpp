#include "host/web/web_settings.h"
#include "host/complaints.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {
namespace {

// Flips are counted from 1; a list of up to nine digits each.
constexpr number_range flip_range{0, 999999999};

bool parse_flip_list(const std::string &text, std::vector<int> &flips) {
  std::vector<int> result;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    int flip = 0;
    if (!flip_range.parse(
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
            flip))
      return false;
    result.push_back(flip);
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  flips = std::move(result);
  return true;
}

std::vector<setting_row<web_host_settings>> make_rows() {
  std::vector<setting_row<web_host_settings>> rows = display_setting_rows<web_host_settings>();
  rows.push_back(scaling_setting_row<web_host_settings>());
  rows.push_back(
      {.variable = "BREVANTIC_VIRTUAL_CLOCK",
       .expected = "0 or 1",
       .said = [](const web_host_settings &settings) { return flag_said(settings.virtual_clock); },
       .parse =
           [](const std::string &text, web_host_settings &settings) {
             return parse_flag(text, settings.virtual_clock);
           }});
  rows.push_back({.variable = "BREVANTIC_HOLD_AT",
                  .expected = "a list of flips, such as 120,480",
                  .said =
                      [](const web_host_settings &settings) {
                        return settings.hold_at_flips.empty()
                                   ? std::string("nowhere")
                                   : number_list_said(settings.hold_at_flips);
                      },
                  .parse =
                      [](const std::string &text, web_host_settings &settings) {
                        return parse_flip_list(text, settings.hold_at_flips);
                      }});
  return rows;
}

} // namespace

web_host_settings read_web_host_settings(const environment_lookup &lookup,
                                         std::string &complaints) {
  static const std::vector<setting_row<web_host_settings>> rows = make_rows();
  web_host_settings settings;
  read_variables(rows, lookup, settings, complaints);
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
