// What the stand-in needs from the machine it runs on, one part for each area that uses it:
// the emulated display (DirectDraw), the window system (USER32), the clock (WINMM), debug output
// (KERNEL32) and sound (the XM player). A host gives all five: the SDL host real ones, the
// virtual host virtual ones; a test of one area can install a part of its own for that area alone.
#pragma once

#include "core/pixel_buffer.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace platform {

// The emulated display's one mode, and its refresh unless a setting changes it.
constexpr int display_width = 320;
constexpr int display_height = 240;
constexpr int default_refresh_hz = 60;

// The rate the intro opens its sound at, 16-bit stereo: what a recording of it (the capture's
// WAV and video, render_music) is made at.
constexpr int intro_sound_rate = 44100;

// What the emulated display offers: its one mode only, at these depths, 16 bits in this layout.
// Every host's settings start with it.
struct display_offer {
  std::vector<int> offered_depths = {24, 16};
  pixel_layout layout16 = pixel_layout::rgb565;
};

// Whether `offer` includes width×height at bpp, and the layout of a depth it offers.
bool display_offers(const display_offer &offer, int width, int height, int bpp);
pixel_layout layout_for_depth(const display_offer &offer, int bpp);

// The emulated display, as DirectDraw uses it.
class host_display {
public:
  virtual ~host_display() = default;

  virtual const display_offer &offer() const = 0;
  // Exclusive use of the display in that mode; giving it back restores the desktop.
  virtual void take_display(int width, int height, int bpp) = 0;
  virtual void give_display_back() = 0;
  // True once the exclusive display has been lost (focus went elsewhere while full screen).
  virtual bool display_lost() = 0;
  // Sleeps until the emulated display's next vertical blank.
  virtual void wait_vertical_blank() = 0;
  // Shows a flipped front buffer, then collects the window system's input (see host_windows).
  virtual void present(const pixel_buffer &front) = 0;
};

// Where window-system input goes: USER32's queue (post_input_message) once the host is
// installed.
using input_sink = void (*)(UINT message, WPARAM wParam, LPARAM lParam);

// The window system, as USER32 uses it. Both hosts hand their input to USER32 the same way, as
// messages for the intro's window through the input sink.
class host_windows {
public:
  virtual ~host_windows() = default;

  // The desktop's size, as GetSystemMetrics reports it before any mode change.
  virtual int desktop_width() = 0;
  virtual int desktop_height() = 0;
  // The window the intro created: shown, sized, destroyed. False when the window system cannot
  // show it; CreateWindowExA then fails.
  virtual bool window_created(HWND window, int width, int height) = 0;
  virtual void window_destroyed(HWND window) = 0;
  // PeekMessageA is about to look at the queue: the show's pump, once per step.
  virtual void before_peek_message() {}
  // GetMessageA found nothing to take: waits until the window system has input and posts it.
  // False when no input can come any more; GetMessageA then fails instead of waiting for ever.
  virtual bool wait_for_input() { return false; }
  // Shows a box and returns once the user has answered it; false when no box could be shown.
  virtual bool show_message_box(const char *caption, const char *text) = 0;
  virtual void cursor_visibility_changed(bool visible) = 0;

  void set_input_sink(input_sink sink) { input_sink_ = sink; }

protected:
  // Hands one message of the window system's input to USER32.
  void post_input(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (input_sink_ && message != WM_NULL)
      input_sink_(message, wParam, lParam);
  }

private:
  input_sink input_sink_ = nullptr;
};

// timeGetTime's clock.
class host_clock {
public:
  virtual ~host_clock() = default;
  virtual std::uint32_t milliseconds() = 0;
};

// Where OutputDebugStringA's text goes, already converted to UTF-8.
class host_debug_output {
public:
  virtual ~host_debug_output() = default;
  virtual void debug_output(const char *utf8_text) = 0;
};

// Called on the audio thread (or, on the virtual host, wherever the host mixes) to fill `frames`
// frames of interleaved 16-bit stereo.
typedef void (*audio_mix_callback)(void *user, std::int16_t *stereo, int frames);

// Sound output, as the XM player uses it.
class host_audio {
public:
  virtual ~host_audio() = default;
  // 16-bit stereo at `rate`, exactly, or false.
  virtual bool open_audio(int rate, audio_mix_callback mix, void *user) = 0;
  // While locked, the mix callback does not run.
  virtual void lock_audio() = 0;
  virtual void unlock_audio() = 0;
  virtual void close_audio() = 0;
};

// A whole host: every part.
class host : public host_display,
             public host_windows,
             public host_clock,
             public host_debug_output,
             public host_audio {};

// The parts in use. Each aborts, saying so, when no part has been installed for it.
host_display &current_display();
host_windows &current_windows();
host_clock &current_clock();
host_debug_output &current_debug_output();
host_audio &current_audio();

// Installs one part alone; null removes it.
void set_host_display(host_display *part);
void set_host_windows(host_windows *part);
void set_host_clock(host_clock *part);
void set_host_debug_output(host_debug_output *part);
void set_host_audio(host_audio *part);

} // namespace platform

namespace platform {

// Installs every part of `whole` (null removes them all) and gives it USER32's queue as its input
// sink: what the executable and the test harness do before WinMain.
void set_current_host(host *whole);

} // namespace platform
