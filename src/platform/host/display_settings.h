// The emulated display's settings, read by every host with a screen: its refresh, the depths it
// offers and its 16-bit layout. The intro itself has no settings.
#pragma once

#include "host/command_line.h"
#include "host/host.h"
#include "host/picture_place.h"

#include <string>
#include <vector>

namespace platform {

struct display_settings : display_offer {
  int refresh_hz = default_refresh_hz;
};

// The display's settings, and how its picture meets a larger screen: for the hosts that show it on
// one (the SDL host and the page).
struct screen_settings : display_settings {
  scaling_mode scaling = scaling_mode::whole;
};

// The refreshes the emulated display can have, in Hz.
inline constexpr number_range refresh_range{1, 1000};

bool parse_refresh(const std::string &text, int &refresh_hz);
// A comma-separated list of 24 and 16, each at most once, spaces around each allowed.
bool parse_depths(const std::string &text, std::vector<int> &depths);
bool parse_layout16(const std::string &text, pixel_layout &layout);
// The layout as the option takes it: "565" or "555".
std::string layout16_said(pixel_layout layout);

// The display's rows, for any program's settings that include the display's.
template <typename Settings> std::vector<setting_row<Settings>> display_setting_rows() {
  return {
      {.option = "refresh",
       .variable = "BREVANTIC_REFRESH",
       .value_name = "HZ",
       .help = "the emulated display's refresh, " + refresh_range.said() +
               "; the show's speed follows it",
       .expected = "a refresh rate in Hz from " + refresh_range.said(),
       .said = [](const Settings &settings) { return std::to_string(settings.refresh_hz); },
       .parse = [](const std::string &text,
                   Settings &settings) { return parse_refresh(text, settings.refresh_hz); }},
      {.option = "depths",
       .variable = "BREVANTIC_DEPTHS",
       .value_name = "LIST",
       .help = "the depths the display offers at 320x240: 24, 16 or both",
       .expected = "a list of the depths 24 and 16, such as 24,16",
       .said = [](const Settings &settings) { return number_list_said(settings.offered_depths); },
       .parse = [](const std::string &text,
                   Settings &settings) { return parse_depths(text, settings.offered_depths); }},
      {.option = "16bit-layout",
       .variable = "BREVANTIC_16BIT_LAYOUT",
       .value_name = "565|555",
       .help = "the 16-bit pixel layout",
       .expected = "565 or 555",
       .said = [](const Settings &settings) { return layout16_said(settings.layout16); },
       .parse = [](const std::string &text,
                   Settings &settings) { return parse_layout16(text, settings.layout16); }},
  };
}

// whole or sharp.
bool parse_scaling(const std::string &text, scaling_mode &scaling);
std::string scaling_said(scaling_mode scaling);

// How the display's picture meets a larger screen, for the hosts that show it on one.
template <typename Settings> setting_row<Settings> scaling_setting_row() {
  return {.option = "scaling",
          .variable = "BREVANTIC_SCALING",
          .value_name = "whole|sharp",
          .help = "how the picture fills the screen: whole, the largest whole multiple, every "
                  "pixel a square of one size; sharp, the largest 4:3 picture, each pixel a whole "
                  "block filtered down, at most one blended pixel between two",
          .expected = "whole or sharp",
          .said = [](const Settings &settings) { return scaling_said(settings.scaling); },
          .parse = [](const std::string &text,
                      Settings &settings) { return parse_scaling(text, settings.scaling); }};
}

// Which of the desktop's displays (monitors) the picture goes full screen on, counted from 0 as
// SDL counts them; how many there are is known only once the video runs.
inline constexpr number_range desktop_display_range{0, 99};

bool parse_desktop_display(const std::string &text, int &index);

template <typename Settings> setting_row<Settings> desktop_display_setting_row() {
  return {.option = "display",
          .variable = "BREVANTIC_DISPLAY",
          .value_name = "N",
          .help = "the display (monitor) to go full screen on, counted from 0; Alt+Enter back "
                  "to full screen uses the one the window is on",
          .expected = "a display's number from " + desktop_display_range.said(),
          .said = [](const Settings &settings) { return std::to_string(settings.desktop_display); },
          .parse =
              [](const std::string &text, Settings &settings) {
                return parse_desktop_display(text, settings.desktop_display);
              }};
}

} // namespace platform
