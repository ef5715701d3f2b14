// What the stand-in needs from the machine it runs on: a screen, a clock, input, a message box,
// debug output and sound. The SDL host gives real ones; the test host gives virtual ones.
#pragma once

#include "core/pixel_buffer.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace platform {

// Called on the audio thread (or, on the test host, wherever the host mixes) to fill `frames`
// frames of interleaved 16-bit stereo.
typedef void (*audio_mix_callback)(void *user, std::int16_t *stereo, int frames);

class host {
public:
  virtual ~host() = default;

  // The desktop's size, as GetSystemMetrics reports it before any mode change.
  virtual int desktop_width() = 0;
  virtual int desktop_height() = 0;

  // The emulated display: whether it offers width×height at bpp, and the layout it uses then.
  virtual bool display_offers(int width, int height, int bpp) = 0;
  virtual pixel_layout layout_for_depth(int bpp) = 0;
  // Exclusive use of the display in that mode; giving it back restores the desktop.
  virtual void take_display(int width, int height, int bpp) = 0;
  virtual void give_display_back() = 0;
  // True once the exclusive display has been lost (focus went elsewhere while full screen).
  virtual bool display_lost() = 0;
  // Sleeps until the emulated display's next vertical blank.
  virtual void wait_vertical_blank() = 0;
  // Shows a flipped front buffer, then collects window events and posts them as messages
  // (see user32/input.h).
  virtual void present(const pixel_buffer &front) = 0;

  // The window the intro created: shown, sized, destroyed.
  virtual void window_created(HWND window, int width, int height) = 0;
  virtual void window_destroyed(HWND window) = 0;
  // PeekMessageA is about to look at the queue: the show's pump, once per step.
  virtual void before_peek_message() = 0;
  // GetMessageA found nothing to take: waits until the window system has input and posts it
  // (user32/input.h). False when no input can come any more; GetMessageA then fails instead of
  // waiting for ever.
  virtual bool wait_for_input() { return false; }

  // timeGetTime.
  virtual std::uint32_t milliseconds() = 0;

  // Shows a box and returns once the user has answered it; false when no box could be shown.
  virtual bool show_message_box(const char *caption, const char *text) = 0;
  virtual void cursor_visibility_changed(bool visible) = 0;
  // OutputDebugStringA's text, already converted to UTF-8.
  virtual void debug_output(const char *utf8_text) = 0;

  // Sound output: 16-bit stereo at `rate`, exactly, or false.
  virtual bool open_audio(int rate, audio_mix_callback mix, void *user) = 0;
  // While locked, the mix callback does not run.
  virtual void lock_audio() = 0;
  virtual void unlock_audio() = 0;
  virtual void close_audio() = 0;
};

// What an emulated display offers: 320×240 only, at the given depths.
bool emulated_display_offers(const std::vector<int> &depths, int width, int height, int bpp);

host &current_host();
void set_current_host(host *h);

} // namespace platform
