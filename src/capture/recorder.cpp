#include "capture/recorder.h"
#include "host/key_messages.h"
#include "host/pixel_conversion.h"
#include "host/vertical_blanks.h"

#include <algorithm>

namespace capture {
namespace {

// The sound's frame at a moment of the clock, counted as the virtual host mixes in step with it.
std::int64_t sound_frame_at(std::uint64_t microseconds) {
  return platform::sound_frames_in(microseconds, platform::intro_sound_rate);
}

void stop_recording(recording &recorded) { recorded.sound_end = recorded_sound_frames(recorded); }

void record_flip(recording &recorded, outputs &out, const platform::pixel_buffer &front,
                 std::uint64_t microseconds) {
  if (recording_stopped(recorded))
    return;
  // The flip shows at the vertical blank it waited for.
  const platform::blank_timeline blanks = platform::period_timeline(recorded.blank_microseconds);
  const std::uint64_t blank =
      std::uint64_t(blanks.time_of(blanks.blank_at(std::int64_t(microseconds))));
  // The video has a picture for every blank: the last flip's again where the intro did not flip.
  if (recorded.flips > 0)
    for (std::uint64_t b = recorded.last_blank + recorded.blank_microseconds; b < blank;
         b += recorded.blank_microseconds)
      if (!write_picture(out, recorded.rgb, 0)) {
        stop_recording(recorded);
        return;
      }
  if (recorded.flips == 0)
    recorded.first_blank = blank;
  recorded.last_blank = blank;
  ++recorded.flips;
  recorded.rgb.resize(std::size_t(front.width) * std::size_t(front.height) * 3);
  platform::convert_to_rgb_bytes(front, recorded.rgb.data());
  if (!write_picture(out, recorded.rgb, recorded.flips) || recorded.flips == recorded.frames_wanted)
    stop_recording(recorded);
  show_progress(recorded.line, recorded.flips, recorded_show_seconds(recorded), false);
}

// The sound from the first flip on; what the host mixed before it was heard before anything
// showed.
void record_sound(recording &recorded, outputs &out, const std::int16_t *stereo, int frames) {
  if (recorded.flips == 0)
    return;
  std::int64_t take = frames;
  if (recording_stopped(recorded))
    take = std::min<std::int64_t>(take, recorded.sound_end - out.wav.frames);
  if (take > 0)
    write_sound(out, stereo, take);
}

// A key pressed once, as the window system posts it.
platform::input_message key_press(const char *name) {
  return platform::keyboard_message(*platform::windows_key(name), false, false, false, false);
}

} // namespace

double recorded_show_seconds(const recording &recorded) {
  return recorded.flips == 0
             ? 0.0
             : double(recorded.last_blank + recorded.blank_microseconds - recorded.first_blank) /
                   1e6;
}

std::int64_t recorded_sound_frames(const recording &recorded) {
  return recorded.flips == 0 ? 0
                             : sound_frame_at(recorded.last_blank + recorded.blank_microseconds) -
                                   sound_frame_at(recorded.first_blank);
}

platform::virtual_host_settings recording_host_settings(const capture_options &options,
                                                        recording &recorded, outputs &out) {
  platform::virtual_host_settings settings;
  recorded.blank_microseconds = platform::microseconds_per_blank(options.refresh_hz);
  recorded.frames_wanted = options.frames;
  settings.offered_depths = options.offered_depths;
  settings.layout16 = options.layout16;
  settings.microseconds_per_vblank = recorded.blank_microseconds;
  settings.sound_device = true;
  settings.mixing = platform::sound_mixing::in_step;
  for (const scripted_event &event : options.events) {
    // A click lands in the middle of the window that covers the desktop.
    const platform::input_message message =
        event.what == scripted_event::click
            ? platform::mouse_button_message(platform::mouse_button::left, true, MK_LBUTTON,
                                             settings.desktop_width / 2,
                                             settings.desktop_height / 2)
            : key_press(event.what == scripted_event::space ? "Space" : "Escape");
    settings.input.push_back({platform::scripted_input::at_flip, event.flip, message.message,
                              message.wParam, message.lParam});
  }
  // The capture ends the run as a user would once it has its frames: with Escape, which the
  // show takes at the end of its step.
  const platform::input_message escape = key_press("Escape");
  settings.input.push_back({platform::scripted_input::at_flip, options.frames, escape.message,
                            escape.wParam, escape.lParam});
  // Should the run go on regardless, a lost display ends it.
  settings.display_lost_at_flip = options.frames + 10000;
  settings.on_present = [&recorded, &out](const platform::pixel_buffer &front,
                                          std::uint64_t microseconds) {
    record_flip(recorded, out, front, microseconds);
  };
  settings.on_mix = [&recorded, &out](const std::int16_t *stereo, int frames) {
    record_sound(recorded, out, stereo, frames);
  };
  settings.on_message_box = [&recorded](const char *caption, const char *text) {
    recorded.message_boxes.push_back("the intro showed \"" + std::string(caption) + "\": " + text);
  };
  return settings;
}

} // namespace capture
