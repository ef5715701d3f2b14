// The virtual host: a display, window system, clock and sound device with nothing real behind
// them, the same bytes on every run. A virtual clock that waiting for a vertical blank moves on,
// input scripted to arrive at chosen flips, a fault plan, and what the intro shows and plays
// handed to the settings' callbacks. The capture program records the intro through it; the
// tests observe it through a host derived from it.
#pragma once

#include "core/fault_plan.h"
#include "host/host.h"
#include "host/vertical_blanks.h"
#include "host/virtual/virtual_clock.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// A message the window system delivers to the intro's window, at a chosen point of the run.
struct scripted_input {
  enum moment_kind { at_flip, at_peek } moment = at_flip;
  int index = 1; // the 1-based flip (input arrives when that flip presents) or PeekMessageA call
                 // (input arrives just before that call looks at the queue)
  UINT message = WM_KEYDOWN;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// How much sound is mixed at each vertical blank, once the intro has opened the sound at its rate.
enum class sound_mixing {
  one_blank,    // one blank's worth at the display's refresh, rounded: the same every blank
  in_step,      // what the rate gives for the time since the clock started, less what was mixed
  fixed_frames, // mix_frames_per_vblank each blank
};

// The frames of sound at `rate` in the first `microseconds` of the clock, rounded down: how the
// virtual host keeps sound in step with its clock, and how a recorder of it counts.
constexpr std::int64_t sound_frames_in(std::uint64_t microseconds, int rate) {
  return std::int64_t(microseconds * std::uint64_t(rate) / 1000000);
}

// The display's offer (offered_depths, layout16) comes first.
struct virtual_host_settings : display_offer {
  int desktop_width = 1024;
  int desktop_height = 768;
  std::uint32_t clock_start = 0; // timeGetTime's value at start
  std::uint32_t microseconds_per_vblank = microseconds_per_blank(default_refresh_hz);
  std::uint32_t microseconds_per_clock_read = default_microseconds_per_clock_read;
  int display_lost_at_flip = 0; // 0: never; else the display is lost from that flip
  bool sound_device = false;    // false: open_audio fails
  sound_mixing mixing = sound_mixing::one_blank;
  int mix_frames_per_vblank = 0; // for sound_mixing::fixed_frames
  std::vector<scripted_input> input;
  std::vector<planned_fault> faults;
  // Called with every presented front buffer and the clock's microseconds since its start; with
  // every mixed buffer (interleaved stereo); and with every message box, which the virtual user
  // answers at once.
  std::function<void(const pixel_buffer &front, std::uint64_t microseconds)> on_present;
  std::function<void(const std::int16_t *stereo, int frames)> on_mix;
  std::function<void(const char *caption, const char *text)> on_message_box;
};

class virtual_host : public host {
public:
  // Installs the settings' fault plan, which lasts as long as the host or until another host
  // installs its own.
  explicit virtual_host(virtual_host_settings settings = {});
  ~virtual_host() override;
  virtual_host(const virtual_host &) = delete;
  virtual_host &operator=(const virtual_host &) = delete;

  int desktop_width() override;
  int desktop_height() override;
  const display_offer &offer() const override { return settings_; }
  void take_display(int width, int height, int bpp) override;
  void give_display_back() override;
  bool display_lost() override;
  void wait_vertical_blank() override;
  void present(const pixel_buffer &front) override;
  bool window_created(HWND window, int width, int height) override;
  void window_destroyed(HWND window) override;
  void before_peek_message() override;
  std::uint32_t milliseconds() override;
  bool show_message_box(const char *caption, const char *text) override;
  void cursor_visibility_changed(bool visible) override;
  void debug_output(const char *utf8_text) override;
  bool open_audio(int rate, audio_mix_callback mix, void *user) override;
  void lock_audio() override;
  void unlock_audio() override;
  void close_audio() override;

  // The display's and the cursor's state for observers.
  bool display_taken() const { return display_taken_; }
  bool cursor_visible() const { return cursor_visible_; }
  // The clock's reading in whole milliseconds, without moving it.
  std::uint32_t milliseconds_now() const { return clock_.milliseconds_now(); }
  // The rate the sound was opened at; 0 while it is closed.
  int sound_rate() const { return mix_ ? rate_ : 0; }

private:
  void deliver_input(scripted_input::moment_kind moment, int index);

  virtual_host_settings settings_;
  virtual_clock clock_;
  int flips_ = 0;
  int peeks_ = 0;
  bool display_taken_ = false;
  bool cursor_visible_ = true;
  audio_mix_callback mix_ = nullptr;
  void *mix_user_ = nullptr;
  int rate_ = 0;
  std::int64_t mixed_in_step_ = 0; // frames of the clock's time mixed or passed before the open
};

} // namespace platform
